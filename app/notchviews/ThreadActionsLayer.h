#pragma once

#include "app/notchviews/MenuSurface.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ThreadActionsAnchor.h"
#include "core/presentation/NotificationIcon.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractScrollArea;

namespace pellans {

class ClickOutsideMenu;
class MenuActions;
class ViewEnvironment;

// The one entry of a thread's actions menu: the action's glyph and its short name in the
// `caption` role (wrapped when the menu is narrower than the name), padded 6 and 4, on a
// rounded fill of white at 12 % while hovered; spoken as the offer's label.
class ThreadActionsEntry final : public QAbstractButton {
    Q_OBJECT

public:
    ThreadActionsEntry(ViewEnvironment& environment, QWidget* parent = nullptr);

    const ThreadActionOffer& offer() const { return offer_; }
    void setOffer(const ThreadActionOffer& offer);
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The name broken into lines for an entry `width` wide.
    TextLines nameLines(int width) const;

    QPointer<ViewEnvironment> environment_;
    ThreadActionOffer offer_;
    bool hovered_ = false;
};

// The menu a thread row's More actions button opens: its one entry on the menu surface.
class ThreadActionsMenu final : public MenuSurface {
    Q_OBJECT

public:
    explicit ThreadActionsMenu(ViewEnvironment& environment, QWidget* parent = nullptr);

    ThreadActionsEntry* entry() const { return entry_; }

    // Moves accessibility focus to the entry, as the menu opens.
    void placeFocus();
    // Accessibility focus was placed on the entry since the menu was last shown.
    bool focused() const { return focused_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    ThreadActionsEntry* entry_ = nullptr;
    bool focused_ = false;
};

// Lays the open thread actions menu over a card's scroll viewport: a child of the scroll
// area over its viewport, shown only while the model's open row has an anchor on this card.
// It then covers the viewport with the click-outside layer (a click anywhere else closes the
// menus) and places the menu beside the row's More actions button: 4 below it when the menu
// fits above the area's bottom less 4, else ending 4 above it; its right edge on the button's
// right edge but never closer than 4 to the area's right edge, its top never above 4; it is at
// most as wide as the room from there to the content's left padding. The menu is measured
// before it is placed. When the published rows change and the open row is no
// longer among them, the open row is forgotten.
class ThreadActionsLayer final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal gap = 4;

    ThreadActionsLayer(QAbstractScrollArea& area, ThreadActionsAnchor& anchors, MenuActions& menus,
                       ViewEnvironment& environment);

    ClickOutsideMenu* clickOutside() const { return clickOutside_; }
    ThreadActionsMenu* menu() const { return menu_; }
    // The open menu's row while the menu shows.
    std::optional<QString> shownRow() const { return shownRow_; }

    // Follows the model, the anchors and the viewport again.
    void relayout();

    // Where the menu goes for a button at `button` in an area of `area`, for a menu of `size`.
    static QRectF placement(const QRectF& button, const QSizeF& size, const QSizeF& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void anchorsChanged();
    void choose();

    QPointer<QAbstractScrollArea> area_;
    QPointer<ThreadActionsAnchor> anchors_;
    QPointer<MenuActions> menus_;
    ClickOutsideMenu* clickOutside_ = nullptr;
    ThreadActionsMenu* menu_ = nullptr;
    QStringList ids_;
    std::optional<QString> shownRow_;
};

} // namespace pellans
