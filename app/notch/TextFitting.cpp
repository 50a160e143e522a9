/*
 * Shrinks a pixel-sized font one pixel at a time until the text fits.
 */
#include "app/notch/TextFitting.h"

#include <QFontMetricsF>

#include <cmath>

namespace pellans {

QFont shrunkToFit(QFont font, const QString& text, qreal width, qreal minimumFactor) {
    const int size = font.pixelSize();
    if (size <= 0 || text.isEmpty())
        return font;
    // E.g. 13 px at 0.8: ceil(10.4) = 11, so 13, 12 and 11 are tried, and 11 is kept if none fits.
    const int smallest = std::max(1, int(std::ceil(size * minimumFactor)));
    for (int pixels = size; pixels >= smallest; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            return font;
    }
    font.setPixelSize(smallest);
    return font;
}

} // namespace pellans
