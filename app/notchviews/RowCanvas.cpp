/*
 * Lays out, paints and routes input for a stack of row painters inside one widget, and shows each
 * row to screen readers as a button. setRows keeps the shown painters whose content is unchanged;
 * place then stacks dividers and rows top to bottom and caches each one's top and height for the
 * width last laid out. Painting, hit tests, tooltips and accessible rectangles all read those
 * cached positions. Hover and an open menu drive per-row fade animations keyed by row id, which
 * advance on each frame of the environment's frame driver. A press records the part it hit, and a
 * release clicks only when it lands on the same row, part and control.
 */
#include "app/notchviews/RowCanvas.h"

#include "app/notch/FrameDriver.h"
#include "app/notchviews/AvatarCache.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Duration in seconds of a row's hover fade in either direction, passed to Animation::easeOut.
constexpr double rowFadeSeconds = 0.12;

// One row as screen readers see it: a button with the row's label, whose press and named
// actions run the row's own.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds the row by its id rather than by index, so the interface keeps naming the same row
    // when rows are reordered; the QPointer turns null if the canvas is destroyed.
    RowAccessible(RowCanvas* canvas, QString id)
        : canvas_(canvas)
        , id_(std::move(id)) {}

    // Valid only while the canvas exists and still shows a row with this id; the other methods
    // check this before touching the canvas.
    bool isValid() const override { return canvas_ && canvas_->indexOf(id_) >= 0; }
    // No QObject stands behind a row, so it is reached only through the canvas interface's
    // child().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return canvas_ ? canvas_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return canvas_ ? QAccessible::queryAccessibleInterface(canvas_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Only the name is answered, taken from the painter's accessible label; every other text is
    // empty.
    QString text(QAccessible::Text t) const override {
        const RowPainter* row = painter();
        if (!row || t != QAccessible::Name)
            return {};
        return row->accessibleLabel();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Maps the row's canvas rectangle to screen coordinates, because accessibility rectangles are
    // global.
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = canvas_->rowRect(canvas_->indexOf(id_)).toAlignedRect();
        return QRect(canvas_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    // A row that has left the canvas reports itself as invisible instead of failing.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            state.invisible = true;
        return state;
    }
    // Hands out the action interface, so a screen reader can press the row or run its named
    // actions.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // The standard press action comes first, followed by the painter's own action names; doAction
    // tells them apart by comparing each name with pressAction().
    QStringList actionNames() const override {
        const RowPainter* row = painter();
        if (!row)
            return {};
        return QStringList{pressAction()} + row->actionNames();
    }
    // Looks the row up by id again at call time, so an action aimed at a row that has gone does
    // nothing.
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        if (name == pressAction())
            canvas_->pressRow(id_);
        else
            canvas_->doRowAction(id_, name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    RowPainter* painter() const {
        return isValid() ? canvas_->painterAt(canvas_->indexOf(id_)) : nullptr;
    }

    QPointer<RowCanvas> canvas_;
    QString id_;
};

// The canvas as screen readers see it: a group with one button per row.
class RowCanvasAccessible : public QAccessibleWidget {
public:
    explicit RowCanvasAccessible(RowCanvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::Grouping) {}

    // One child per row, in row order, each made through RowCanvas::accessibleRow.
    int childCount() const override { return canvas()->rowCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= canvas()->rowCount())
            return nullptr;
        return canvas()->accessibleRow(index);
    }
    // accessibleRow returns the same interface for the same id, so comparing pointers finds the
    // child's index.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < canvas()->rowCount(); ++i) {
            if (canvas()->accessibleRow(i) == child)
                return i;
        }
        return -1;
    }
    // x and y are screen coordinates and are mapped into the canvas first; rowAt checks only the
    // vertical position.
    QAccessibleInterface* childAt(int x, int y) const override {
        const int index = canvas()->rowAt(canvas()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? canvas()->accessibleRow(index) : nullptr;
    }

private:
    RowCanvas* canvas() const { return static_cast<RowCanvas*>(widget()); }
};

// Accessibility factory: it builds the group interface only for widgets whose class name is
// pellans::RowCanvas, and returns null for every other object.
QAccessibleInterface* canvasAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::RowCanvas"_s && object && object->isWidgetType())
        return new RowCanvasAccessible(static_cast<RowCanvas*>(object));
    return nullptr;
}

} // namespace

