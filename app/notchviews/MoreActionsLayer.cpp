/*
 * Keeps a card's more-actions menu placed and faded over the card's content. MoreActionsAnchors
 * holds the published heading widgets in publish order through QPointer, watches their moves,
 * resizes, showing and hiding, and emits changed. MoreActionsLayer is a child of the content and
 * reruns relayout when the anchors or the environment change, or when the visible layer's content
 * is resized or asks for layout. relayout reads the open menu from the actions stored by setCard,
 * shows the click-outside layer and the guard, and sets targets for fade_, width_ and height_.
 * frame then applies those animated values on each tick and hides the menu once a fade-out
 * settles.
 */
#include "app/notchviews/MoreActionsLayer.h"

#include "app/notch/ClickOutsideMenu.h"
#include "app/notch/FrameDriver.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/MoreActionsMenu.h"
#include "app/notchviews/Unspoken.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace pellans {

// Null elements and a repeat of the same kind and element are ignored, so a pair is listed,
// filtered and connected only once.
void MoreActionsAnchors::publish(Kind kind, QWidget* element) {
    if (!element)
        return;
    for (const Published& entry : published_) {
        if (entry.kind == kind && entry.element == element)
            return;
    }
    published_.append({kind, element});
    element->installEventFilter(this);
    // On destruction, every entry whose pointer reads null at that moment is dropped, whatever its
    // kind, and the change is announced.
    connect(element, &QObject::destroyed, this, [this] {
        published_.removeIf([](const Published& entry) { return !entry.element; });
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void MoreActionsAnchors::withdraw(Kind kind, QWidget* element) {
    // removeIf returns how many entries went, so withdrawing something never published emits
    // nothing.
    const qsizetype removed = published_.removeIf(
        [&](const Published& entry) { return entry.kind == kind && entry.element == element; });
    if (removed > 0)
        Q_EMIT changed();
}

// isHidden looks only at the widget's own hidden flag, so a widget under a hidden ancestor can
// still be returned.
QWidget* MoreActionsAnchors::anchor(Kind kind) const {
    for (const Published& entry : published_) {
        if (entry.kind == kind && entry.element && !entry.element->isHidden())
            return entry.element;
    }
    return nullptr;
}

// Any move, resize, show or hide of a published widget becomes changed, which the layer turns into
// a relayout. The base result is returned, so the widget still receives every event.
bool MoreActionsAnchors::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        Q_EMIT changed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

DoneAllGuard::DoneAllGuard(QWidget* parent)
    : QWidget(parent) {
    hideFromAccessibility("pellans::DoneAllGuard");
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

// Accepting ends propagation to the parents, so the click reaches neither the layer nor the
// content beneath it.
void DoneAllGuard::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void DoneAllGuard::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void DoneAllGuard::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

MoreActionsLayer::MoreActionsLayer(QWidget& content, MoreActionsAnchors& anchors,
                                   MenuActions& menus, ViewEnvironment& environment)
    : QWidget(&content)
    , content_(&content)
    , anchors_(&anchors)
    , menus_(&menus)
    , environment_(&environment) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Everything starts hidden; only relayout shows the layer, once the card has an open menu.
    hide();

    clickOutside_ = new ClickOutsideMenu(this);
    clickOutside_->dismissMenus = [this] { close(); };
    clickOutside_->hide();
    guard_ = new DoneAllGuard(this);
    guard_->hide();
    menu_ = new MoreActionsMenu(environment, this);
    menu_->choose = [this](const MoreActionsItem& item) { chooseItem(item); };
    menu_->close = [this] { close(); };
    menu_->confirm = [this] { confirmMenu(); };
    // The menu begins fully transparent, so its first appearance fades in from 0.
    menu_->setOpacity(0);
    menu_->hide();

    // Resizes and layout requests of the content reach eventFilter, which relays them to relayout.
    content.installEventFilter(this);
    connect(&anchors, &MoreActionsAnchors::changed, this, &MoreActionsLayer::relayout);
    connect(&environment, &ViewEnvironment::changed, this, &MoreActionsLayer::relayout);
    connect(&environment.frames(), &FrameDriver::frame, this, &MoreActionsLayer::frame);
}

void MoreActionsLayer::setCard(const std::optional<PellanCard>& card) {
    std::optional<HeadingActions> actions = card ? card->heading.actions : std::nullopt;
    const bool linearInbox = card && card->view.pellan.isLinearInbox();
    // An unchanged card costs no relayout.
    if (actions == actions_ && linearInbox == linearInbox_)
        return;
    actions_ = std::move(actions);
    linearInbox_ = linearInbox;
    relayout();
}

std::optional<HeadingMenu> MoreActionsLayer::openMenu() const {
    if (!actions_)
        return std::nullopt;
    std::optional<HeadingMenu> menu = actions_->menu();
    // A menu that exists but is not open counts as none.
    if (!menu || !menu->open)
        return std::nullopt;
    return menu;
}

void MoreActionsLayer::chooseItem(const MoreActionsItem& item) {
    if (menus_)
        menus_->perform(item.command);
}

void MoreActionsLayer::close() {
    if (menus_)
        menus_->dismissMenus();
}

void MoreActionsLayer::confirmMenu() {
    // Performs the confirm command of laidOut_, the view last laid out, not one read again from
    // actions_.
    if (menus_ && laidOut_)
        menus_->perform(laidOut_->confirm);
}

QRectF MoreActionsLayer::anchorRect(QWidget* element) const {
    const QRectF bounds = element->rect();
    // A descendant of the content is mapped into the content and then, through mapFromParent, into
    // the layer, because the layer is the content's child. Any other widget goes through global
    // coordinates. Example: a button at (10, 5) in the content, with the layer at the content's
    // origin, gives (10, 5).
    if (content_ && content_->isAncestorOf(element))
        return QRectF(mapFromParent(element->mapTo(content_, bounds.topLeft())), bounds.size());
    return QRectF(mapFromGlobal(element->mapToGlobal(bounds.topLeft())), bounds.size());
}

void MoreActionsLayer::relayout() {
    if (!content_ || !anchors_ || !environment_)
        return;
    const std::optional<HeadingMenu> open = openMenu();
    if (!open) {
        clickOutside_->hide();
        guard_->hide();
        // The layer stays up while the menu fades out; frame hides it once the fade settles.
        if (menuShown_) {
            // The menu fades out where it was; clicks already pass through to the card.
            menuShown_ = false;
            environment_->frames().animate(fade_, 0.0, Animation::easeInOut(fadeSeconds));
            fading_ = true;
        }
        // During the fade-out, clicks pass through the layer to the card.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        if (!fading_) {
            menu_->hide();
            hide();
        }
        return;
    }

    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The layer covers the whole content and sits on top, so the click-outside layer can catch
    // clicks anywhere in it.
    setGeometry(content_->rect());
    raise();
    show();
    clickOutside_->setGeometry(rect());
    clickOutside_->show();

    // While a Done run asks, the Done all button takes no click.
    const std::optional<DoneAll> doneAll = actions_ ? actions_->doneAll() : std::nullopt;
    QWidget* doneAllAnchor = anchors_->anchor(MoreActionsAnchors::Kind::doneAll);
    // The guard shows only while a Done run asks and its button is published and shown.
    if (doneAll && doneAll->asking && doneAllAnchor) {
        guard_->setGeometry(anchorRect(doneAllAnchor).toAlignedRect());
        guard_->show();
        guard_->raise();
    } else {
        guard_->hide();
    }

    QWidget* button = anchors_->anchor(MoreActionsAnchors::Kind::moreActions);
    if (!button) {
        menuShown_ = false;
        fading_ = false;
        // Without a button the menu drops at once, and fade_ jumps to 0 so a later button fades it
        // in from nothing.
        fade_.jumpTo(0);
        menu_->setOpacity(0);
        menu_->hide();
        return;
    }
    // True only when a shown menu switches to another view; only then may the size ease.
    const bool changed = menuShown_ && laidOut_ && laidOut_->view != open->view;
    menu_->setView(open->view);
    laidOut_ = open;
    button_ = anchorRect(button);
    const QLayout* stack = content_->layout();
    menu_->setWidthLimit(
        widthLimit(button_, width(), stack ? stack->contentsMargins() : QMargins(), linearInbox_));
    const QSize size = menu_->sizeHint();
    // A new target eases only for a changed view and without reduced motion; otherwise the size
    // jumps there.
    if (width_.target() != size.width() || height_.target() != size.height()) {
        if (changed && !environment_->accessibility().reduceMotion) {
            const Animation ease = Animation::easeInOut(fadeSeconds);
            environment_->frames().animate(width_, size.width(), ease);
            environment_->frames().animate(height_, size.height(), ease);
            sizing_ = true;
        } else {
            width_.jumpTo(size.width());
            height_.jumpTo(size.height());
        }
    }
    placeMenu();
    menu_->raise();
    if (!menuShown_) {
        menuShown_ = true;
        // It appears at its own size, fading in.
        width_.jumpTo(size.width());
        height_.jumpTo(size.height());
        sizing_ = false;
        placeMenu();
        menu_->setOpacity(fade_.value(environment_->now()));
        menu_->show();
        environment_->frames().animate(fade_, 1.0, Animation::easeInOut(fadeSeconds));
        fading_ = true;
        menu_->placeFocus();
    }
}

int MoreActionsLayer::widthLimit(const QRectF& button, qreal width, const QMargins& padding,
                                 bool opensRightwards) {
    // Example: content width 300, right padding 12, button left 20 gives 268 rightwards. A button
    // whose edge lies past the padding gives a negative room, which is clamped to 0.
    const qreal room =
        opensRightwards ? width - padding.right() - button.left() : button.right() - padding.left();
    return std::max(int(std::floor(room)), 0);
}

void MoreActionsLayer::placeMenu() {
    if (!environment_)
        return;
    const double now = environment_->now();
    // Example: a button right edge of 280 and a width of 200 put the left edge at 80; the top is
    // the button's bottom plus gap (4).
    const QSize size(int(std::round(width_.value(now))), int(std::round(height_.value(now))));
    // The Linear inbox's button sits at the heading's start, the others' at its end.
    const qreal left = linearInbox_ ? button_.left() : button_.right() - size.width();
    menu_->setGeometry(
        QRect(QPoint(int(std::round(left)), int(std::round(button_.bottom() + gap))), size));
}

void MoreActionsLayer::frame() {
    if (!environment_)
        return;
    const double now = environment_->now();
    if (sizing_) {
        // Sizing stops only when both width and height have settled.
        sizing_ = !(width_.isSettled(now) && height_.isSettled(now));
        placeMenu();
    }
    if (!fading_)
        return;
    menu_->setOpacity(fade_.value(now));
    if (!fade_.isSettled(now))
        return;
    fading_ = false;
    // After a fade-out the menu hides. The layer hides only if no menu has opened since, because
    // relayout may already have shown a new one.
    if (!menuShown_) {
        menu_->hide();
        if (!openMenu())
            hide();
    }
}

bool MoreActionsLayer::eventFilter(QObject* watched, QEvent* event) {
    // A hidden layer ignores content changes; relayout shows it again when a menu opens.
    if (watched == content_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && !isHidden())
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace pellans
