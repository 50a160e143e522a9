#pragma once

#include "app/notchgeometry/NotchEdge.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace pellans {

// Adds to `path` an arc of `radius` tangent to the line from the current point to
// `tangent1End` and to the line from `tangent1End` to `tangent2End`, preceded by a straight
// line from the current point to where the arc begins; the current point ends where the arc
// ends. When no such arc exists (a radius of 0 or less, either line of no length, or the
// three points on one line) it adds a straight line to `tangent1End` instead, so a shape
// folded to nothing still has finite points. An empty path starts at `tangent1End`.
void addTangentArc(QPainterPath& path, QPointF tangent1End, QPointF tangent2End, qreal radius);

// A rectangle whose corners are rounded with their own radii (0 leaves a corner square),
// each limited to half the rectangle's shorter side. Drawn clockwise on screen from the top
// left.
struct CornerRadii {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;
    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
};
QPainterPath roundedRectPath(const QRectF& rect, CornerRadii radii);

// The Notch's outline from folded tab to open column: a body hanging from the screen edge,
// whose sides flare into the edge over concave fillets of radius `join`, with convex corners
// of radius `corner` on its inner side. Drawn in `frame`, which includes the fillets.
struct ColumnShape {
    NotchEdge edge = NotchEdge::right;
    QRectF frame;
    qreal join = 0;
    qreal corner = 0;

    // The fillet and corner radii actually drawn, limited by the frame.
    struct Radii {
        qreal join = 0;
        qreal corner = 0;
        friend bool operator==(const Radii&, const Radii&) = default;
    };
    Radii radii() const;

    // The point `along` from the frame's along start and `depth` in from its edge side.
    QPointF point(qreal along, qreal depth) const;

    QPainterPath path() const;

    friend bool operator==(const ColumnShape&, const ColumnShape&) = default;
};

// A card: a rounded body with a curved pointer that leaves the side facing the screen edge
// and ends at `tip`, toward the card's cell.
struct CardShape {
    NotchEdge edge = NotchEdge::right;
    QRectF frame;
    QPointF tip;
    qreal radius = 0;
    // The pointer's width where it meets the body, before a 2-point allowance on each side.
    qreal pointerWidth = 0;

    // The across coordinate of the side the pointer leaves from.
    qreal pointerBase() const;
    // The along coordinate of the pointer's middle: the tip's, kept `radius` plus half the
    // pointer's width from either end of the body (the far limit wins on a short card).
    qreal pointerCentre() const;

    QPainterPath path() const;

    friend bool operator==(const CardShape&, const CardShape&) = default;
};

// The backing behind the folded badge: a rectangle whose two corners away from the screen
// edge are rounded with `radius` and whose two corners against the edge are square.
struct NotchShape {
    NotchEdge edge = NotchEdge::right;
    qreal radius = 0;

    QPainterPath path(const QRectF& rect) const;

    friend bool operator==(const NotchShape&, const NotchShape&) = default;
};

} // namespace pellans