RowCanvas::RowCanvas(ViewEnvironment& environment, ViewActions& actions, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment)
    , actions_(actions) {
    // The static initialiser runs once per process, so the factory is installed by the first
    // canvas built and never again.
    static const bool installed = [] {
        QAccessible::installFactory(canvasAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_NoSystemBackground);
    // Mouse tracking delivers moves while no button is held, and hover depends on them.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(&environment, &ViewEnvironment::changed, this, &RowCanvas::restyle);
    // On each frame while a fade runs, fading_ stays true only if some fade has not yet settled. A
    // settled fade that ended at 0 on a row that is no longer hovered is removed, so the map holds
    // only rows that still show a fade. When nothing is fading, frames are ignored.
    connect(&environment.frames(), &FrameDriver::frame, this, [this] {
        if (!fading_ || !environment_)
            return;
        const double now = environment_->now();
        fading_ = false;
        for (auto it = fades_.begin(); it != fades_.end();) {
            if (!it->isSettled(now)) {
                fading_ = true;
                ++it;
            } else if (it->target() == 0 && hovered_ != it.key()) {
                it = fades_.erase(it);
            } else {
                ++it;
            }
        }
        update();
    });
    // Repaints when an avatar image has loaded, so rows that draw avatars pick it up.
    if (AvatarCache* avatars = environment.avatars())
        connect(avatars, &AvatarCache::imageReady, this, qOverload<>(&QWidget::update));
}

// Unregisters every accessible row this canvas registered.
RowCanvas::~RowCanvas() {
    dropAccessibleRows(true);
}

// Builds the new list in the given order. Entries without a painter are skipped. When the shown
// painter of the same id reports sameContent, that painter is reused with its measurements and the
// new one is discarded; otherwise the new painter is taken. For example, with a and b shown and b
// (unchanged) and c given, b keeps its old painter, c is new and a is gone.
void RowCanvas::setRows(std::vector<RowEntry> rows) {
    std::vector<Placed> placed;
    placed.reserve(rows.size());
    QHash<QString, int> shown;
    shown.reserve(qsizetype(rows_.size()));
    // Index of the shown rows by id; if two shown rows share an id, the later index wins.
    for (int i = 0; i < int(rows_.size()); ++i)
        shown.insert(rows_[size_t(i)].painter->id(), i);
    for (RowEntry& entry : rows) {
        if (!entry.painter)
            continue;
        Placed next;
        next.divider = entry.divider;
        const auto found = shown.constFind(entry.painter->id());
        if (found != shown.constEnd()) {
            Placed& old = rows_[size_t(*found)];
            // The old painter may already have been moved out when two new entries share an id,
            // hence the null check.
            if (old.painter && old.painter->sameContent(*entry.painter))
                next.painter = std::move(old.painter);
        }
        if (!next.painter)
            next.painter = std::move(entry.painter);
        placed.push_back(std::move(next));
    }
    rows_ = std::move(placed);

    // Clears the passing state of rows that are no longer shown: the hover, a pending press and
    // their fades; the accessible rows of ids that have gone are unregistered.
    if (hovered_ && indexOf(*hovered_) < 0) {
        hovered_.reset();
        hoverHit_ = {};
    }
    if (pressed_ && indexOf(pressed_->id) < 0)
        pressed_.reset();
    for (auto it = fades_.begin(); it != fades_.end();)
        it = indexOf(it.key()) < 0 ? fades_.erase(it) : std::next(it);
    dropAccessibleRows(false);

    // Setting -1 makes relayout place the rows even at an unchanged width, since the new rows have
    // no positions yet.
    laidOutWidth_ = -1;
    relayout();
    updateGeometry();
    update();
    Q_EMIT contentHeightChanged();
    // Tells screen readers the children changed, and only when accessibility is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

// A spacing equal to the current one is ignored, so no relayout happens and no signal is sent.
void RowCanvas::setSpacing(qreal spacing) {
    if (spacing == spacing_)
        return;
    spacing_ = spacing;
    laidOutWidth_ = -1;
    relayout();
    updateGeometry();
    update();
    Q_EMIT contentHeightChanged();
}

RowPainter* RowCanvas::painterAt(int index) const {
    if (index < 0 || index >= rowCount())
        return nullptr;
    return rows_[size_t(index)].painter.get();
}

// Linear search by id; the first match wins, and -1 means no shown row has that id.
int RowCanvas::indexOf(const QString& id) const {
    for (int i = 0; i < rowCount(); ++i) {
        if (rows_[size_t(i)].painter->id() == id)
            return i;
    }
    return -1;
}

bool RowCanvas::hasDivider(int index) const {
    return index >= 0 && index < rowCount() && rows_[size_t(index)].divider;
}

// Rows start at x = reach() and span the width less twice the reach, e.g. a width of 300 with a
// reach of 6 gives x 6 and width 288; the top and height come from the last storing pass of place.
QRectF RowCanvas::rowRect(int index) const {
    if (index < 0 || index >= rowCount())
        return {};
    const Placed& row = rows_[size_t(index)];
    return QRectF(reach(), row.top, rowWidth(width()), row.height);
}

QRectF RowCanvas::dividerRect(int index) const {
    if (!hasDivider(index))
        return {};
    return QRectF(reach(), rows_[size_t(index)].dividerTop, rowWidth(width()), dividerHeight);
}

// Only y is tested, over the half-open range [top, top + height), so the spacing and dividers
// between rows answer -1.
int RowCanvas::rowAt(QPointF point) const {
    for (int i = 0; i < rowCount(); ++i) {
        const Placed& row = rows_[size_t(i)];
        if (point.y() >= row.top && point.y() < row.top + row.height)
            return i;
    }
    return -1;
}

// Without an environment the reach is 0.
qreal RowCanvas::reach() const {
    return environment_ ? RowMetrics::of(environment_->typeScale()).highlightReach : 0;
}

// Never negative: a canvas narrower than twice the reach gives rows zero width.
qreal RowCanvas::rowWidth(qreal width) const {
    return std::max<qreal>(width - 2 * reach(), 0);
}

// One pass over the rows. With store false it only sums heights, for contentHeight and
// heightForWidth, so measuring at another width does not move the shown rows; rows_ is mutable so
// that the const storing pass can write. Spacing goes before every piece but the first. Example:
// spacing 4, rows of heights 20 and 30, the second with a divider of height d: the divider sits at
// 24, the second row at 28 + d, and the total is 58 + d.
qreal RowCanvas::place(qreal width, bool store) const {
    if (!environment_)
        return 0;
    const qreal rows = rowWidth(width);
    qreal y = 0;
    bool first = true;
    for (Placed& row : rows_) {
        if (row.divider) {
            if (!first)
                y += spacing_;
            if (store)
                row.dividerTop = y;
            y += dividerHeight;
            first = false;
        }
        if (!first)
            y += spacing_;
        // Whole pixels, so that dividers and rows below fall on the pixel grid.
        const qreal height = std::ceil(row.painter->measure(rows, *environment_));
        if (store) {
            row.top = y;
            row.height = height;
        }
        y += height;
        first = false;
    }
    return y;
}

qreal RowCanvas::contentHeight(qreal width) const {
    return place(width, false);
}

// Skips placing when this width is already laid out; callers that change rows or metrics reset
// laidOutWidth_ to -1 first.
void RowCanvas::relayout() {
    if (laidOutWidth_ == width())
        return;
    laidOutWidth_ = width();
    place(width(), true);
}

QSize RowCanvas::sizeHint() const {
    // Before the canvas has a width, the hint is computed for a width of 320.
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

// Reports no minimum, so a layout may shrink the canvas; its height comes from heightForWidth.
QSize RowCanvas::minimumSizeHint() const {
    return {0, 0};
}

int RowCanvas::heightForWidth(int width) const {
    // Rounds the total height up to whole pixels.
    return int(std::ceil(contentHeight(width)));
}

// Gathers what a painter needs. The hovered flag and hovered part are set only for the hovered
// row. The fade value is clamped to 0..1 and read at time 0 when there is no environment. The
// state also says whether this row's menu is open. A row with no fade entry keeps the default
// hoverFade.
RowState RowCanvas::rowState(const QString& id) const {
    RowState state;
    state.hovered = hovered_ == id;
    if (state.hovered)
        state.hover = hoverHit_;
    const auto fade = fades_.constFind(id);
    if (fade != fades_.constEnd())
        state.hoverFade = std::clamp(fade->value(environment_ ? environment_->now() : 0), 0.0, 1.0);
    state.menuOpen = menuRow_ == id;
    return state;
}

// Fades both the row losing the menu and the row gaining it, so one fades out while the other
// fades in.
void RowCanvas::setMenuRow(const std::optional<QString>& id) {
    if (id == menuRow_)
        return;
    const std::optional<QString> before = std::exchange(menuRow_, id);
    if (before)
        fadeRow(*before);
    if (id)
        fadeRow(*id);
    update();
}

// The target is 1 while the row is hovered or its menu is open, else 0. Nothing happens when the
// fade already heads to that target, or when there is no fade and the target is 0, since a fade
// never started needs no fade-out. Otherwise fades_[id] creates the entry if it is missing, and
// setting fading_ wakes the frame handler.
void RowCanvas::fadeRow(const QString& id) {
    if (!environment_)
        return;
    const double target = hovered_ == id || menuRow_ == id ? 1.0 : 0.0;
    const auto fade = fades_.constFind(id);
    if (fade == fades_.constEnd() ? target == 0 : fade->target() == target)
        return;
    environment_->frames().animate(fades_[id], target, Animation::easeOut(rowFadeSeconds));
    fading_ = true;
}

// An unknown id gives index -1, painterAt answers null, and nothing runs; doRowAction behaves the
// same way.
void RowCanvas::pressRow(const QString& id) {
    if (RowPainter* row = painterAt(indexOf(id)))
        row->press(actions_);
}

void RowCanvas::doRowAction(const QString& id, const QString& name) {
    if (RowPainter* row = painterAt(indexOf(id)))
        row->doAction(name, actions_);
}

// Returns the interface already registered for this row's id, else makes one and registers it with
// Qt, keeping only its accessibility id; dropAccessibleRows later deletes it through that id.
QAccessibleInterface* RowCanvas::accessibleRow(int index) {
    RowPainter* row = painterAt(index);
    if (!row)
        return nullptr;
    const QString id = row->id();
    const auto found = accessibleRows_.constFind(id);
    if (found != accessibleRows_.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* made = new RowAccessible(this, id);
    const QAccessible::Id registered = QAccessible::registerAccessibleInterface(made);
    accessibleRows_.insert(id, registered);
    return made;
}

// With all true every registered row is removed, as on destruction; otherwise only rows whose id
// no longer names a shown row are removed.
void RowCanvas::dropAccessibleRows(bool all) {
    for (auto it = accessibleRows_.begin(); it != accessibleRows_.end();) {
        if (all || indexOf(it.key()) < 0) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = accessibleRows_.erase(it);
        } else {
            ++it;
        }
    }
}

// Converts canvas coordinates to coordinates relative to the row's top-left, which painters use
// for hit tests and tooltips.
QPointF RowCanvas::local(int index, QPointF point) const {
    return point - rowRect(index).topLeft();
}

// Asks the row under the pointer for its help text and the area it covers, then moves that area
// from row to canvas coordinates so the tooltip hides once the pointer leaves it. Empty text hides
// any tooltip and ignores the event. With an environment present, tooltip events are always
// consumed here.
bool RowCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && environment_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = rowAt(help->pos());
        QString text;
        QRectF area;
        if (index >= 0) {
            text = painterAt(index)->tooltip(local(index, help->pos()), rowRect(index).width(),
                                             *environment_, &area);
            area.translate(rowRect(index).topLeft());
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this, area.toAlignedRect());
        }
        return true;
    }
    return QWidget::event(event);
}

