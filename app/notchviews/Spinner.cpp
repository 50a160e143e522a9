/*
 * Draws a spinner: a ring of spokes whose brightest spoke steps round by one on each timer tick.
 * The timer runs only from showEvent to hideEvent; each tick advances phase_ modulo the spoke
 * count and asks for a repaint. paintEvent centres a square, its side taken from the caption
 * role's symbol size, in the widget and draws one frame into it through the static paint. The
 * widget ignores the mouse, takes no focus and is hidden from accessibility.
 */
#include "app/notchviews/Spinner.h"

#include "app/notch/NotchColours.h"
#include "app/notch/Symbols.h"
#include "app/notchviews/MenuSurface.h"
#include "app/notchviews/Unspoken.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellans {

Spinner::Spinner(ViewEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment) {
    hideFromAccessibility("pellans::Spinner");
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &Spinner::step);
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
}

qreal Spinner::side(const TypeScale& scale) {
    return symbolSide(scale, TypeScale::Role::caption);
}

void Spinner::paint(QPainter& painter, const QRectF& rect, int phase, const QColor& colour) {
    const QPointF centre = rect.center();
    const qreal outer = std::min(rect.width(), rect.height()) / 2;
    // Spokes run from 45% of the radius out to the rim, less half the pen width so that the round
    // caps stay inside; the pen is 22% of the radius wide, and at least 1.
    const qreal inner = outer * 0.45;
    QPen pen(colour, std::max(1.0, outer * 0.22), Qt::SolidLine, Qt::RoundCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < spokes; ++i) {
        // The spokes behind the brightest fade out one by one.
        const int age = ((phase - i) % spokes + spokes) % spokes;
        pen.setColor(withOpacity(colour, 1 - age * 0.11));
        painter.setPen(pen);
        // The angle starts at minus pi/2, the top in Qt's downward y axis, and grows clockwise.
        const qreal angle = i * 2 * std::numbers::pi / spokes - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * inner,
                         centre + direction * (outer - pen.widthF() / 2));
    }
    painter.restore();
}

void Spinner::step() {
    phase_ = (phase_ + 1) % spokes;
    update();
}

QSize Spinner::sizeHint() const {
    // Without an environment the hint is 12 by 12.
    const int s = environment_ ? int(std::ceil(side(environment_->typeScale()))) : 12;
    return {s, s};
}

void Spinner::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setOpacity(menuOpacity(this));
    const qreal s = side(environment_->typeScale());
    const QRectF area = rect();
    paint(painter, QRectF(area.center().x() - s / 2, area.center().y() - s / 2, s, s), phase_,
          environment_->style(ViewEnvironment::Level::secondary));
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace pellans
