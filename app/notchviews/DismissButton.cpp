/*
 * Paints a square dismiss button whose side is the row metrics' avatar size for the environment's
 * type scale. It tracks hover through enter and leave events so the painter can draw the hovered
 * fill. The help text is used as both the tooltip and the accessible name, and environment changes
 * relayout and repaint it.
 */
#include "app/notchviews/DismissButton.h"

#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPainter>

#include <cmath>

namespace pellans {

DismissButton::DismissButton(ViewEnvironment& environment, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(&environment) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setHelp(help);
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void DismissButton::setHelp(const QString& help) {
    setToolTip(help);
    setAccessibleName(help);
}

QSize DismissButton::sizeHint() const {
    // Without an environment it falls back to 18 pixels; ceil keeps a fractional avatar size from
    // clipping the square.
    const int side =
        environment_ ? int(std::ceil(RowMetrics::of(environment_->typeScale()).avatar)) : 18;
    return {side, side};
}

void DismissButton::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    const qreal side = RowMetrics::of(environment_->typeScale()).avatar;
    // The square is centred in the widget, so a layout that makes the button larger still leaves
    // the drawing at its metric size.
    const QRectF square(QRectF(rect()).center().x() - side / 2,
                        QRectF(rect()).center().y() - side / 2, side, side);
    paintDismissButton(painter, square, hovered_, 1, *environment_);
}

void DismissButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DismissButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pellans
