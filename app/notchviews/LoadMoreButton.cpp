/*
 * Sizes and paints the row-style load-more button from the view environment's fonts and type
 * scale; every method returns empty or zero while the environment is gone. The widget is wider
 * than the text column by the highlight's reach on each side. paintEvent shifts the painter by
 * that reach, so the highlight and text are drawn in the column's coordinates.
 */
#include "app/notchviews/LoadMoreButton.h"

#include "app/notch/NotchColours.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPainter>

#include <cmath>

namespace pellans {

qreal LoadMoreButton::reach() const {
    return environment() ? RowMetrics::of(environment()->typeScale()).highlightReach : 0;
}

QColor LoadMoreButton::textColour() const {
    if (!environment())
        return {};
    return isLoading() ? environment()->style(ViewEnvironment::Level::secondary) : accentColour();
}

QSize LoadMoreButton::sizeHint() const {
    if (!environment())
        return {};
    const QFont font = environment()->font(TypeScale::Role::body);
    // Example: a title 80 wide with a reach of 6 gives ceil(92) = 92.
    const int width = int(std::ceil(textWidth(title(), font) + 2 * reach()));
    return {width, heightForWidth(width)};
}

QSize LoadMoreButton::minimumSizeHint() const {
    return {0, heightForWidth(0)};
}

// The height ignores the width: one body line plus the inset above and below. This is why
// minimumSizeHint can ask at width 0.
int LoadMoreButton::heightForWidth(int) const {
    if (!environment())
        return 0;
    const QFont font = environment()->font(TypeScale::Role::body);
    const qreal inset = RowMetrics::of(environment()->typeScale()).highlightInset;
    return int(std::ceil(QFontMetricsF(font).height() + 2 * inset));
}

void LoadMoreButton::paintEvent(QPaintEvent*) {
    if (!environment())
        return;
    QPainter painter(this);
    const qreal reach = this->reach();
    const qreal rowWidth = std::max<qreal>(width() - 2 * reach, 0);
    painter.translate(reach, 0);
    if (isHighlighted())
        paintRowHighlight(painter, rowWidth, height(), reach, *environment());
    const QFont font = environment()->font(TypeScale::Role::body);
    const qreal inset = RowMetrics::of(environment()->typeScale()).highlightInset;
    // The title is elided to the column, so a narrow button cuts the text rather than overflowing
    // the reach.
    drawTextLine(painter, 0, inset, elided(title(), font, rowWidth), font, textColour());
}

} // namespace pellans
