/*
 * Draws a one-pixel line across its full width or height, coloured from the palette's text colour
 * at 12 % of that colour's opacity.
 */
#include "app/settings/Divider.h"

#include <QPainter>

namespace pellans {

Divider::Divider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , orientation_(orientation) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor colour = palette().color(QPalette::WindowText);
    // Multiplying keeps any alpha the palette already has; an opaque text colour becomes alpha
    // 0.12.
    colour.setAlphaF(colour.alphaF() * 0.12f);
    painter.fillRect(rect(), colour);
}

} // namespace pellans
