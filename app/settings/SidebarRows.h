#pragma once

#include "app/notch/Animation.h"
#include "app/notch/TypeScale.h"
#include "app/settings/SettingsEnvironment.h"
#include "core/model/Pellan.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <variant>

namespace pellans {

class FrameDriver;

// One row of the Settings sidebar: an icon in a column of its own, a title on one line and
// an optional trailing text, on a rounded fill that shows selection and hover. The whole
// rectangle answers clicks.
class SidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    // A symbol of the icon table by name, a source's mark, or no icon.
    using Icon = std::variant<std::monostate, QString, SourceName>;
    // What the fill shows: selection (0.1) and hover (0.045), hover only, or nothing (the
    // Accounts row fills behind its two buttons itself).
    enum class Fill { selectable, hoverOnly, none };

    SidebarRow(const QString& title, Icon icon, Fill fill, SettingsEnvironment* environment,
               QWidget* parent = nullptr);

    QString title() const { return text(); }
    const Icon& icon() const { return icon_; }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovering() const { return hovering_; }

    // Indented rows (GitHub and Linear under Accounts) start the scaled 15 further in.
    void setIndented(bool indented);
    int indent() const;

    QString trailing() const { return trailing_; }
    void setTrailing(const QString& trailing);

    // Red while hovered and secondary otherwise, instead of primary (the quit row).
    void setWarnsOnHover(bool warns);

    // What assistive technology reads as the row's value ("0 connected").
    QString accessibleValue() const { return accessibleValue_; }
    void setAccessibleValue(const QString& value) { accessibleValue_ = value; }

    // The opacity of the foreground colour that fills the row now.
    qreal fillOpacity() const;
    // The colour of the title and icon now.
    QColor foreground() const;
    // Above and below the label: the scaled 5.
    int verticalPadding() const;
    // The width of the icon column: the scaled 16.
    int iconColumnWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TypeScale scale() const;
    void restyle();

    QPointer<SettingsEnvironment> environment_;
    Icon icon_;
    Fill fill_;
    QString trailing_;
    QString accessibleValue_;
    bool selected_ = false;
    bool hovering_ = false;
    bool indented_ = false;
    bool warnsOnHover_ = false;
};

// The chevron beside Accounts that shows or hides the GitHub and Linear rows. It points down
// while they show and right while they are hidden, turning on a spring between the two.
class DisclosureButton : public QAbstractButton {
    Q_OBJECT

public:
    DisclosureButton(SettingsEnvironment* environment, FrameDriver* frames,
                     QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    // Points the chevron for `expanded`, turning it on the sidebar's spring or at once.
    void setExpanded(bool expanded, bool animated);

    // The chevron's turn now, in degrees: 0 pointing down, -90 pointing right.
    qreal angle() const;
    // The turn it is heading for.
    qreal targetAngle() const { return angle_.target(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TypeScale scale() const;
    void updateAccessibleName();

    QPointer<SettingsEnvironment> environment_;
    QPointer<FrameDriver> frames_;
    AnimatedValue angle_;
    bool expanded_ = true;
};

// The Accounts row: the Accounts button with its count, and the disclosure chevron, on one
// fill that shows the Accounts page's selection and the pointer over either.
class AccountsRow : public QWidget {
    Q_OBJECT

public:
    AccountsRow(SettingsEnvironment* environment, FrameDriver* frames, QWidget* parent = nullptr);

    SidebarRow* button() const { return button_; }
    DisclosureButton* disclosure() const { return disclosure_; }

    void setCount(int count);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }
    qreal fillOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SidebarRow* button_;
    DisclosureButton* disclosure_;
    bool selected_ = false;
    bool hovering_ = false;
};

// The application's icon in a square: the "AppIcon" resource, else the application's own
// icon. Hidden from assistive technology; the name beside it says it all.
class AppIconView : public QWidget {
    Q_OBJECT

public:
    explicit AppIconView(QWidget* parent = nullptr);

    void setSide(int side);
    int side() const { return side_; }
    const QIcon& icon() const { return icon_; }

    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
    int side_ = 22;
};

} // namespace pellans
