#pragma once

#include "app/notch/Animation.h"
#include "core/presentation/NotchView.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pellans {

class ClickOutsideMenu;
class MenuActions;
class MoreActionsMenu;
class ViewEnvironment;

// Where a card's heading has its More actions button and its Done all button. Headings
// publish the widgets; when several publish one kind, the first one still published and
// shown wins (a later one only fills an empty place). Moving, resizing, showing or hiding a
// published widget counts as a change.
class MoreActionsAnchors : public QObject {
    Q_OBJECT

public:
    enum class Kind {
        // The heading's More actions button.
        moreActions,
        // The heading's "Done all" button.
        doneAll,
    };

    using QObject::QObject;

    void publish(Kind kind, QWidget* element);
    void withdraw(Kind kind, QWidget* element);
    // The first published element of the kind that is not hidden; none without one.
    QWidget* anchor(Kind kind) const;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Published {
        Kind kind;
        QPointer<QWidget> element;
    };
    QList<Published> published_;
};

// A transparent block over the Done all button while a Done run asks and a menu is open: it
// takes every click on the button and does nothing with it. Hidden from assistive
// technologies.
class DoneAllGuard final : public QWidget {
    Q_OBJECT

public:
    explicit DoneAllGuard(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Lays a Pellan card's open more-actions menu over the card's scrolling content (a child of
// the content, covering it, so it scrolls along): the click-outside layer over the whole
// content, the Done-all guard, and the menu 4 under the heading's More actions button, its
// left edge on the button's left edge for the Linear inbox and its right edge on the button's
// right edge for every other Pellan. The menu stays inside the content: it is at most as wide
// as the room from that edge to the content's far edge, less the content's padding, and its
// texts wrap there. The menu fades in and out over 0.16 s, ease in and out, and when what it
// shows changes its size eases to the new one over the same time (at once when the user asks
// for reduced motion); the layers under it come and go at once. Nothing shows while the card
// has no open menu; the menu and the guard wait for their anchors.
class MoreActionsLayer final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal gap = 4;
    static constexpr double fadeSeconds = 0.16;

    MoreActionsLayer(QWidget& content, MoreActionsAnchors& anchors, MenuActions& menus,
                     ViewEnvironment& environment);

    // The cell's Pellan card, or none for a cell that is no Pellan card.
    void setCard(const std::optional<PellanCard>& card);

    // The card heading's menu while it is open.
    std::optional<HeadingMenu> openMenu() const;

    ClickOutsideMenu* clickOutside() const { return clickOutside_; }
    DoneAllGuard* doneAllGuard() const { return guard_; }
    MoreActionsMenu* menu() const { return menu_; }

    // What the layer hands to the menu: perform an entry's command; close the menus; perform
    // the confirmation command of the menu as last laid out.
    void chooseItem(const MoreActionsItem& item);
    void close();
    void confirmMenu();

    // Follows the card, the anchors and the content again.
    void relayout();

    // The widest a menu hanging from `button` may be in a content of `width` with these
    // paddings: from the button's left edge to the right padding for a menu that opens
    // rightwards, else from the left padding to the button's right edge.
    static int widthLimit(const QRectF& button, qreal width, const QMargins& padding,
                          bool opensRightwards);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frame();
    QRectF anchorRect(QWidget* element) const;
    // Puts the menu at its anchor with its size of the moment.
    void placeMenu();

    QPointer<QWidget> content_;
    QPointer<MoreActionsAnchors> anchors_;
    QPointer<MenuActions> menus_;
    QPointer<ViewEnvironment> environment_;
    std::optional<HeadingActions> actions_;
    bool linearInbox_ = false;
    std::optional<HeadingMenu> laidOut_;

    ClickOutsideMenu* clickOutside_ = nullptr;
    DoneAllGuard* guard_ = nullptr;
    MoreActionsMenu* menu_ = nullptr;
    AnimatedValue fade_;
    bool fading_ = false;
    bool menuShown_ = false;
    // The menu's size on its way to the size of what it shows, and the button it hangs from.
    AnimatedValue width_;
    AnimatedValue height_;
    bool sizing_ = false;
    QRectF button_;
};

} // namespace pellans