// Lays out first in case the width changed since the last pass. Dividers are painted whether or
// not they are exposed; rows outside the exposed rectangle are skipped. Each row paints with the
// origin at its top-left, inside save and restore, so its painter changes stay within that row.
void RowCanvas::paintEvent(QPaintEvent* event) {
    if (!environment_)
        return;
    relayout();
    QPainter painter(this);
    const QRectF exposed = QRectF(event->rect());
    const qreal width = rowWidth(this->width());
    for (int i = 0; i < rowCount(); ++i) {
        const Placed& row = rows_[size_t(i)];
        if (row.divider)
            paintRowDivider(painter, dividerRect(i), *environment_);
        const QRectF rect = rowRect(i);
        if (rect.bottom() < exposed.top() || rect.top() > exposed.bottom())
            continue;
        painter.save();
        painter.translate(rect.topLeft());
        row.painter->paint(painter, width, rowState(row.painter->id()), *environment_);
        painter.restore();
    }
}

// Only a change of width can change row heights, so the signal is sent only then.
void RowCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
    if (event->oldSize().width() != width())
        Q_EMIT contentHeightChanged();
}

void RowCanvas::mouseMoveEvent(QMouseEvent* event) {
    hoverAt(event->position());
    QWidget::mouseMoveEvent(event);
}

