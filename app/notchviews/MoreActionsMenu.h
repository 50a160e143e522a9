#pragma once

#include "app/notch/Animation.h"
#include "app/notch/LinearGlyph.h"
#include "app/notch/TypeScale.h"
#include "app/notchviews/MenuSurface.h"
#include "core/presentation/MoreActionsView.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <limits>
#include <optional>
#include <variant>

namespace pellans {

class Spinner;
class ViewEnvironment;

// The glyph of a menu entry or of the confirmation button: a named symbol in the `caption`
// role, semibold, or one of the Linear inbox glyphs at its own size.
struct MenuGlyph {
    std::variant<QString, LinearGlyph> value;

    static MenuGlyph symbol(QString name) { return {std::move(name)}; }
    static MenuGlyph linear(LinearGlyph glyph) { return {glyph}; }
    // bell.slash, or the Linear tray marked read or deleted.
    static MenuGlyph of(MoreActionsItem::Glyph glyph);
    // checkmark for done, bell.slash for unsubscribe, the Linear tray deleted for a deletion.
    static MenuGlyph of(const MoreActionsView::ConfirmedAction& action);

    qreal side(const TypeScale& scale) const;
    void paint(QPainter& painter, const QRectF& square, const QColor& colour,
               const TypeScale& scale) const;

    friend bool operator==(const MenuGlyph&, const MenuGlyph&) = default;
};

// The confirmation button's fill: green for done, red for unsubscribe and every deletion.
QColor confirmColour(const MoreActionsView::ConfirmedAction& action);

// A glyph and a title side by side, 6 apart, centred on one line; the title in the `body`
// role with `weight` (the role's own when none).
struct MenuLabel {
    QString title;
    std::optional<QFont::Weight> weight;
    MenuGlyph glyph;

    // The label's size when it may be at most `maxWidth` wide: the title wraps to what the
    // glyph leaves, and the glyph stays centred beside its lines.
    QSizeF size(const ViewEnvironment& environment,
                qreal maxWidth = std::numeric_limits<qreal>::infinity()) const;
    // Draws the label, at most `maxWidth` wide, with its box's top left corner at `origin`.
    void paint(QPainter& painter, QPointF origin, qreal maxWidth, const QColor& colour,
               const ViewEnvironment& environment) const;
};

// An entry of the menu: its label in red for a danger entry, else in the primary style,
// padded 6 and 4, as wide as the menu; a rounded fill while hovered (red at 16 % for a
// danger entry, white at 12 % otherwise).
class MenuItemButton final : public QAbstractButton {
    Q_OBJECT

public:
    MenuItemButton(ViewEnvironment& environment, MoreActionsItem item, QWidget* parent = nullptr);

    const MoreActionsItem& item() const { return item_; }
    bool isHovered() const { return hovered_; }
    // The fill under the label now (transparent when none).
    QColor fill() const;

    // One line as wide as the label wants; narrower, the title wraps and the entry grows.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPointer<ViewEnvironment> environment_;
    MoreActionsItem item_;
    bool hovered_ = false;
};

// The confirmation button: a semibold white label centred on the action's colour, at 85 %
// and at 100 % while hovered, padded 8 and 5, as wide as the menu.
class ConfirmButton final : public QAbstractButton {
    Q_OBJECT

public:
    ConfirmButton(ViewEnvironment& environment, MoreActionsView::ConfirmedAction action,
                  QString title, QWidget* parent = nullptr);

    const MoreActionsView::ConfirmedAction& action() const { return action_; }
    bool isHovered() const { return hovered_; }
    QColor fill() const;

    // One line as wide as the label wants; narrower, the title wraps and the entry grows.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPointer<ViewEnvironment> environment_;
    MoreActionsView::ConfirmedAction action_;
    bool hovered_ = false;
};

// A text in the `caption` role and the secondary style, with margins, on one line or wrapped
// to the width it is given; the counting line's text (with digits of equal width) and the
// question (read as a heading).
class MenuText final : public QWidget {
    Q_OBJECT

public:
    MenuText(ViewEnvironment& environment, QString text, bool heading, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool isHeading() const { return heading_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;

    QPointer<ViewEnvironment> environment_;
    QString text_;
    bool heading_ = false;
};

// The thin line above a divided entry: white at 10 %, 1 high, with 2 of room above and below.
class MenuDivider final : public QWidget {
    Q_OBJECT

public:
    explicit MenuDivider(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The menu under a heading's More actions button, showing one of three groups from the
// presentation model: the entries to choose from, a counting line with a spinner while a
// bulk run counts or finds, or a question with one confirmation button. It keeps nothing
// but hover and where accessibility focus went; every choice goes out through `choose`,
// `confirm` and `close`. A new group fades in over 0.16 s while the old one fades out where
// it was (at once when the user asks for reduced motion); the old group takes no clicks
// meanwhile. Within its width limit the texts wrap.
class MoreActionsMenu final : public MenuSurface {
    Q_OBJECT

public:
    explicit MoreActionsMenu(ViewEnvironment& environment, QWidget* parent = nullptr);

    // Shows a view; a change of group fades the new group in and places accessibility focus.
    void setView(const MoreActionsView& view);
    const std::optional<MoreActionsView>& view() const { return view_; }

    std::function<void(const MoreActionsItem&)> choose;
    std::function<void()> confirm;

    // Moves accessibility focus into the menu: to the question while asking, else to the
    // menu itself.
    void placeFocus();
    // Where accessibility focus was last placed; none before the first placing.
    std::optional<MoreActionsView::Focus> focused() const { return focused_; }

    // The shown group's parts (a group on its way out is not among them).
    QList<MenuItemButton*> entries() const;
    ConfirmButton* confirmButton() const;
    MenuText* question() const;
    MenuText* countingText() const;
    Spinner* spinner() const;

    // The group that shows the view, and the groups still fading out.
    FadingGroup* group() const { return group_; }
    QList<FadingGroup*> leavingGroups() const;

    // "More actions", the counting text without its ellipses, or the question.
    QString accessibleMenuName() const override;

protected:
    QSize contentSize(int maxWidth) const override;
    void layoutContent() override;

private:
    struct Leaving {
        QPointer<FadingGroup> group;
        AnimatedValue fade;
    };

    FadingGroup* build(const MoreActionsView& view);
    // Replaces the shown group by one for `view`; the old one fades out when `fade` is set
    // and motion is not reduced, else it goes at once.
    void replaceGroup(const MoreActionsView& view, bool fade);
    void dropLeaving();
    void frame();

    QPointer<ViewEnvironment> environment_;
    std::optional<MoreActionsView> view_;
    std::optional<MoreActionsView::Focus> focused_;
    QPointer<FadingGroup> group_;
    AnimatedValue groupFade_{1};
    QList<Leaving> leaving_;
    bool fading_ = false;
};

} // namespace pellans
