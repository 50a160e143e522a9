/*
 * Builds the resting arc's drawn shapes from its fields. `line` walks a fixed path from one end,
 * round a rounded corner, to the other end, and samples a stretch centred on the path's midpoint
 * whose length grows with progress. `bead` gives the centre dot. Both grow their width in over the
 * first 0.3 of progress.
 */
#include "app/notchgeometry/RestingArc.h"

#include "app/notchgeometry/Smoothstep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellans {

namespace {

// The full stroke is reached at this progress.
constexpr qreal fullWidthAt = 0.3;
// The corner's radius as a share of the arc's radius.
constexpr qreal cornerShare = 0.37;

struct Directions {
    QPointF u; // toward the screen edge
    QPointF v; // along it
};

// For top, u is (0, −1), which is upward in the view's y-down coordinates. An edge value outside
// the four falls back to top's directions.
Directions directions(NotchEdge edge) {
    switch (edge) {
    case NotchEdge::top:
        return {{0, -1}, {-1, 0}};
    case NotchEdge::left:
        return {{-1, 0}, {0, -1}};
    case NotchEdge::right:
        return {{1, 0}, {0, -1}};
    case NotchEdge::bottom:
        return {{0, 1}, {-1, 0}};
    }
    return {{0, -1}, {-1, 0}};
}

} // namespace

// Compares coordinates exactly; lines with different numbers of points are unequal.
bool operator==(const RestingArc::Line& a, const RestingArc::Line& b) {
    return a.width == b.width && std::equal(a.points.begin(), a.points.end(), b.points.begin(),
                                            b.points.end(), [](const QPointF& x, const QPointF& y) {
                                                return x.x() == y.x() && x.y() == y.y();
                                            });
}

RestingArc::Line RestingArc::line(qreal progress, qreal scale) const {
    const auto [u, v] = directions(edge);
    const qreal r = radius;
    const qreal c = cornerShare * r;
    const qreal s = r - c;
    // a is the corner's arc length. With radius 10: c = 3.7, s = 6.3, a ≈ 5.81 and total ≈ 18.41.
    const qreal a = std::numbers::pi / 2 * c;
    const qreal total = 2 * s + a;
    // The path from the end toward the edge, round the corner, to the end along it.
    const auto at = [&](qreal d) -> QPointF {
        if (d <= s)
            return centre + u * r + v * d;
        if (d <= s + a) {
            const qreal theta = (d - s) / c;
            return centre + u * (s + c * std::cos(theta)) + v * (s + c * std::sin(theta));
        }
        const qreal e = d - s - a;
        return centre + u * (s - e) + v * r;
    };

    const qreal p = clamp01(progress);
    Line line;
    line.points.resize(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        // t runs from 0.5 − p/2 to 0.5 + p/2, so the line grows out from the corner's middle at θ
        // = π/4. At p = 0.5 it covers 0.25 to 0.75; at p = 0 all points coincide.
        const qreal t = 0.5 - p / 2 + i * p / (pointCount - 1);
        const QPointF onPath = at(clamp01(t) * total);
        line.points[i] = centre + (onPath - centre) * scale;
    }
    // At progress 0.15 this is smoothstep(0.5), half the stroke; from 0.3 on it is the full
    // stroke.
    line.width = smoothstep(clamp01(p / fullWidthAt)) * stroke;
    return line;
}

RestingArc::Line RestingArc::bead(qreal progress, qreal scale) const {
    Line dot;
    dot.points.append(centre);
    dot.width = smoothstep(clamp01(progress / fullWidthAt)) * scale * 2 * beadRadius;
    return dot;
}

} // namespace pellans
