#pragma once

#include "app/notchgeometry/NotchEdge.h"

#include <QPointF>
#include <QVarLengthArray>

namespace pellans {

// The small line beside the settings gear that bends around one corner and grows out from the
// corner's middle as its progress rises, with a bead at its centre. Coordinates are those of
// the view that draws it: x to the right, y downward.
struct RestingArc {
    static constexpr int pointCount = 33;

    // An open polyline and its stroke width; a single point stands for a dot `width` across.
    // The points live inline, so building a line every frame allocates nothing.
    struct Line {
        QVarLengthArray<QPointF, pointCount> points;
        qreal width = 0;

        friend bool operator==(const Line& a, const Line& b);
    };

    // The edge the Notch hangs on: it decides which way the line bends.
    NotchEdge edge = NotchEdge::top;
    // What the line is drawn around and scaled about.
    QPointF centre;
    // From the centre to each end of the line.
    qreal radius = 0;
    // The line's full width.
    qreal stroke = 0;
    // The bead's radius at full size.
    qreal beadRadius = 0;

    // The line at `progress` (used limited to 0...1), its points scaled about the centre.
    Line line(qreal progress, qreal scale) const;
    // The bead: one point, the centre.
    Line bead(qreal progress, qreal scale) const;

    friend bool operator==(const RestingArc&, const RestingArc&) = default;
};

} // namespace pellans
