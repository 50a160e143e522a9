/*
 * Draws the Notch inside its panel and keeps the child widgets in step with it: the collapsed
 * badge, the column of cells, the gear, the grip, a click-outside catcher, and a card that shows
 * the focused cell's content. setLayoutState and the other setters store new inputs and start
 * animations on the shared FrameDriver. refresh then samples every animated value at the driver's
 * time into a NotchScene, places and fades the children, measures what this view paints and
 * schedules a repaint. paintEvent and drawnRegion read only the scene, stage and time stored by
 * the last refresh, so both see the same moment. The accessibility interface lists children that
 * follow what refresh shows.
 */
#include "app/notch/NotchRootView.h"

#include "app/notch/ClickOutsideMenu.h"
#include "app/notch/CollapsedBadge.h"
#include "app/notch/FrameDriver.h"
#include "app/notch/GearArc.h"
#include "app/notch/GlassGrip.h"
#include "app/notch/NotchColumn.h"
#include "app/notch/Shapes.h"
#include "app/notchgeometry/NotchAnimations.h"
#include "app/notchgeometry/NotchLayout.h"
#include "app/notchgeometry/Smoothstep.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScopedValueRollback>
#include <QVarLengthArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

// Draws a widget and its children at an opacity, optionally clipped to a path in the widget's
// coordinates. It is off while the widget is fully opaque and unclipped, so a widget at rest
// paints straight into the window.
//
// A caching layer keeps the widget's drawing between frames: while it fades and moves, the
// widget is not drawn again until its owner says its look changed (`invalidate`). The cache is
// dropped whenever the layer turns on, so it never outlives one animation.
class LayerEffect final : public QGraphicsEffect {
public:
    explicit LayerEffect(bool caching, QObject* parent = nullptr)
        : QGraphicsEffect(parent)
        , caching_(caching) {
        // The effect starts off: at opacity 1 with no clip the widget paints straight into the
        // window, and set turns the effect on only when it is needed.
        setEnabled(false);
    }

    void set(qreal opacity, const std::optional<QPainterPath>& clip) {
        opacity = std::clamp(opacity, 0.0, 1.0);
        if (opacity == opacity_ && clip == clip_)
            return;
        opacity_ = opacity;
        clip_ = clip;
        const bool on = opacity_ < 1 || clip_.has_value();
        // Turning on from off drops any old image, so every fade starts from the widget's current
        // look rather than from a stale one.
        if (on && !isEnabled())
            invalidate();
        setEnabled(on);
        update();
    }

    void invalidate() { cache_ = QPixmap(); }

protected:
    void draw(QPainter* painter) override {
        // A fully transparent layer draws nothing, not even its source.
        if (opacity_ <= 0)
            return;
        if (opacity_ >= 1 && !clip_) {
            drawSource(painter);
            return;
        }
        // The layer is drawn whole and then blended, so overlapping children do not show
        // through each other.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1;
        QPixmap pixmap = cache_;
        QPoint offset = cacheOffset_;
        // The cached image is used only if it was taken at the painter's device pixel ratio; an
        // image taken at another ratio is grabbed again.
        if (pixmap.isNull() || pixmap.devicePixelRatio() != ratio) {
            pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
            // In this file only the cells' layer is built with caching; the badge's layer and the
            // contents' layers grab their source on every draw.
            if (caching_) {
                cache_ = pixmap;
                cacheOffset_ = offset;
            }
        }
        if (pixmap.isNull())
            return;
        painter->save();
        painter->setOpacity(painter->opacity() * opacity_);
        if (!clip_) {
            painter->drawPixmap(offset, pixmap);
            painter->restore();
            return;
        }
        // IntersectClip keeps whatever clip the painter already carries and narrows it to the
        // column's outline.
        painter->setClipPath(*clip_, Qt::IntersectClip);
        // Through a clip the image is blended span by span, and Qt hands a long list of
        // spans to its worker threads; bands of a few rows keep the blend on this thread,
        // where it is quicker than waking the others.
        const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
        constexpr int band = 32;
        // A pixmap 70 rows high is drawn as bands of 32, 32 and 6 rows; each band's rows are
        // divided by the pixmap's ratio to find its logical top and height.
        for (int row = 0; row < pixmap.height(); row += band) {
            const int rows = std::min(band, pixmap.height() - row);
            const qreal top = row / pixmap.devicePixelRatio();
            const qreal height = rows / pixmap.devicePixelRatio();
            painter->drawPixmap(QRectF(offset.x(), offset.y() + top, size.width(), height), pixmap,
                                QRectF(0, row, pixmap.width(), rows));
        }
        painter->restore();
    }

private:
    bool caching_ = false;
    qreal opacity_ = 1;
    std::optional<QPainterPath> clip_;
    QPixmap cache_;
    QPoint cacheOffset_;
};

// One filled outline kept as an image in device pixels, drawn again only when its shape,
// colour or place on the device changes. The card is the largest outline and stands still
// most of the time; blitting it spares the rasterizer.
class OutlineCache {
public:
    // Everything that changes the rasterized pixels: the card's geometry, its colour, the device
    // pixel ratio and the painter's world transform.
    struct Key {
        QRectF frame;
        QPointF tip;
        qreal radius = 0;
        qreal pointerWidth = 0;
        NotchEdge edge = NotchEdge::right;
        QRgb colour = 0;
        qreal ratio = 1;
        QTransform world;

        // Frames and tips are compared with sameRect and samePoint rather than exact equality;
        // every other field must match exactly.
        friend bool operator==(const Key& a, const Key& b) {
            return sameRect(a.frame, b.frame) && samePoint(a.tip, b.tip) && a.radius == b.radius &&
                   a.pointerWidth == b.pointerWidth && a.edge == b.edge && a.colour == b.colour &&
                   a.ratio == b.ratio && a.world == b.world;
        }
    };

