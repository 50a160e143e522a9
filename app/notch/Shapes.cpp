/*
 * Builds the QPainterPath outlines the Notch is drawn from: a rectangle with clamped per-corner
 * radii, the column that flares out of a screen edge, the card with its curved pointer, and the
 * folded tab. The column's outline is assembled from tangent arcs, each rounding the corner
 * between the path's current point and the next leg. All of them work in Qt's y-down coordinates,
 * and the edge decides which axis counts as along the edge and which as across it.
 */
#include "app/notch/Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace pellans {

namespace {

qreal length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

qreal degrees(qreal radians) {
    return radians * 180 / std::numbers::pi;
}

// The angle of a point around a centre as QPainterPath::arcTo counts it: degrees,
// counter-clockwise on screen (y grows downward).
qreal arcAngle(QPointF centre, QPointF point) {
    // The y difference is negated because arcTo counts angles counter-clockwise as seen on a
    // y-down screen.
    return degrees(std::atan2(-(point.y() - centre.y()), point.x() - centre.x()));
}

// Twice the signed area of a polygon; positive when it runs clockwise on screen.
qreal signedArea(const QPolygonF& polygon) {
    qreal sum = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % polygon.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}

// A rectangle's extent along the edge and across it, as (minimum, maximum).
std::pair<qreal, qreal> alongExtent(NotchEdge edge, const QRectF& rect) {
    const QRectF r = rect.normalized();
    // A left or right edge is vertical, so along it runs in y and across it in x.
    return isVertical(edge) ? std::pair(r.top(), r.bottom()) : std::pair(r.left(), r.right());
}

std::pair<qreal, qreal> acrossExtent(NotchEdge edge, const QRectF& rect) {
    const QRectF r = rect.normalized();
    return isVertical(edge) ? std::pair(r.left(), r.right()) : std::pair(r.top(), r.bottom());
}

qreal alongLength(NotchEdge edge, const QRectF& rect) {
    const auto [start, end] = alongExtent(edge, rect);
    return end - start;
}

qreal acrossLength(NotchEdge edge, const QRectF& rect) {
    const auto [start, end] = acrossExtent(edge, rect);
    return end - start;
}

} // namespace

// Rounds the corner at tangent1End between the leg from the current point and the leg to
// tangent2End, as the canvas arcTo does, and ends at the arc's far tangent point rather than at
// tangent2End. An empty path only moves to the corner. A non-positive or infinite radius, a
// zero-length leg or straight legs give a plain line to the corner.
void addTangentArc(QPainterPath& path, QPointF tangent1End, QPointF tangent2End, qreal radius) {
    if (path.elementCount() == 0) {
        path.moveTo(tangent1End);
        return;
    }
    const QPointF current = path.currentPosition();
    const QPointF toStart = current - tangent1End;
    const QPointF toEnd = tangent2End - tangent1End;
    const qreal startLength = length(toStart);
    const qreal endLength = length(toEnd);
    constexpr qreal tiny = 1e-9;
    if (!(radius > 0) || !std::isfinite(radius) || startLength < tiny || endLength < tiny) {
        path.lineTo(tangent1End);
        return;
    }
    const QPointF u = toStart / startLength;
    const QPointF w = toEnd / endLength;
    const qreal cross = u.x() * w.y() - u.y() * w.x();
    if (std::abs(cross) < tiny) {
        path.lineTo(tangent1End);
        return;
    }
    // The angle between the two lines at the corner, and how far from the corner the arc
    // touches each of them.
    const qreal angle = std::acos(std::clamp(u.x() * w.x() + u.y() * w.y(), -1.0, 1.0));
    // For a right angle tan(45°) is 1, so a radius of 10 touches each leg 10 from the corner, and
    // the centre lies 10 / sin(45°) ≈ 14.1 along the bisector.
    const qreal reach = radius / std::tan(angle / 2);
    const QPointF arcStart = tangent1End + u * reach;
    const QPointF arcEnd = tangent1End + w * reach;
    const QPointF bisector = (u + w) / length(u + w);
    const QPointF centre = tangent1End + bisector * (radius / std::sin(angle / 2));

    const qreal startAngle = arcAngle(centre, arcStart);
    qreal sweep = arcAngle(centre, arcEnd) - startAngle;
    // Keeps the sweep within (-180, 180] so the arc takes the short way round the corner.
    while (sweep > 180)
        sweep -= 360;
    while (sweep <= -180)
        sweep += 360;
    // arcTo first draws a line from the current point to arcStart.
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startAngle,
               sweep);
}

