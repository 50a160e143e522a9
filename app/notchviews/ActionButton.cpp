/*
 * Turns thread actions into glyphs and hover colours, and draws the square action button from
 * them. `paintActionButton` is the single painter. `ActionButton` wraps it in a widget that holds
 * the glyph, hover style, hovered and on state, and repaints on each change. It reads its size and
 * colours from the view environment when it sizes and paints, so environment changes show up
 * without resetting it.
 */
#include "app/notchviews/ActionButton.h"

#include "app/notch/MarkPainting.h"
#include "app/notch/NotchColours.h"
#include "app/notch/Symbols.h"
#include "app/notchviews/ViewColours.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

using Role = TypeScale::Role;
using Level = ViewEnvironment::Level;

ActionGlyph ActionGlyph::of(ThreadAction action) {
    switch (action) {
    case ThreadAction::done:
        return {u"checkmark"_s, 1};
    case ThreadAction::unsubscribe:
        return {u"bell.slash"_s, 1};
    case ThreadAction::markRead:
        return {u"envelope.open"_s, 0.9};
    }
    // A value outside the three actions gives an empty symbol at factor 1.
    return {};
}

qreal ActionGlyph::side(const TypeScale& scale) const {
    // The factor shrinks or grows the caption symbol's side, so mark read's glyph is 90 % of the
    // others.
    return symbolSide(scale, Role::caption) * factor;
}

void ActionGlyph::paint(QPainter& painter, const QRectF& rect, const QColor& colour,
                        const TypeScale& scale) const {
    paintSymbol(painter, rect, symbol, colour, scale, Role::caption, factor);
}

ActionGlyph moreActionsGlyph() {
    return ActionGlyph::symbolGlyph(u"ellipsis"_s);
}

ActionGlyph closeGlyph() {
    return ActionGlyph::symbolGlyph(u"xmark"_s);
}

// Resolved when painting, so a style without its own colour follows later changes to the
// environment's primary style.
QColor HoverStyle::resolve(const ViewEnvironment& environment) const {
    return colour.value_or(environment.style(Level::primary));
}

HoverStyle actionHoverStyle(ThreadAction action) {
    // Done gets the success colour; every other action uses the host's primary style.
    return action == ThreadAction::done ? HoverStyle::of(successColor()) : HoverStyle::primary();
}

qreal actionButtonSide(const TypeScale& scale) {
    return scale.scaled(22);
}

void paintActionButton(QPainter& painter, const QRectF& square, const ActionGlyph& glyph,
                       const HoverStyle& hoverStyle, bool hovered, bool on,
                       const ViewEnvironment& environment) {
    // An on button is drawn exactly like a hovered one.
    const bool lit = hovered || on;
    if (lit) {
        // Saving and restoring keeps the antialiasing, pen and brush changes away from the glyph
        // and from the caller's painter.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(environment.foreground(), 0.12));
        painter.drawRoundedRect(square, actionButtonRadius, actionButtonRadius);
        painter.restore();
    }
    // The glyph is drawn in both states; only its colour changes, from the secondary style to the
    // hover style.
    glyph.paint(painter, square,
                lit ? hoverStyle.resolve(environment) : environment.style(Level::secondary),
                environment.typeScale());
}

ActionButton::ActionButton(ViewEnvironment& environment, const QString& name, const QString& label,
                           ActionGlyph glyph, HoverStyle hoverStyle, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(&environment)
    , glyph_(std::move(glyph))
    , hoverStyle_(std::move(hoverStyle)) {
    // The button paints its own face, so no background is drawn under it. Its fixed size comes
    // from sizeHint, and it never takes focus.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setName(name);
    setLabel(label);
    // The size hint follows the type scale, so a change needs updateGeometry as well as a repaint.
    // The button as context ends the connection when the button goes.
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void ActionButton::setName(const QString& name) {
    setToolTip(name);
}

void ActionButton::setLabel(const QString& label) {
    setAccessibleName(label);
}

void ActionButton::setGlyph(ActionGlyph glyph) {
    glyph_ = std::move(glyph);
    update();
}

void ActionButton::setHoverStyle(HoverStyle hoverStyle) {
    hoverStyle_ = std::move(hoverStyle);
    update();
}

void ActionButton::setOn(bool on) {
    // Setting the same state again causes no repaint.
    if (on == on_)
        return;
    on_ = on;
    update();
}

QSize ActionButton::sizeHint() const {
    // Rounded up so the whole square fits; 22 once the environment is gone.
    const int side =
        environment_ ? int(std::ceil(actionButtonSide(environment_->typeScale()))) : 22;
    return {side, side};
}

void ActionButton::paintEvent(QPaintEvent*) {
    // With the environment gone, nothing is drawn.
    if (!environment_)
        return;
    QPainter painter(this);
    const qreal side = actionButtonSide(environment_->typeScale());
    // The square keeps its scaled side even when the widget is laid out larger.
    paintActionButton(painter, centredSquare(rect(), side), glyph_, hoverStyle_, hovered_, on_,
                      *environment_);
}

void ActionButton::enterEvent(QEnterEvent* event) {
    // The hover state is set before the base class handles the event.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pellans