    // Fills `path()` (within `bounds`) in `colour` at the painter's opacity.
    template <typename MakePath>
    void fill(QPainter& painter, const Key& key, const QRectF& bounds, MakePath path) {
        // The bounds are mapped through the world transform and the ratio, then widened to whole
        // pixels. With an identity transform, bounds (10.2, 5, 20, 10) at ratio 2 cover the pixels
        // from (20, 10), 41 wide and 20 high.
        const QRectF mapped = key.world.mapRect(bounds);
        const QRect pixels =
            QRectF(mapped.topLeft() * key.ratio, mapped.size() * key.ratio).toAlignedRect();
        if (pixels.isEmpty())
            return;
        // The image is rasterized again only when the key changes, so a card standing still costs
        // a single drawImage per paint.
        if (!key_ || !(*key_ == key)) {
            image_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            image_.fill(Qt::transparent);
            QPainter layer(&image_);
            layer.setRenderHint(QPainter::Antialiasing);
            // This maps logical coordinates to device pixels measured from the image's own corner,
            // so the image's (0, 0) is the device pixel at `pixels.topLeft()`.
            layer.setTransform(key.world * QTransform::fromScale(key.ratio, key.ratio) *
                               QTransform::fromTranslate(-pixels.x(), -pixels.y()));
            QPainterPath shape = path();
            // The winding rule fills overlapping sub-shapes of the outline instead of cancelling
            // them.
            shape.setFillRule(Qt::WindingFill);
            layer.fillPath(shape, QColor::fromRgba(key.colour));
            key_ = key;
            at_ = pixels.topLeft();
        }
        painter.save();
        // With the world transform reset, the device-pixel image is drawn at its logical place and
        // size by dividing by the ratio. The painter's opacity still applies, which is how a
        // fading card blends.
        painter.setWorldTransform(QTransform());
        painter.drawImage(QRectF(QPointF(at_) / key.ratio, QSizeF(image_.size()) / key.ratio),
                          image_);
        painter.restore();
    }

private:
    std::optional<Key> key_;
    QImage image_;
    QPoint at_;
};

// A card's content and how opaque it is.
struct NotchRootView::ShownContent {
    // A guarded pointer, because dropContent schedules the widget's deletion while a copy of this
    // struct may still be held.
    QPointer<NotchCardContent> widget;
    // The effect is parented to the widget and set on it, so it goes with the widget; dropContent
    // clears both pointers together.
    LayerEffect* effect = nullptr;
    AnimatedValue opacity;
    // The size the rounded mask was last built for; the mask is rebuilt only when the content's
    // size changes.
    QSize maskedSize;
};

// The card beside the column: the cell it shows, the geometry it draws, and its content.
struct NotchRootView::Card {
    QString cell;
    NotchCell value;
    bool isMeasured = false;
    // The geometry of the last card shown here with a measured height.
    std::optional<std::pair<QRectF, QPointF>> lastMeasured;
    // Whether the outline is drawn: updateCard sets it once the cell has a measured height, or has
    // had one in this card.
    bool outlineVisible = false;
    // 1 while shown; fades to 0 as the card is inserted or removed.
    AnimatedValue presence;
    Animated<QRectF> frame;
    Animated<QPointF> tip;
    ShownContent content;
    // Contents of cells shown before, fading out.
    std::vector<ShownContent> outgoing;
};

namespace {

Animation unfoldAnimation(bool expanded) {
    // Chosen from the state being entered: unfolding is a touch livelier than folding.
    return expanded ? Animation::spring(0.36, 0.92) : Animation::spring(0.24, 1.0);
}

Animation gearAnimation(bool out) {
    const Animation spring = Animation::spring(0.36, 0.7);
    // Coming out runs the spring at once; going in starts it only after a delay of 0.1.
    return out ? spring : spring.delayed(0.1);
}

Animation gripAnimation(bool out) {
    return out ? Animation::timingCurve(0.35, 0, 0.25, 1, 0.42).delayed(0.02)
               : Animation::easeIn(0.2);
}

Animation hoverAnimation() {
    return Animation::spring(0.22, 0.55);
}

Animation stageAnimation() {
    return Animation::spring(0.26, 0.95);
}

qreal lerp(qreal a, qreal b, qreal t) {
    return a + (b - a) * t;
}

// From (0, 0, 10, 10) to (10, 0, 30, 10) at t = 0.5 this gives (5, 0, 20, 10).
QRectF lerp(const QRectF& a, const QRectF& b, qreal t) {
    return {lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t),
            lerp(a.height(), b.height(), t)};
}

// `to` with its rectangles part of the way from `from`'s; a list of another length jumps.
void blendStage(NotchStage& out, const NotchStage& from, const NotchStage& to, qreal t) {
    // Copying `to` first means every field that is not blended (edge, metrics, the card and
    // pointer lists) is the target's own.
    out = to;
    out.tab = lerp(from.tab, to.tab, t);
    out.badge = lerp(from.badge, to.badge, t);
    out.column = lerp(from.column, to.column, t);
    out.gear = lerp(from.gear, to.gear, t);
    out.grip = lerp(from.grip, to.grip, t);
    if (from.cells.size() == to.cells.size()) {
        for (qsizetype i = 0; i < to.cells.size(); ++i)
            out.cells[i] = lerp(from.cells[i], to.cells[i], t);
    }
}

QRectF cardBounds(const QRectF& frame, const QPointF& tip) {
    // The union takes in the pointer's tip, which can lie outside the frame, and is then grown by
    // 2 on every side.
    return unionRect(frame, QRectF(tip, QSizeF())).adjusted(-2, -2, 2, 2);
}

QPainterPath cardPath(const NotchStage& stage, const QRectF& frame, const QPointF& tip) {
    // The radius and pointer width are the same ones paintEvent puts in the outline cache's key,
    // so a cached card and a directly filled card match.
    return CardShape{stage.edge, frame, tip, stage.metrics.scaled(16), stage.metrics.scaled(18)}
        .path();
}

class RootAccessible final : public QAccessibleWidget {
public:
    explicit RootAccessible(NotchRootView* root)
        : QAccessibleWidget(root, QAccessible::Pane) {}

    NotchRootView* root() const { return static_cast<NotchRootView*>(widget()); }

    // The children are recomputed from what the view currently shows on every query, so the count
    // and the children stay consistent with each other.
    int childCount() const override { return int(root()->accessibleChildren().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = root()->accessibleChildren();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(root()->accessibleChildren().indexOf(static_cast<QWidget*>(child->object())));
    }
};

// Any other class or object is left to the other factories.
QAccessibleInterface* rootAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::NotchRootView"_s && object && object->isWidgetType())
        return new RootAccessible(static_cast<NotchRootView*>(object));
    return nullptr;
}

} // namespace

