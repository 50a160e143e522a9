/*
 * Supplies the Notch's fixed orange and yellow, the desktop palette's highlight as its accent, and
 * scaling of a colour's existing alpha by a factor.
 */
#include "app/notch/NotchColours.h"

#include <QGuiApplication>
#include <QPalette>

namespace pellans {

QColor systemOrange() {
    return {255, 159, 10};
}

QColor systemYellow() {
    return {255, 214, 10};
}

QColor accentColour() {
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QColor withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

} // namespace pellans
