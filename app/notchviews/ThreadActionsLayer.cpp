/*
 * Shows the thread actions menu over a scroll area's viewport for whichever row the menu model has
 * open. ThreadActionsLayer calls relayout when the model, the anchors, the scroll position, the
 * viewport's geometry or the environment change. relayout finds the open row's anchor, maps its
 * button into the layer, limits and measures the menu, and then places it with placement.
 * ThreadActionsEntry draws the single offer's glyph and wrapped name and reports a height for each
 * width. ThreadActionsMenu holds that entry and records when accessibility focus was placed on it.
 * Choosing the entry dismisses the menus and runs the anchor's perform.
 */
#include "app/notchviews/ThreadActionsLayer.h"

#include "app/notch/ClickOutsideMenu.h"
#include "app/notch/NotchColours.h"
#include "app/notchviews/ActionButton.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellans {

using Role = TypeScale::Role;

namespace {

constexpr qreal entrySpacing = 6;
constexpr qreal entryRadius = 5;
// More lines than a name needs: it wraps, never cut.
constexpr int maxNameLines = 100;

// A rectangle of `from` in the coordinates of `to`.
QRectF mapRect(QWidget* from, const QRectF& rect, QWidget* to) {
    // When the layer's parent also contains `from`, the rectangle is mapped through that parent
    // without using screen coordinates; otherwise it goes through global coordinates. `to` must
    // not be null.
    QWidget* parent = to->parentWidget();
    if (parent && parent->isAncestorOf(from)) {
        const QPointF inParent = from->mapTo(parent, rect.topLeft());
        return QRectF(to->mapFromParent(inParent), rect.size());
    }
    return QRectF(to->mapFromGlobal(from->mapToGlobal(rect.topLeft())), rect.size());
}

} // namespace

ThreadActionsEntry::ThreadActionsEntry(ViewEnvironment& environment, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(&environment) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height for width lets the menu's layout give a narrow entry more lines for a wrapped name.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ThreadActionsEntry::setOffer(const ThreadActionOffer& offer) {
    // An equal offer changes nothing, so relayout can set the offer every time without causing a
    // new layout or a repaint.
    if (offer == offer_)
        return;
    offer_ = offer;
    setAccessibleName(offer.label);
    updateGeometry();
    update();
}

QSize ThreadActionsEntry::sizeHint() const {
    if (!environment_)
        return {};
    const TypeScale scale = environment_->typeScale();
    const QFontMetricsF metrics(environment_->font(Role::caption));
    const qreal side = ActionGlyph::of(offer_.action).side(scale);
    // 12 is 6 of padding on each side, matching the glyph at x 6 in paintEvent; for example, a
    // side of 12 and a name 50 wide give 12 + 6 + 50 + 12 = 80.
    const qreal width = side + entrySpacing + metrics.horizontalAdvance(offer_.name) + 12;
    // 8 is 4 above and 4 below the taller of the glyph and one text line.
    const qreal height = std::max(side, metrics.height()) + 8;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

TextLines ThreadActionsEntry::nameLines(int width) const {
    const QFont font = environment_->font(Role::caption);
    const qreal side = ActionGlyph::of(offer_.action).side(environment_->typeScale());
    // Dereferences environment_ unchecked, so callers check it first. `room` is the width left for
    // text after both paddings, the glyph and the spacing, and it may be negative.
    const qreal room = width - 12 - side - entrySpacing;
    const qreal ideal = textWidth(offer_.name, font);
    // A name that fits is given its own width plus 1 rather than the whole room; otherwise it is
    // broken to fit `room`.
    return wrapText(offer_.name, font, room >= ideal ? ideal + 1 : room, maxNameLines);
}

int ThreadActionsEntry::heightForWidth(int width) const {
    if (!environment_)
        return 0;
    const qreal side = ActionGlyph::of(offer_.action).side(environment_->typeScale());
    // The same vertical padding as sizeHint, but using the lines as wrapped at this width.
    return int(std::ceil(std::max(side, nameLines(width).height()) + 8));
}

void ThreadActionsEntry::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    // The whole entry takes the opacity menuOpacity gives for this widget, so it fades with the
    // surface.
    painter.setOpacity(menuOpacity(this));
    if (hovered_) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(environment_->foreground(), 0.12));
        painter.drawRoundedRect(rect(), entryRadius, entryRadius);
        painter.restore();
    }
    // No colour of its own: the card's foreground.
    const QColor colour = environment_->foreground();
    const TypeScale scale = environment_->typeScale();
    const ActionGlyph glyph = ActionGlyph::of(offer_.action);
    const qreal side = glyph.side(scale);
    const qreal middle = height() / 2.0;
    glyph.paint(painter, QRectF(6, middle - side / 2, side, side), colour, scale);
    const TextLines lines = nameLines(width());
    // The block of lines is centred on the same middle as the glyph.
    qreal top = middle - lines.height() / 2;
    for (const QString& line : lines.lines) {
        drawTextLine(painter, 6 + side + entrySpacing, top, line, lines.font, colour);
        top += lines.lineSpacing;
    }
}