// A snapshot of everything the view draws from the layout; setLayoutState compares snapshots and
// skips one equal to the last.
NotchLayoutState NotchLayoutState::of(const NotchLayout& layout) {
    return {layout.stage(),
            layout.edge(),
            layout.presence(),
            layout.attending(),
            layout.focus(),
            layout.cardHeights(),
            layout.positionDescription(),
            layout.badgeOnGlass()};
}

NotchRootView::NotchRootView(FrameDriver& driver, QWidget* parent)
    : QWidget(parent)
    , driver_(driver) {
    // The factory is installed once per process, before any interface for this view can be
    // queried.
    static const bool installed = [] {
        QAccessible::installFactory(rootAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    cardOutline_ = std::make_unique<OutlineCache>();

    badge_ = new CollapsedBadge(driver, this);
    // The badge's layer does not cache, so each frame of its fade shows the badge's current
    // drawing.
    badgeEffect_ = new LayerEffect(false, badge_);
    badge_->setGraphicsEffect(badgeEffect_);
    // The outward callbacks are public function members that may be unset, so every relay checks
    // its callback before calling it.
    connect(badge_, &QAbstractButton::clicked, this, [this] {
        if (openNotch)
            openNotch();
    });

    ColumnActions actions;
    actions.connect = [this](SourceName source) {
        if (connectSource)
            connectSource(source);
    };
    actions.closeNotch = [this] {
        if (closeNotch)
            closeNotch();
    };
    actions.openAccountsSettings = [this] {
        if (openSettings)
            openSettings(true);
    };
    actions.show = [this](const QString& cell) {
        if (focusCell)
            focusCell(cell);
    };
    cells_ = new NotchColumnCells(driver, std::move(actions), this);
    // The cells' layer caches: refresh invalidates it when the cells' look may have changed.
    cellsEffect_ = new LayerEffect(true, cells_);
    cells_->setGraphicsEffect(cellsEffect_);

    gear_ = new GearButton(this);
    connect(gear_, &QAbstractButton::clicked, this, &NotchRootView::gearPressed);
    grip_ = new GripArea(this);
    grip_->step = [this](int steps) {
        if (step)
            step(steps);
    };

    clickOutside_ = new ClickOutsideMenu(this);
    clickOutside_->dismissMenus = [this] {
        if (dismissMenus)
            dismissMenus();
    };

    // onFrame runs on every frame of the driver but refreshes only while something this view draws
    // is still moving.
    connect(&driver, &FrameDriver::frame, this, &NotchRootView::onFrame);
    updateEnvironment();
    // Builds the first scene; until a layout state with a stage arrives, every child stays hidden.
    refresh(true);
}

NotchRootView::~NotchRootView() = default;

void NotchRootView::setPanelMove(const PanelMove& move) {
    grip_->move = move;
}

void NotchRootView::follow(NotchLayout& layout) {
    const QPointer<NotchLayout> source(&layout);
    // One change of the layout may raise several of these signals. After the first of them, the
    // snapshots compare equal and setLayoutState returns at once.
    const auto take = [this, source] {
        if (source)
            setLayoutState(NotchLayoutState::of(*source));
    };
    connect(&layout, &NotchLayout::edgeChanged, this, take);
    connect(&layout, &NotchLayout::stageChanged, this, take);
    connect(&layout, &NotchLayout::focusChanged, this, take);
    connect(&layout, &NotchLayout::cardHeightsChanged, this, take);
    connect(&layout, &NotchLayout::positionDescriptionChanged, this, take);
    connect(&layout, &NotchLayout::presenceChanged, this, take);
    connect(&layout, &NotchLayout::attendingChanged, this, take);
    connect(&layout, &NotchLayout::showsBadgeChanged, this, take);
    connect(&layout, &NotchLayout::surfaceChanged, this, take);
    // Takes the layout's current state at once, without waiting for its first signal.
    take();
}

Animation NotchRootView::motion(const Animation& animation) const {
    // With reduced motion, or while a first content height is being applied, any animation becomes
    // immediate.
    return animation.orImmediate(accessibility_.reduceMotion || suppressAnimations_);
}

void NotchRootView::animate(AnimatedValue& value, double target, const Animation& animation) {
    driver_.animate(value, target, animation);
}

void NotchRootView::setLayoutState(const NotchLayoutState& state) {
    if (hasLayout_ && state == layout_)
        return;
    const double now = driver_.now();
    const bool first = !hasLayout_;
    Change change;
    change.stage = first || !(state.stage == layout_.stage);
    change.focusCell = !first && state.focus.cell != layout_.focus.cell;
    const bool onGripChanged = state.focus.onGrip != layout_.focus.onGrip;
    // Appearing covers the first state and a stage arriving after none; in both cases there is
    // nothing on screen to animate from.
    const bool appearing = first || !layout_.stage;

    // A new stage eases in from the one drawn at this moment.
    bool blend = false;
    // Blends only between stages on the same edge, and only when motion is allowed; otherwise the
    // new stage replaces the old one at once.
    if (change.stage && !appearing) {
        blend = state.stage && layout_.stage->edge == state.stage->edge &&
                !motion(stageAnimation()).isImmediate();
        // The stage drawn right now may itself be mid-blend, so a second change during a blend
        // continues from exactly what is on screen.
        if (blend)
            blendFrom_ = shownStage(now);
        else
            blendFrom_.reset();
    }

    layout_ = state;
    hasLayout_ = true;

    // Each control needs the one before it: the gear shows only when expanded, the grip only with
    // the gear, and the hover only on a shown grip.
    const bool expanded = state.isExpanded();
    const bool gear = expanded && state.focus.showsGear;
    const bool grip = gear && state.focus.showsGrip;
    const bool hover = grip && state.focus.onGrip;
    change.expanded = !first && expanded != expanded_;
    // The drawing appears with its stage, already at its targets.
    if (appearing) {
        progress_.jumpTo(expanded ? 1 : 0);
        gearOut_.jumpTo(gear ? 1 : 0);
        gripOut_.jumpTo(grip ? 1 : 0);
        gripHover_.jumpTo(hover ? 1 : 0);
    } else {
        // Animations start only when a flag changes, so a state with the same flags does not
        // restart them.
        if (expanded != expanded_)
            animate(progress_, expanded ? 1 : 0, motion(unfoldAnimation(expanded)));
        if (gear != gearFlag_)
            animate(gearOut_, gear ? 1 : 0, motion(gearAnimation(gear)));
        if (grip != gripFlag_)
            animate(gripOut_, grip ? 1 : 0, motion(gripAnimation(grip)));
        if (hover != hoverFlag_) {
            // The hover follows the pointer on the grip, or the grip itself going in or out.
            const Animation animation = onGripChanged ? hoverAnimation() : gripAnimation(grip);
            animate(gripHover_, hover ? 1 : 0, motion(animation));
        }
    }
    expanded_ = expanded;
    gearFlag_ = gear;
    gripFlag_ = grip;
    hoverFlag_ = hover;

    // stageBlend_ runs from 0 to 1 over the stage animation, and shownStage mixes blendFrom_ into
    // the new stage by its value.
    if (blend) {
        stageBlend_.jumpTo(0);
        animate(stageBlend_, 1, stageAnimation());
    } else if (change.stage) {
        // Without a blend, the new stage shows at once even if an earlier blend was still running.
        stageBlend_.jumpTo(1);
    }

    // The environment is updated first, so that content widgets made by updateCard below receive
    // the current surface and type scale.
    updateEnvironment();
    if (change.stage)
        placeCells();
    cells_->setFocused(state.focus.cell);
    grip_->setPositionDescription(state.positionDescription);
    updateCard(change);
    refresh(true);
    // The menus belong to the card they were opened on.
    if (change.focusCell && dismissMenus)
        dismissMenus();
}

void NotchRootView::setNotchView(const NotchView& view) {
    if (view == notchView_)
        return;
    notchView_ = view;
    placeCells();
    updateCard({});
    refresh(true);
}

void NotchRootView::setBadge(const std::optional<Badge>& shown) {
    if (shown == shownBadge_)
        return;
    shownBadge_ = shown;
    badge_->setBadge(shown);
    refresh(true);
}

void NotchRootView::setBadgePulses(int pulses) {
    badge_->setPulses(pulses);
}

// Only the click-outside catcher depends on this flag, so refresh keeps the cells' cached layer.
void NotchRootView::setThreadActionsOpen(bool open) {
    if (open == threadActionsOpen_)
        return;
    threadActionsOpen_ = open;
    refresh(false);
}

// The flag is read only when the gear is pressed, so it needs no redraw.
void NotchRootView::setAccountConnected(bool connected) {
    accountConnected_ = connected;
}

void NotchRootView::setAttention(const QSet<QString>& lit, const QSet<QString>& fading) {
    if (lit == lit_ && fading == fading_)
        return;
    lit_ = lit;
    fading_ = fading;
    // Passing false keeps the cells' cache; refresh invalidates it itself when the buttons'
    // attention levels move.
    cells_->setAttention(lit, fading);
    refresh(false);
}

void NotchRootView::setSurface(NotchSurface surface) {
    if (surface == surface_)
        return;
    surface_ = surface;
    updateEnvironment();
    refresh(true);
}

void NotchRootView::setAccessibility(const AccessibilitySettings& settings) {
    if (settings == accessibility_)
        return;
    accessibility_ = settings;
    updateEnvironment();
    refresh(true);
}

void NotchRootView::setOrigin(const QPointF& origin) {
    if (origin == origin_)
        return;
    origin_ = origin;
    refresh(true);
}

void NotchRootView::showUnfolding(const UnfoldingValues& values) {
    // The values are set without animation and the view redraws at once. The flags setLayoutState
    // compares are left as they were, so the next state change animates from these values.
    progress_.jumpTo(values.progress);
    gearOut_.jumpTo(values.gearOut);
    gripOut_.jumpTo(values.gripOut);
    gripHover_.jumpTo(values.gripHover);
    refresh(true);
}

void NotchRootView::gearPressed() {
    // Fold first, so that Settings does not open behind a Notch on its way out.
    if (closeNotch)
        closeNotch();
    // The argument is true when no account is connected, the same value the column's accounts
    // action passes.
    if (openSettings)
        openSettings(!accountConnected_);
}

void NotchRootView::updateEnvironment() {
    NotchEnvironment next;
    next.edge = layout_.edge;
    // Reduced transparency forces the dark surface, whatever surface was chosen.
    next.surface = accessibility_.reduceTransparency ? NotchSurface::dark : surface_;
    next.typeScale =
        TypeScale{layout_.stage ? layout_.stage->metrics.textSize : TextSize::standard, false};
    next.accessibility = accessibility_;
    if (next == environment_)
        return;
    environment_ = next;
    cells_->setTypeScale(next.typeScale);
    badge_->setTypeScale(next.typeScale);
    badge_->setReduceMotion(accessibility_.reduceMotion);
    gear_->setTypeScale(next.typeScale);
    // Every live content widget gets the new environment (the shown one, those fading out of it,
    // and those on leaving cards), so fading content matches the rest.
    const auto tell = [&next](ShownContent& content) {
        if (content.widget)
            content.widget->setEnvironment(next);
    };
    if (card_) {
        tell(card_->content);
        std::for_each(card_->outgoing.begin(), card_->outgoing.end(), tell);
    }
    for (Card& card : leaving_)
        tell(card.content);
}

void NotchRootView::placeCells() {
    if (!layout_.stage)
        return;
    cells_->setCells(notchView_.cells, layout_.stage->cells, layout_.stage->column);
}

const NotchStage& NotchRootView::shownStage(double now) {
    // With no blend, or a blend that has settled, the target stage itself is drawn; blending_
    // tells paintEvent and drawnRegion which stage refresh used.
    if (!blendFrom_ || stageBlend_.isSettled(now)) {
        blending_ = false;
        return *layout_.stage;
    }
    // blended_ is member storage, so the returned reference holds only until the next blend.
    blendStage(blended_, *blendFrom_, *layout_.stage, stageBlend_.value(now));
    blending_ = true;
    return blended_;
}

void NotchRootView::dropContent(ShownContent& content) {
    // The widget is hidden at once and deleted on the event loop; the struct is left empty.
    if (content.widget) {
        content.widget->hide();
        content.widget->deleteLater();
    }
    content.widget = nullptr;
    content.effect = nullptr;
}

NotchRootView::ShownContent NotchRootView::makeContent(const NotchCell& cell, const QRectF& frame) {
    ShownContent content;
    // A supplied cardContent factory takes precedence over the default; when it returns null, the
    // card has no content widget.
    NotchCardContent* widget =
        cardContent ? cardContent(cell, this) : CardNameContent::make(cell, this);
    if (!widget)
        return content;
    // Reparenting keeps the widget in this view's coordinates, where refresh places and masks it.
    if (widget->parentWidget() != this)
        widget->setParent(this);
    widget->setEnvironment(environment_);
    content.effect = new LayerEffect(false, widget);
    widget->setGraphicsEffect(content.effect);
    // Queued: the report may come while this view is in the middle of an update, and what it
    // sets off comes back here.
    connect(
        widget, &NotchCardContent::contentHeightChanged, this,
        [this, guarded = QPointer<NotchCardContent>(widget)](qreal height) {
            if (guarded)
                reported(guarded, height);
        },
        Qt::QueuedConnection);
    content.widget = widget;
    // The content starts fully transparent; the next refresh gives it its real opacity.
    content.effect->set(0, std::nullopt);
    // The widget is placed at the card's frame shifted by the origin, as is everything else this
    // view draws.
    widget->setGeometry(frame.translated(origin_).toRect());
    widget->show();
    return content;
}

void NotchRootView::reported(NotchCardContent* content, qreal height) {
    // Only the shown card's content speaks for its cell; one on its way out is stale.
    if (!card_ || card_->content.widget != content)
        return;
    const QString cell = card_->cell;
    // The first height in this place is applied without animation: there is no outline yet
    // to move from.
    const QScopedValueRollback<bool> still(suppressAnimations_, !card_->lastMeasured.has_value());
    if (onContentHeight)
        onContentHeight(cell, height);
}

void NotchRootView::retireCard(const Animation& animation) {
    if (!card_)
        return;
    // The card moves to leaving_ and fades its presence to 0, and refresh drops it once settled.
    // Its outgoing contents are dropped at once, and only its main content fades out with it.
    Card card = std::move(*card_);
    card_.reset();
    for (ShownContent& content : card.outgoing)
        dropContent(content);
    card.outgoing.clear();
    animate(card.presence, 0, animation);
    leaving_.push_back(std::move(card));
}

void NotchRootView::updateCard(const Change& change) {
    // Without a stage, the card leaves immediately.
    if (!layout_.stage) {
        if (card_) {
            retireCard(Animation::immediate());
        }
        return;
    }
    const NotchStage& stage = *layout_.stage;

    // The card shows when the Notch is expanded and the focused cell is both in the model's
    // cells and on the stage.
    std::optional<qsizetype> index;
    const NotchCell* value = nullptr;
    // No card is shown while folded or with no focused cell.
    if (expanded_ && layout_.focus.cell) {
        const QString& id = *layout_.focus.cell;
        for (const NotchCell& cell : notchView_.cells) {
            if (cell.id() == id) {
                value = &cell;
                break;
            }
        }
        const qsizetype i = stage.cellIDs.indexOf(id);
        // The index must fit both the card list and the pointer list, so a stage that lacks a card
        // or pointer for the cell shows none.
        if (value && i >= 0 && i < stage.cards.size() && i < stage.pointers.size())
            index = i;
    }

    // A card that comes or goes because the focus moved uses the focus animation, and one that
    // does so with the unfolding uses the unfold spring; any other change, such as a new stage,
    // takes effect at once.
    const Animation insertion = change.focusCell  ? animation(NotchAnimations::focus)
                                : change.expanded ? motion(unfoldAnimation(expanded_))
                                                  : Animation::immediate();
    if (!index) {
        retireCard(insertion);
        return;
    }

    const QString& id = *layout_.focus.cell;
    const QRectF frame = stage.cards[*index];
    const QPointF tip = stage.pointers[*index];
    const bool measured = layout_.cardHeights.measured.contains(id);
    const Animation focus = animation(NotchAnimations::focus);

    // An unmeasured card keeps the geometry it last had while measured, so the outline does not
    // jump to a provisional size while the content measures itself; a card that was never measured
    // uses the stage's geometry.
    const auto drawn = [&](const Card& card) -> std::pair<QRectF, QPointF> {
        if (!card.isMeasured && card.lastMeasured)
            return *card.lastMeasured;
        return {frame, tip};
    };

    if (!card_) {
        card_ = std::make_unique<Card>();
        Card& card = *card_;
        card.cell = id;
        card.value = *value;
        card.isMeasured = measured;
        if (measured)
            card.lastMeasured = std::pair{frame, tip};
        card.outlineVisible = measured;
        const auto [at, pointer] = drawn(card);
        card.frame.jumpTo(at);
        card.tip.jumpTo(pointer);
        card.presence.jumpTo(0);
        animate(card.presence, 1, insertion);
        card.content = makeContent(*value, at);
        // Unmeasured content stays invisible, and so does the outline, until the cell's height is
        // known.
        card.content.opacity.jumpTo(measured ? 1 : 0);
        return;
    }

    Card& card = *card_;
    const bool cellChanged = card.cell != id;
    const bool measuredChanged = card.isMeasured != measured;
    if (cellChanged) {
        // The new cell's content replaces the old one, fading over it.
        animate(card.content.opacity, 0, focus);
        card.outgoing.push_back(std::move(card.content));
        card.cell = id;
        card.value = *value;
        // The new content is placed at the frame's target, where the card is heading.
        card.content = makeContent(*value, card.frame.target());
        card.content.opacity.jumpTo(0);
        animate(card.content.opacity, measured ? 1 : 0, focus);
    } else {
        // The same cell with new data is updated in place, with no fade.
        if (!(card.value == *value)) {
            card.value = *value;
            if (card.content.widget)
                card.content.widget->setCell(*value);
        }
        if (measuredChanged)
            animate(card.content.opacity, measured ? 1 : 0, focus);
    }
    card.isMeasured = measured;
    // The stored geometry follows the stage only while the height is measured. If a cell becomes
    // measured with frame F, F is stored, and if its height is later unmeasured again the card
    // holds at F.
    if ((cellChanged || change.stage || measuredChanged) && measured)
        card.lastMeasured = std::pair{frame, tip};
    // Once a height has been measured in this card, the outline stays visible even while
    // unmeasured again.
    card.outlineVisible = measured || card.lastMeasured.has_value();

    const auto [at, pointer] = drawn(card);
    const Animation move = motion(stageAnimation());
    if (!sameRect(at, card.frame.target())) {
        card.frame.animateTo(at, move, driver_.now());
        driver_.runUntil(card.frame.settleTime());
    }
    if (!samePoint(pointer, card.tip.target())) {
        card.tip.animateTo(pointer, move, driver_.now());
        driver_.runUntil(card.tip.settleTime());
    }
}

NotchCardContent* NotchRootView::cardContentWidget() const {
    return card_ ? card_->content.widget.data() : nullptr;
}

QList<QWidget*> NotchRootView::accessibleChildren() const {
    QList<QWidget*> children;
    if (!layout_.stage)
        return children;
    if (!expanded_ && !badge_->isHidden())
        children.append(badge_);
    if (expanded_ && !cells_->isHidden())
        children.append(cells_);
    // The gear and the grip count as reachable from halfway through the unfolding.
    if (scene_.values.progress >= 0.5) {
        children.append(gear_);
        children.append(grip_);
    }
    if (card_ && card_->content.widget)
        children.append(card_->content.widget);
    return children;
}

// The latest settle time of anything this view animates; refresh keeps animating_ set until that
// moment.
double NotchRootView::latestSettle() const {
    double latest = std::max({progress_.settleTime(), gearOut_.settleTime(), gripOut_.settleTime(),
                              gripHover_.settleTime()});
    // The stage blend counts only while a blend source is set.
    if (blendFrom_)
        latest = std::max(latest, stageBlend_.settleTime());
    const auto cardSettle = [&latest](const Card& card) {
        latest = std::max({latest, card.presence.settleTime(), card.frame.settleTime(),
                           card.tip.settleTime(), card.content.opacity.settleTime()});
        for (const ShownContent& content : card.outgoing)
            latest = std::max(latest, content.opacity.settleTime());
    };
    if (card_)
        cardSettle(*card_);
    for (const Card& card : leaving_)
        cardSettle(card);
    return latest;
}

void NotchRootView::onFrame() {
    // Frames that arrive after everything has settled cost nothing; each refresh recomputes
    // animating_.
    if (!animating_)
        return;
    refresh(false);
}

// With `all`, the cells' cached layer is invalidated and the whole view repaints; otherwise only
// the old and new painted bounds repaint.
void NotchRootView::refresh(bool all) {
    const double now = driver_.now();

    // Cards and contents that have faded out go.
    for (auto it = leaving_.begin(); it != leaving_.end();) {
        // A leaving card goes once its presence has settled at 0, and its content goes with it.
        if (it->presence.isSettled(now) && it->presence.target() <= 0) {
            dropContent(it->content);
            it = leaving_.erase(it);
        } else {
            ++it;
        }
    }
    if (card_) {
        auto& outgoing = card_->outgoing;
        for (auto it = outgoing.begin(); it != outgoing.end();) {
            // Outgoing contents only ever fade towards 0, so settling alone means they are gone.
            if (it->opacity.isSettled(now)) {
                dropContent(*it);
                it = outgoing.erase(it);
            } else {
                ++it;
            }
        }
    }

    NotchScene next;
    // With no stage, every child hides, leaving cards are dropped at once, and an empty key makes
    // the panel learn once that nothing is drawn.
    if (!layout_.stage) {
        badge_->hide();
        cells_->hide();
        gear_->hide();
        grip_->hide();
        clickOutside_->hide();
        for (Card& card : leaving_)
            dropContent(card.content);
        leaving_.clear();
        scene_ = next;
        paintedBounds_ = QRectF();
        animating_ = false;
        update();
        if (!drawnKey_.isEmpty()) {
            drawnKey_.clear();
            Q_EMIT drawnChanged();
        }
        return;
    }

    const NotchStage& stage = shownStage(now);
    UnfoldingValues& v = next.values;
    v = {progress_.value(now), gearOut_.value(now), gripOut_.value(now), gripHover_.value(now)};
    next.expanded = expanded_;
    const bool dark = environment_.drawnSurface() == NotchSurface::dark;
    // The dark surface never puts the badge on glass.
    const bool badgeOnGlass = !dark && layout_.badgeOnGlass;
    next.outline = stage.unfoldingFrame(badgeOnGlass, v.progress);
    next.join = stage.unfoldingJoin(badgeOnGlass, v.progress);
    next.corner = stage.unfoldingCorner(badgeOnGlass, v.progress);
    next.slot = stage.columnSlot(badgeOnGlass, v.progress);
    // The folded pieces are gone at 0.3; the cells appear between 0.3 and 0.8.
    next.fadeOut = 1 - smoothstep(clamp01(v.progress / 0.3));
    // At progress 0.15, fadeOut is 1 - smoothstep(0.5) and fadeIn is 0. At 0.55, fadeOut is 0 and
    // fadeIn is smoothstep(0.5). From 0.8 on, fadeIn is 1.
    next.fadeIn = smoothstep(clamp01((v.progress - 0.3) * 2));
    next.badgeBacking = dark && next.fadeOut > 0 && CollapsedBadge::hasSomethingToShow(shownBadge_);
    // The goo grip is drawn only on the dark surface and the glass grip only on the other one.
    next.gripGoo = dark && v.gripOut > 0.001;
    next.glassGrip = !dark && GlassGrip{&stage, v.gripOut, v.gripHover}.opacity() > 0;
    next.clickOutside = expanded_ && (notchView_.menuOpen || threadActionsOpen_);
    if (card_) {
        next.card = card_->cell;
        next.cardFrame = card_->frame.value(now);
        next.cardTip = card_->tip.value(now);
        next.cardOpacity = clamp01(card_->presence.value(now));
        // A card whose outline is hidden still fades its content by presence but draws no outline.
        next.cardOutlineOpacity = card_->outlineVisible ? next.cardOpacity : 0;
        next.contentOpacity = next.cardOpacity * clamp01(card_->content.opacity.value(now));
    }

    // The children. The cells' look changes only through what is handed to them here, or
    // through their attention fading on the frame driver.
    if (all)
        cellsEffect_->invalidate();
    QVarLengthArray<qreal, 8> levels;
    // Attention levels change on the driver without passing through this view, so comparing them
    // here each frame is how their change reaches the cached layer.
    for (const CellButton* button : cells_->buttons())
        levels.append(button->attentionLevel());
    if (levels != attentionLevels_) {
        attentionLevels_ = levels;
        cellsEffect_->invalidate();
    }
    const QPointF o = origin_;
    const QRect badgeRect = stage.badge.translated(o).toRect();
    if (badge_->geometry() != badgeRect)
        badge_->setGeometry(badgeRect);
    // The badge fades with the folded pieces and hides at 0, so once gone it takes no clicks.
    badgeEffect_->set(next.fadeOut, std::nullopt);
    badge_->setExpanded(expanded_);
    badge_->setVisible(next.fadeOut > 0);

    const QPoint cellsAt = (next.slot.topLeft() + o).toPoint();
    if (cells_->pos() != cellsAt)
        cells_->move(cellsAt);
    // While folded, the cells let clicks through.
    cells_->setAttribute(Qt::WA_TransparentForMouseEvents, !expanded_);
    std::optional<QPainterPath> clip;
    // A clip is needed only while the column's slot sticks out of the unfolding outline; its path
    // is moved into the cells' own coordinates.
    if (!containsRect(next.outline, next.slot)) {
        clip = ColumnShape{stage.edge, next.outline, next.join, next.corner}.path().translated(
            o - QPointF(cellsAt));
    }
    cellsEffect_->set(next.fadeIn, clip);
    cells_->setVisible(next.fadeIn > 0);

    const QRect gearRect = stage.gear.translated(o).toRect();
    if (gear_->geometry() != gearRect)
        gear_->setGeometry(gearRect);
    gear_->setOut(v.gearOut);
    // The gear and the grip are always shown while there is a stage; their setOut decides whether
    // they take clicks, and the gear paints nothing at 0.
    gear_->show();
    const QRect gripRect = stage.grip.translated(o).toRect();
    if (grip_->geometry() != gripRect)
        grip_->setGeometry(gripRect);
    grip_->setOut(v.gripOut);
    grip_->show();

    // The click-outside catcher covers the stage's whole frame from the origin.
    const QRect whole = QRectF(o, stage.frame.size()).toRect();
    if (clickOutside_->geometry() != whole)
        clickOutside_->setGeometry(whole);
    clickOutside_->setVisible(next.clickOutside);

    const qreal radius = stage.metrics.scaled(16);
    const auto place = [&](ShownContent& content, const QRectF& frame, qreal opacity,
                           bool takesInput) {
        if (!content.widget)
            return;
        NotchCardContent* widget = content.widget;
        const QRect rect = frame.translated(o).toRect();
        if (widget->geometry() != rect)
            widget->setGeometry(rect);
        if (rect.size() != content.maskedSize) {
            // The content is clipped to the card's rounded body.
            QPainterPath rounded;
            // The mask is redone only here; the rectangle's size decides the rounded corners, not
            // its place.
            rounded.addRoundedRect(QRectF(QPointF(), rect.size()), radius, radius);
            widget->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
            content.maskedSize = rect.size();
        }
        content.effect->set(opacity, std::nullopt);
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, !takesInput);
    };
    const auto placeCard = [&](Card& card, bool live) {
        const QRectF frame = card.frame.value(now);
        const qreal presence = clamp01(card.presence.value(now));
        // Only the current card's content takes input, and only while it is fading in or shown;
        // content on leaving cards or fading out never does.
        place(card.content, frame, presence * clamp01(card.content.opacity.value(now)),
              live && card.content.opacity.target() > 0);
        for (ShownContent& content : card.outgoing)
            place(content, frame, presence * clamp01(content.opacity.value(now)), false);
    };
    for (Card& card : leaving_)
        placeCard(card, false);
    if (card_)
        placeCard(*card_, true);

    // What this frame paints itself: the outline, the badge's backing, the controls' drawings
    // and the cards.
    QRectF bounds = next.outline.adjusted(-1, -1, 1, 1);
    if (next.badgeBacking)
        bounds |= stage.badge.adjusted(-1, -1, 1, 1);
    const GearArc arc = GearArc::of(stage, v.progress, v.gearOut);
    if (arc.drawn() > 0)
        bounds |= arc.bounds();
    if (next.gripGoo) {
        // The blur reaches three times its radius beyond the shapes.
        const qreal blur = 3 * Goo::blurRadius(v.gripOut) + 2;
        bounds |=
            GripGoo{&stage, v.gripOut, v.gripHover}.bounds().adjusted(-blur, -blur, blur, blur);
    }
    if (next.glassGrip)
        bounds |= GlassGrip{&stage, v.gripOut, v.gripHover}.bounds().adjusted(-1, -1, 1, 1);
    const auto cardReach = [&](const Card& card) {
        if (card.outlineVisible && card.presence.value(now) > 0)
            bounds |= cardBounds(card.frame.value(now), card.tip.value(now));
    };
    for (const Card& card : leaving_)
        cardReach(card);
    if (card_)
        cardReach(*card_);

    // The numbers the drawn region follows from; the panel's shape is redone when they change.
    QVarLengthArray<qreal, 32> key{o.x(),
                                   o.y(),
                                   qreal(stage.edge),
                                   stage.metrics.scaled(16),
                                   next.outline.x(),
                                   next.outline.y(),
                                   next.outline.width(),
                                   next.outline.height(),
                                   next.join,
                                   next.corner};
    const auto keyAppend = [&key](std::initializer_list<qreal> values) {
        for (const qreal value : values)
            key.append(value);
    };
    const auto keyRect = [&keyAppend](const QRectF& rect) {
        keyAppend({rect.x(), rect.y(), rect.width(), rect.height()});
    };
    if (next.badgeBacking)
        keyRect(stage.badge);
    if (arc.drawn() > 0) {
        keyAppend({arc.drawn(), v.gearOut});
        keyRect(stage.gear);
    }
    if (next.gripGoo)
        keyRect(GripGoo{&stage, v.gripOut, v.gripHover}.bounds());
    if (next.glassGrip)
        keyRect(GlassGrip{&stage, v.gripOut, v.gripHover}.bounds());
    const auto keyCard = [&](const Card& card) {
        if (!card.outlineVisible || card.presence.value(now) <= 0)
            return;
        keyRect(card.frame.value(now));
        const QPointF tip = card.tip.value(now);
        keyAppend({tip.x(), tip.y()});
    };
    for (const Card& card : leaving_)
        keyCard(card);
    if (card_)
        keyCard(*card_);
    // Any of these numbers changing, such as the outline's width mid-unfold, emits drawnChanged
    // once for this frame.
    const bool drawnChanges = key != drawnKey_;
    drawnKey_ = key;

    scene_ = next;
    frameTime_ = now;
    if (drawnChanges)
        Q_EMIT drawnChanged();
    if (all) {
        update();
    } else {
        // The repaint covers the union of last frame's and this frame's bounds, so what moved away
        // is cleared. Both are in stage coordinates, moved by the origin and padded by a pixel.
        const QRectF dirty = paintedBounds_.united(bounds).translated(o);
        update(dirty.toAlignedRect().adjusted(-1, -1, 1, 1));
    }
    paintedBounds_ = bounds;
    // While anything settles later than now, onFrame keeps refreshing.
    animating_ = now < latestSettle();

    // Assistive technologies learn when the set of elements they can reach changes.
    const QList<QWidget*> reachable = accessibleChildren();
    // A bit for each reachable member: 6, for example, means the cells and the gear. The grip
    // needs no bit, as it is reachable exactly when the gear is.
    const unsigned members = (reachable.contains(badge_) ? 1u : 0u) |
                             (reachable.contains(cells_) ? 2u : 0u) |
                             (reachable.contains(gear_) ? 4u : 0u) |
                             (card_ && reachable.contains(card_->content.widget) ? 8u : 0u);
    if (members != accessibleMembers_) {
        accessibleMembers_ = members;
        if (QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// The region is built in device pixels. At ratio 2 with origin (10, 0), the rectangle (0, 0, 5, 5)
// becomes the device rectangle (20, 0, 10, 10).
QRegion NotchRootView::drawnRegion(qreal ratio) const {
    QRegion region;
    if (!layout_.stage)
        return region;
    // blending_ and scene_ come from the same refresh, so the region matches what paintEvent
    // draws.
    const NotchStage& stage = blending_ ? blended_ : *layout_.stage;
    const NotchScene& s = scene_;
    const UnfoldingValues& v = s.values;
    const QTransform toDevice =
        QTransform::fromTranslate(origin_.x(), origin_.y()) * QTransform::fromScale(ratio, ratio);
    // A region made from a polygon holds the pixels whose top-left corner lies inside it;
    // moved by half a pixel, it holds those whose centre does, as the painter fills them.
    const QTransform toSamples = toDevice * QTransform::fromTranslate(-0.5, -0.5);
    // Each closed figure on its own: their union is the fill under the non-zero rule, as
    // none of the Notch's outlines has a hole.
    const auto addPath = [&](const QPainterPath& path) {
        for (const QPolygonF& figure : toSamples.map(path).toFillPolygons())
            region += QRegion(figure.toPolygon(), Qt::WindingFill);
    };
    const auto addRect = [&](const QRectF& rect) {
        region += toDevice.mapRect(rect).toAlignedRect();
    };

    const GearArc arc = GearArc::of(stage, v.progress, v.gearOut);
    if (arc.drawn() > 0) {
        if (arc.lineOpacity() > 0)
            addPath(arc.line().path());
        if (arc.beadOpacity() > 0)
            addPath(arc.bead().path());
    }
    // The goo and the glass grip enter as their whole bounding rectangles rather than their
    // shapes.
    if (s.gripGoo)
        addRect(GripGoo{&stage, v.gripOut, v.gripHover}.bounds());
    addPath(ColumnShape{stage.edge, s.outline, s.join, s.corner}.path());
    if (s.badgeBacking)
        addPath(NotchShape{stage.edge, stage.metrics.scaled(7)}.path(stage.badge));
    if (s.glassGrip)
        addRect(GlassGrip{&stage, v.gripOut, v.gripHover}.bounds());
    const auto addCard = [&](const Card& card) {
        // frameTime_ is the time of the last refresh, not the current time, so the region and the
        // painting show the same moment.
        if (!card.outlineVisible || card.presence.value(frameTime_) <= 0)
            return;
        addPath(cardPath(stage, card.frame.value(frameTime_), card.tip.value(frameTime_)));
    };
    for (const Card& card : leaving_)
        addCard(card);
    if (card_)
        addCard(*card_);
    return region;
}

void NotchRootView::paintEvent(QPaintEvent*) {
    if (!layout_.stage)
        return;
    const NotchStage& stage = blending_ ? blended_ : *layout_.stage;
    const NotchScene& s = scene_;
    const UnfoldingValues& v = s.values;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything is drawn in stage coordinates shifted by the origin.
    painter.translate(origin_);

    // Back to front: the resting arc, the grip's goo, the body, the badge's backing, the
    // glass grip; the badge, cells and gear draw themselves above; then the card.
    GearArc::of(stage, v.progress, v.gearOut).paint(painter, environment_);
    if (s.gripGoo)
        GripGoo{&stage, v.gripOut, v.gripHover}.paint(painter, goo_);
    fillSurface(painter, ColumnShape{stage.edge, s.outline, s.join, s.corner}.path(), environment_);
    if (s.badgeBacking) {
        // The badge's backing fades with the folded pieces.
        painter.setOpacity(s.fadeOut);
        fillSurface(painter, NotchShape{stage.edge, stage.metrics.scaled(7)}.path(stage.badge),
                    environment_);
        painter.setOpacity(1);
    }
    if (s.glassGrip)
        GlassGrip{&stage, v.gripOut, v.gripHover}.paint(painter, environment_);

    const qreal ratio = devicePixelRatioF();
    const auto paintCard = [&](const Card& card, OutlineCache* cache) {
        if (!card.outlineVisible)
            return;
        const qreal opacity = clamp01(card.presence.value(frameTime_));
        if (opacity <= 0)
            return;
        const QRectF frame = card.frame.value(frameTime_);
        const QPointF tip = card.tip.value(frameTime_);
        painter.setOpacity(opacity);
        // Only the current card goes through the outline cache; leaving cards are filled directly
        // on every paint.
        if (cache) {
            // The surface colour and the world transform, which carries the origin, are both in
            // the key, so a change of surface or origin rasterizes the card again.
            const OutlineCache::Key key{frame,
                                        tip,
                                        stage.metrics.scaled(16),
                                        stage.metrics.scaled(18),
                                        stage.edge,
                                        surfaceColour(environment_.drawnSurface()).rgba(),
                                        ratio,
                                        painter.worldTransform()};
            cache->fill(painter, key, cardBounds(frame, tip),
                        [&] { return cardPath(stage, frame, tip); });
        } else {
            fillSurface(painter, cardPath(stage, frame, tip), environment_);
        }
        painter.setOpacity(1);
    };
    for (const Card& card : leaving_)
        paintCard(card, nullptr);
    if (card_)
        paintCard(*card_, cardOutline_.get());
}

} // namespace pellans
