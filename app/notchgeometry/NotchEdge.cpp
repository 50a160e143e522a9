/*
 * Gives each edge its display title and maps a rectangle onto an edge's along and across axes,
 * either as the rectangle's extent or as a band lying flush with the edge.
 */
#include "app/notchgeometry/NotchEdge.h"

using namespace Qt::StringLiterals;

namespace pellans {

QString title(NotchEdge edge) {
    switch (edge) {
    case NotchEdge::top:
        return u"Top"_s;
    case NotchEdge::left:
        return u"Left"_s;
    case NotchEdge::right:
        return u"Right"_s;
    case NotchEdge::bottom:
        return u"Bottom"_s;
    }
    // An enum value outside the four cases gives an empty title.
    return {};
}

AxisRange alongSpan(NotchEdge edge, const QRectF& rect) {
    // normalized() makes a rectangle with negative width or height still give start no greater
    // than end.
    const QRectF r = rect.normalized();
    return isVertical(edge) ? AxisRange{r.top(), r.bottom()} : AxisRange{r.left(), r.right()};
}

AxisRange acrossSpan(NotchEdge edge, const QRectF& rect) {
    const QRectF r = rect.normalized();
    return isVertical(edge) ? AxisRange{r.left(), r.right()} : AxisRange{r.top(), r.bottom()};
}

// Unlike the spans, this reads the rectangle as given, without normalizing. Example: right edge, x
// 0, width 100, depth 10 gives 90 to 100.
AxisRange acrossRange(NotchEdge edge, const QRectF& rect, qreal depth, bool yUp) {
    // QRectF's top() and bottom() are its smallest and largest y whichever way y grows.
    const qreal minX = rect.x();
    const qreal maxX = rect.x() + rect.width();
    const qreal minY = rect.y();
    const qreal maxY = rect.y() + rect.height();
    qreal start = 0;
    switch (edge) {
    case NotchEdge::left:
        start = minX;
        break;
    case NotchEdge::right:
        start = maxX - depth;
        break;
    case NotchEdge::top:
        start = yUp ? maxY - depth : minY;
        break;
    case NotchEdge::bottom:
        start = yUp ? minY : maxY - depth;
        break;
    }
    return {start, start + depth};
}

} // namespace pellans