QPainterPath roundedRectPath(const QRectF& rect, CornerRadii radii) {
    const QRectF r = rect.normalized();
    // Each radius is held to half the shorter side, so a 40 by 20 rectangle with radius 15 gets
    // radius 10.
    const qreal limit = std::min(r.width(), r.height()) / 2;
    const auto fit = [limit](qreal radius) { return std::clamp(radius, 0.0, limit); };
    const qreal tl = fit(radii.topLeft);
    const qreal tr = fit(radii.topRight);
    const qreal br = fit(radii.bottomRight);
    const qreal bl = fit(radii.bottomLeft);

    // Runs clockwise on screen from the end of the top-left corner, so every arc sweeps by -90
    // degrees; CardShape relies on this direction.
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

ColumnShape::Radii ColumnShape::radii() const {
    const qreal l = alongLength(edge, frame);
    const qreal d = acrossLength(edge, frame);
    // The join is held to the depth and half the length, and the corner to what the joins leave: l
    // = 100, d = 30, join 12, corner 20 give j = 12 and c = min(38, 18, 20) = 18. Negative inputs
    // give 0.
    const qreal j = std::max(0.0, std::min({d, l / 2, join}));
    const qreal c = std::max(0.0, std::min({(l - 2 * j) / 2, d - j, corner}));
    return {j, c};
}

// Depth counts inward from the frame's side on the edge, so depth 0 always lies on the screen edge
// whichever edge is set.
QPointF ColumnShape::point(qreal along, qreal depth) const {
    switch (edge) {
    case NotchEdge::top:
        return {frame.left() + along, frame.top() + depth};
    case NotchEdge::left:
        return {frame.left() + depth, frame.top() + along};
    case NotchEdge::right:
        return {frame.right() - depth, frame.top() + along};
    case NotchEdge::bottom:
        return {frame.left() + along, frame.bottom() - depth};
    }
    return {};
}

QPainterPath ColumnShape::path() const {
    const qreal l = alongLength(edge, frame);
    const qreal d = acrossLength(edge, frame);
    const auto [j, c] = radii();

    QPainterPath path;
    path.moveTo(point(0, 0));
    // The join arcs flare concavely from the edge into the column's sides; the two corner arcs
    // round the far side. closeSubpath closes the shape back along depth 0.
    addTangentArc(path, point(j, 0), point(j, d), j);
    addTangentArc(path, point(j, d), point(l - j, d), c);
    addTangentArc(path, point(l - j, d), point(l - j, 0), c);
    addTangentArc(path, point(l - j, 0), point(l, 0), j);
    path.lineTo(point(l, 0));
    path.closeSubpath();
    return path;
}

qreal CardShape::pointerBase() const {
    const auto [start, end] = acrossExtent(edge, frame);
    // The pointer leaves the frame's maximum side across the edge for right and bottom edges, and
    // its minimum side otherwise.
    return edge == NotchEdge::right || edge == NotchEdge::bottom ? end : start;
}

qreal CardShape::pointerCentre() const {
    const auto [start, end] = alongExtent(edge, frame);
    const qreal h = pointerWidth / 2;
    // The tip's position along the edge, clamped so the pointer clears the rounded corners: along
    // 0 to 200, radius 12 and width 20 allow 22 to 178, so a tip at 5 gives 22. In a frame too
    // short for both bounds, the upper one wins.
    return std::min(end - radius - h, std::max(start + radius + h, along(edge, tip)));
}

QPainterPath CardShape::path() const {
    QPainterPath body = roundedRectPath(frame, {radius, radius, radius, radius});

    const qreal h = pointerWidth / 2;
    const qreal c = pointerCentre();
    const qreal base = pointerBase();
    const qreal tipAlong = along(edge, tip);
    const qreal tipAcross = isVertical(edge) ? tip.x() : tip.y();
    // Half the tip's offset from the clamped centre leans both curves toward a tip that lies
    // beyond the clamp.
    const qreal shift = (tipAlong - c) / 2;
    const qreal control = base + 0.35 * (tipAcross - base);
    // The base is mirrored as far into the body as the tip lies outside it, and widened by 2 on
    // each side, so the pointer overlaps the body instead of meeting it at a seam.
    const qreal inside = 2 * base - tipAcross;
    const auto at = [this](qreal a, qreal b) { return point(edge, a, b); };

    QPainterPath pointer;
    pointer.moveTo(at(c - h - 2, base));
    pointer.quadTo(at(c - h / 2 + shift, control), tip);
    pointer.quadTo(at(c + h / 2 + shift, control), at(c + h + 2, base));
    pointer.lineTo(at(c + h + 2, inside));
    pointer.lineTo(at(c - h - 2, inside));
    pointer.closeSubpath();

    // Under the non-zero rule the two outlines only unite where they run the same way;
    // the pointer's direction depends on the edge, so match it to the body's.
    const QPolygonF outline{at(c - h - 2, base), tip, at(c + h + 2, base), at(c + h + 2, inside),
                            at(c - h - 2, inside)};
    if (signedArea(outline) < 0)
        pointer = pointer.toReversed();

    QPainterPath card = body;
    card.addPath(pointer);
    card.setFillRule(Qt::WindingFill);
    return card;
}

QPainterPath NotchShape::path(const QRectF& rect) const {
    const qreal r = radius;
    switch (edge) {
    case NotchEdge::top:
        // Only the two corners away from the edge are rounded; those on the edge stay square.
        return roundedRectPath(rect, {0, 0, r, r});
    case NotchEdge::left:
        return roundedRectPath(rect, {0, r, r, 0});
    case NotchEdge::right:
        return roundedRectPath(rect, {r, 0, 0, r});
    case NotchEdge::bottom:
        return roundedRectPath(rect, {r, r, 0, 0});
    }
    // Any other edge value gives a rectangle with square corners.
    return roundedRectPath(rect, {});
}

} // namespace pellans