// Leaving the canvas clears the hover, which fades out the row that was hovered.
void RowCanvas::leaveEvent(QEvent* event) {
    setHovered(std::nullopt, {});
    QWidget::leaveEvent(event);
}

// The row counts as hovered only if its painter's hit test says the point hovers; otherwise
// nothing is hovered, for example over the spacing between rows.
void RowCanvas::hoverAt(QPointF point) {
    if (!environment_)
        return;
    relayout();
    const int index = rowAt(point);
    if (index < 0) {
        setHovered(std::nullopt, {});
        return;
    }
    RowPainter* row = painterAt(index);
    // The pointer is over this row now, so it counts as hovered for controls that show only
    // while it is.
    const RowHit hit =
        row->hitTest(local(index, point), rowRect(index).width(), true, *environment_);
    if (hit.hovers)
        setHovered(row->id(), hit);
    else
        setHovered(std::nullopt, {});
}

// Repeats of the same row and part are ignored. Fades start only when the hovered row changes;
// moving between parts of one row only repaints.
void RowCanvas::setHovered(const std::optional<QString>& id, const RowHit& hit) {
    if (id == hovered_ && hit == hoverHit_)
        return;
    const std::optional<QString> before = hovered_;
    hovered_ = id;
    hoverHit_ = hit;
    if (before != id) {
        if (before)
            fadeRow(*before);
        if (id)
            fadeRow(*id);
    }
    update();
}

