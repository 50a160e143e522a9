/*
 * Draws the load-more control as a capsule with centred text. Its size comes from the body font at
 * medium weight plus padding that the environment scales. The same capsule path serves both
 * painting and hitButton, so presses in the corners outside the rounded ends do not count.
 */
#include "app/notchviews/LoadMorePill.h"

#include "app/notch/NotchColours.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellans {

namespace {

// These are unscaled units, passed through environment()->scaled before use.
constexpr qreal loadMoreHorizontalPadding = 14;
constexpr qreal loadMoreVerticalPadding = 5;

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    // A radius of half the height makes both ends semicircles; a height of 26 gives a radius of
    // 13.
    const qreal radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

QColor LoadMorePill::textColour() const {
    if (!environment())
        return {};
    return environment()->style(isLoading() ? ViewEnvironment::Level::secondary
                                            : ViewEnvironment::Level::primary);
}

qreal LoadMorePill::fillOpacity() const {
    // The stronger fill is used only while hovered and idle, so a loading pill does not react to
    // the pointer.
    return isHovered() && !isLoading() ? 0.18 : 0.12;
}

QSize LoadMorePill::sizeHint() const {
    if (!environment())
        return {};
    const QFont font = environment()->font(TypeScale::Role::body, QFont::Medium);
    return {int(std::ceil(textWidth(title(), font) +
                          2 * environment()->scaled(loadMoreHorizontalPadding))),
            int(std::ceil(QFontMetricsF(font).height() +
                          2 * environment()->scaled(loadMoreVerticalPadding)))};
}

bool LoadMorePill::hitButton(const QPoint& pos) const {
    return capsule(QRectF(rect())).contains(QPointF(pos));
}

void LoadMorePill::paintEvent(QPaintEvent*) {
    if (!environment())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The fill is the environment's foreground colour at the chosen opacity.
    painter.setBrush(withOpacity(environment()->foreground(), fillOpacity()));
    painter.drawPath(capsule(QRectF(rect())));
    const QFont font = environment()->font(TypeScale::Role::body, QFont::Medium);
    const qreal textWidth = pellans::textWidth(title(), font);
    // Example: a 28-high widget with an 18-high line puts the text's top at 5, centred vertically.
    const qreal top = (height() - QFontMetricsF(font).height()) / 2;
    drawTextLine(painter, (width() - textWidth) / 2, top, title(), font, textColour());
}

} // namespace pellans
