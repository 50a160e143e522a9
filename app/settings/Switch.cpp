/*
 * Draws and drives an on/off switch whose checked state changes only through setOn(). A click
 * becomes a switchRequested signal asking for the opposite of the current state, and
 * nextCheckState is left empty so that QAbstractButton never toggles the switch itself. Both the
 * size and the painting read the environment's control size, falling back to regular when the
 * environment is null. A change in the environment triggers a new layout and a repaint.
 */
#include "app/settings/Switch.h"

#include <QPainter>
#include <QSignalBlocker>

namespace pellans {

namespace {

// Track sizes by control size: a little wider than twice the knob.
QSize trackSize(ControlSize size) {
    // Large gives a 42×24 track, and every other control size gives 34×20.
    return size == ControlSize::large ? QSize(42, 24) : QSize(34, 20);
}

} // namespace

Switch::Switch(SettingsEnvironment* environment, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(environment) {
    // Checkable so that isChecked() can hold the stored position; the empty nextCheckState keeps a
    // click from flipping it.
    setCheckable(true);
    // Tab focus only: a mouse press does not take focus, so the focus ring appears only through
    // keyboard use.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // When clicked fires, isOn() still holds the old value, because nextCheckState does nothing,
    // so the request is for the other position.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT switchRequested(!isOn()); });
    if (environment) {
        // The control size may have changed, and with it sizeHint, so the layout is asked to
        // recompute before the repaint.
        connect(environment, &SettingsEnvironment::changed, this, [this] {
            updateGeometry();
            update();
        });
    }
}

void Switch::setOn(bool on) {
    // The toggled signal that setChecked emits reaches no listener, so showing a stored value is
    // never taken for a user request.
    const QSignalBlocker blocker(this);
    setChecked(on);
}

void Switch::nextCheckState() {
    // Left to the owner, which shows what it stored.
}

// The whole widget counts as a hit, including the margin that sizeHint adds around the track.
bool Switch::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

QSize Switch::sizeHint() const {
    // For example, the regular size gives 34×20 plus 4×4, a fixed 38×24, which leaves a 2-pixel
    // margin on each side of the centred track.
    return trackSize(environment_ ? environment_->controlSize() : ControlSize::regular) +
           QSize(4, 4);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize track =
        trackSize(environment_ ? environment_->controlSize() : ControlSize::regular);
    QRectF area(QPointF(0, 0), QSizeF(track));
    // Centres the track in the widget, so a larger widget still draws a track of its own size.
    area.moveCenter(QRectF(rect()).center());
    if (!isEnabled())
        painter.setOpacity(0.45);

    const qreal radius = area.height() / 2;
    QColor off = palette().color(QPalette::WindowText);
    // The off track is the text colour made faint, a little stronger while pressed.
    off.setAlphaF(off.alphaF() * (isDown() ? 0.26f : 0.18f));
    QColor on = palette().color(QPalette::Highlight);
    if (isDown())
        on = on.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isOn() ? on : off);
    painter.drawRoundedRect(area, radius, radius);

    // The knob, with a faint rim so that it shows on a light track too.
    const qreal inset = 2;
    // With a 20-pixel track the knob is 16 across, with a 2-pixel inset all round; it sits at the
    // right end when on and at the left when off.
    const qreal knob = area.height() - 2 * inset;
    const qreal x = isOn() ? area.right() - inset - knob : area.left() + inset;
    const QRectF knobRect(x, area.top() + inset, knob, knob);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);

    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
}

} // namespace pellans