void ThreadActionsEntry::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ThreadActionsEntry::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ThreadActionsMenu::ThreadActionsMenu(ViewEnvironment& environment, QWidget* parent)
    : MenuSurface(parent) {
    auto* layout = new QVBoxLayout(content());
    // No margins, so the entry fills the menu surface's content area.
    layout->setContentsMargins(0, 0, 0, 0);
    entry_ = new ThreadActionsEntry(environment, content());
    layout->addWidget(entry_);
}

void ThreadActionsMenu::placeFocus() {
    focused_ = true;
    // Sends an accessibility focus event for the entry without moving keyboard focus, which the
    // entry never takes.
    QAccessibleEvent event(entry_, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void ThreadActionsMenu::hideEvent(QHideEvent* event) {
    // Cleared on hide, so focused() reports only focus placed during the current showing.
    focused_ = false;
    MenuSurface::hideEvent(event);
}

ThreadActionsLayer::ThreadActionsLayer(QAbstractScrollArea& area, ThreadActionsAnchor& anchors,
                                       MenuActions& menus, ViewEnvironment& environment)
    : QWidget(&area)
    , area_(&area)
    , anchors_(&anchors)
    , menus_(&menus) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Stays hidden until relayout finds an anchor for the open row.
    hide();

    clickOutside_ = new ClickOutsideMenu(this);
    // One closing action is shared by the click-outside layer and the menu's close, and both
    // dismiss through the model.
    clickOutside_->dismissMenus = [this] {
        if (menus_)
            menus_->dismissMenus();
    };
    menu_ = new ThreadActionsMenu(environment, this);
    menu_->close = clickOutside_->dismissMenus;
    connect(menu_->entry(), &QAbstractButton::clicked, this, &ThreadActionsLayer::choose);

    // Viewport moves and resizes arrive through eventFilter. Scrolling moves the button under a
    // fixed viewport, so both scroll bars trigger relayout too.
    area.viewport()->installEventFilter(this);
    connect(area.verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ThreadActionsLayer::relayout);
    connect(area.horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &ThreadActionsLayer::relayout);
    connect(&anchors, &ThreadActionsAnchor::changed, this, &ThreadActionsLayer::anchorsChanged);
    connect(&menus, &MenuActions::threadActionsOpenChanged, this, &ThreadActionsLayer::relayout);
    connect(&environment, &ViewEnvironment::changed, this, &ThreadActionsLayer::relayout);
    // The change handler watches changes from now on, not the rows already published.
    ids_ = anchors.ids();
    relayout();
}

QRectF ThreadActionsLayer::placement(const QRectF& button, const QSizeF& size, const QSizeF& area) {
    const qreal below = button.bottom() + gap;
    // Goes below the button when the menu fits above the area's bottom less the gap, and otherwise
    // above it; the top is then never above the gap.
    qreal top =
        below + size.height() <= area.height() - gap ? below : button.top() - size.height() - gap;
    top = std::max(top, gap);
    // Example: in an area of 300 × 200, a button at (250, 180) sized 20 × 20 and a menu of 100 ×
    // 40 give below = 204. Since 244 exceeds 196, top is 180 − 40 − 4 = 136. Trailing is 30, so
    // right is 270 and the menu is at (170, 136, 100, 40).
    const qreal trailing = std::max(area.width() - button.right(), gap);
    const qreal right = area.width() - trailing;
    return QRectF(right - size.width(), top, size.width(), size.height());
}

void ThreadActionsLayer::relayout() {
    if (!area_ || !anchors_ || !menus_)
        return;
    const std::optional<QString> open = menus_->threadActionsOpen();
    const std::optional<ThreadActionsAnchor::Menu> anchor =
        open ? anchors_->find(*open) : std::nullopt;
    // When there is no open row, no anchor on this card or no longer a source widget, the layer
    // hides and forgets the shown row, so reopening the menu later places focus again.
    if (!anchor || !anchor->source) {
        shownRow_.reset();
        hide();
        return;
    }
    // The viewport's geometry is in the scroll area's coordinates, which are also the layer's
    // parent's, so the layer covers the viewport exactly.
    setGeometry(area_->viewport()->geometry());
    clickOutside_->setGeometry(rect());
    menu_->entry()->setOffer(anchor->offer);
    // Measured before it is placed, so that even the first placement knows the menu's height
    // and keeps it inside the area. It is no wider than the room left of its right edge.
    const QRectF button = mapRect(anchor->source, anchor->bounds, this);
    const auto* scroll = qobject_cast<const QScrollArea*>(area_.data());
    const QWidget* content = scroll ? scroll->widget() : nullptr;
    // Only a QScrollArea whose content widget has a layout contributes a left margin; otherwise
    // the padding is 0.
    const int padding =
        content && content->layout() ? content->layout()->contentsMargins().left() : 0;
    const qreal right = width() - std::max(width() - button.right(), gap);
    // The width from the layer's left edge to the menu's right edge, less the content padding,
    // floored and never negative.
    menu_->setWidthLimit(std::max(int(std::floor(right)) - padding, 0));
    const QSizeF size = menu_->sizeHint();
    const QRectF placed = placement(button, size, QSizeF(this->size()));
    // The position is rounded to whole pixels; the size is the measured hint's.
    menu_->setGeometry(
        QRect(QPoint(int(std::round(placed.x())), int(std::round(placed.y()))), size.toSize()));
    // The layer is raised above its siblings, and then the menu above the click-outside layer
    // inside it.
    raise();
    show();
    menu_->raise();
    // Only a newly opened row moves accessibility focus, so scrolling or other relayouts with the
    // same row open do not announce it again.
    if (shownRow_ != open) {
        // Accessibility focus moves to the entry when the menu opens.
        shownRow_ = open;
        menu_->placeFocus();
    }
}

void ThreadActionsLayer::anchorsChanged() {
    if (!anchors_ || !menus_)
        return;
    const QStringList ids = anchors_->ids();
    // Only a change in the id list can clear the open row; an unchanged list, as when a canvas
    // republishes after a scroll, only leads to a relayout.
    if (ids != ids_) {
        ids_ = ids;
        // The open row left the card, or no longer offers unsubscribe: forget it, and only it.
        const std::optional<QString> open = menus_->threadActionsOpen();
        if (open && !ids.contains(*open))
            menus_->setThreadActionsOpen(std::nullopt);
    }
    relayout();
}

void ThreadActionsLayer::choose() {
    if (!anchors_ || !menus_ || !shownRow_)
        return;
    // Looked up and copied before dismissing. If dismissing changes the open row, the relayout
    // that follows resets shownRow_, while the copy still holds perform.
    const std::optional<ThreadActionsAnchor::Menu> anchor = anchors_->find(*shownRow_);
    // The menus close before the row's unsubscribe starts.
    menus_->dismissMenus();
    if (anchor && anchor->perform)
        anchor->perform();
}

bool ThreadActionsLayer::eventFilter(QObject* watched, QEvent* event) {
    // Relayouts on the viewport's own moves and resizes; the event is still passed on.
    if (area_ && watched == area_->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace pellans
