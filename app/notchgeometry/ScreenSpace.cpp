/*
 * Flips rectangles between y-down and y-up space, and provides exact comparisons, a half-open
 * point test, a closed cover test and a union that keeps sizeless rectangles. The tests and the
 * union normalize each rectangle before reading its edges.
 */
#include "app/notchgeometry/ScreenSpace.h"

#include <algorithm>

namespace pellans {

// A rect at y 0 with height 30 becomes y −30; flipping that gives −(−30 + 30) = 0 again.
QRectF flippedVertically(const QRectF& rect) {
    return {rect.x(), -(rect.y() + rect.height()), rect.width(), rect.height()};
}

bool sameRect(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

bool samePoint(const QPointF& a, const QPointF& b) {
    return a.x() == b.x() && a.y() == b.y();
}

// Two empty optionals match; one empty and one set never do.
bool sameRect(const std::optional<QRectF>& a, const std::optional<QRectF>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || sameRect(*a, *b);
}

// Lists of different lengths never match.
bool sameRects(const QList<QRectF>& a, const QList<QRectF>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const QRectF& x, const QRectF& y) { return sameRect(x, y); });
}

bool samePoints(const QList<QPointF>& a, const QList<QPointF>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const QPointF& x, const QPointF& y) { return samePoint(x, y); });
}

bool containsPoint(const QRectF& rect, const QPointF& point) {
    // Normalizing makes a rectangle with negative width or height test like its positive form. For
    // (0, 0, 10, 10), the point (0, 5) is inside and (10, 5) is not.
    const QRectF r = rect.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() &&
           point.y() < r.bottom();
}

bool containsRect(const QRectF& outer, const QRectF& inner) {
    const QRectF o = outer.normalized();
    const QRectF i = inner.normalized();
    // An inner rectangle of no size lying on the outer's border still counts as covered.
    return i.left() >= o.left() && i.right() <= o.right() && i.top() >= o.top() &&
           i.bottom() <= o.bottom();
}

QRectF unionRect(const QRectF& a, const QRectF& b) {
    const QRectF x = a.normalized();
    const QRectF y = b.normalized();
    const qreal left = std::min(x.left(), y.left());
    const qreal top = std::min(x.top(), y.top());
    const qreal right = std::max(x.right(), y.right());
    const qreal bottom = std::max(x.bottom(), y.bottom());
    // For (0, 0, 0, 0) and (5, 5, 2, 2) this gives (0, 0, 7, 7), keeping the sizeless corner.
    return {left, top, right - left, bottom - top};
}

} // namespace pellans