// A new press forgets any earlier one. Only left-button presses with an environment are handled. A
// press on any part other than none is remembered with its id and hit, and the event is accepted
// even when nothing was hit. hitTest gets the current hover, so controls shown only on hover can
// be pressed only while they are shown.
void RowCanvas::mousePressEvent(QMouseEvent* event) {
    pressed_.reset();
    if (event->button() != Qt::LeftButton || !environment_) {
        QWidget::mousePressEvent(event);
        return;
    }
    relayout();
    const int index = rowAt(event->position());
    if (index >= 0) {
        RowPainter* row = painterAt(index);
        const RowHit hit = row->hitTest(local(index, event->position()), rowRect(index).width(),
                                        hovered_ == row->id(), *environment_);
        if (hit.part != RowHit::Part::none)
            pressed_ = Press{row->id(), hit};
    }
    event->accept();
}

// The pending press is taken and cleared before anything else. A click happens only when the
// release lands on the same row id, part and control as the press; ending over another row or
// another control cancels it.
void RowCanvas::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<Press> pressed = std::exchange(pressed_, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed || !environment_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const int index = rowAt(event->position());
    RowPainter* row = painterAt(index);
    if (!row || row->id() != pressed->id)
        return;
    const RowHit hit = row->hitTest(local(index, event->position()), rowRect(index).width(),
                                    hovered_ == row->id(), *environment_);
    // The row's action comes last: it may replace this canvas's rows.
    if (hit.part == pressed->hit.part && hit.control == pressed->hit.control)
        row->click(hit, actions_);
}

void RowCanvas::rowHeightsChanged() {
    restyle();
}

// Resetting laidOutWidth_ forces the rows to be placed again at the same width, since text sizes
// or row heights may have changed; after that the geometry is updated and the host is told.
void RowCanvas::restyle() {
    laidOutWidth_ = -1;
    relayout();
    updateGeometry();
    update();
    Q_EMIT contentHeightChanged();
}

} // namespace pellans
