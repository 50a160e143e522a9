#pragma once

#include "app/notch/TypeScale.h"
#include "core/presentation/NotificationIcon.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace pellans {

class ViewEnvironment;

// A symbol drawn in the `caption` role, semibold, scaled about its centre by `factor`: the
// glyph of a thread action, of the headings' more-actions button ("ellipsis") and of a close
// button ("xmark").
struct ActionGlyph {
    QString symbol;
    qreal factor = 1;

    // "checkmark" for done, "bell.slash" for unsubscribe, "envelope.open" at 90 % for mark read.
    static ActionGlyph of(ThreadAction action);
    static ActionGlyph symbolGlyph(QString symbol) { return {std::move(symbol), 1}; }

    // The glyph's side at a type scale, its factor included.
    qreal side(const TypeScale& scale) const;
    void paint(QPainter& painter, const QRectF& rect, const QColor& colour,
               const TypeScale& scale) const;

    friend bool operator==(const ActionGlyph&, const ActionGlyph&) = default;
};

// The more-actions button's glyph and the close button's glyph.
ActionGlyph moreActionsGlyph();
ActionGlyph closeGlyph();

// The foreground of a hovered (or on) action button: a colour of its own, or the primary
// style of the host.
struct HoverStyle {
    std::optional<QColor> colour;

    static HoverStyle primary() { return {}; }
    static HoverStyle of(const QColor& colour) { return {colour}; }
    QColor resolve(const ViewEnvironment& environment) const;

    friend bool operator==(const HoverStyle&, const HoverStyle&) = default;
};

// Green "#3fb950" for done, the primary style for unsubscribe and mark read.
HoverStyle actionHoverStyle(ThreadAction action);

// The side of an action button's square: 22 at 100 %.
qreal actionButtonSide(const TypeScale& scale);
inline constexpr qreal actionButtonRadius = 5;

// An action button's face in its square: a rounded fill of white at 12 % and the hover
// style's foreground while hovered or on, else no fill and the secondary style. The one
// drawing of the square glyph buttons, painted rows and widgets alike.
void paintActionButton(QPainter& painter, const QRectF& square, const ActionGlyph& glyph,
                       const HoverStyle& hoverStyle, bool hovered, bool on,
                       const ViewEnvironment& environment);

// The square glyph button as a widget, for the headings: `name` is its tooltip, `label` what
// it says to assistive technologies; `clicked` performs it. An "on" button (something it
// opened is open) looks hovered.
class ActionButton : public QAbstractButton {
    Q_OBJECT

public:
    ActionButton(ViewEnvironment& environment, const QString& name, const QString& label,
                 ActionGlyph glyph, HoverStyle hoverStyle, QWidget* parent = nullptr);

    void setName(const QString& name);
    void setLabel(const QString& label);
    void setGlyph(ActionGlyph glyph);
    void setHoverStyle(HoverStyle hoverStyle);
    void setOn(bool on);

    QString name() const { return toolTip(); }
    QString label() const { return accessibleName(); }
    const ActionGlyph& glyph() const { return glyph_; }
    bool isOn() const { return on_; }
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPointer<ViewEnvironment> environment_;
    ActionGlyph glyph_;
    HoverStyle hoverStyle_;
    bool on_ = false;
    bool hovered_ = false;
};

} // namespace pellans
