#pragma once

#include "app/notchgeometry/NotchStage.h"
#include "app/notchgeometry/RestingArc.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace pellans {

struct NotchEnvironment;

// The outline of a resting-arc line: the polyline stroked with the line's width, round caps
// and joins, to be filled. A single point draws a round dot of that width. A line 0.4 wide or
// less, or without points, draws nothing.
struct ArcLineShape {
    RestingArc::Line line;

    QPainterPath path() const;
};

// The resting arc where the settings gear comes out: it draws itself during the last 45 % of
// the unfolding, and as the gear comes out the arc shrinks and fades while a bead the gear's
// size takes its place behind the gear.
struct GearArc {
    RestingArc arc;
    qreal progress = 0;
    qreal gearOut = 0;

    static GearArc of(const NotchStage& stage, qreal progress, qreal gearOut);

    // How far the arc has drawn itself, 0 to 1.
    qreal drawn() const;
    ArcLineShape line() const;
    ArcLineShape bead() const;
    qreal lineOpacity() const;
    qreal beadOpacity() const;

    // Fills both with the environment's surface.
    void paint(QPainter& painter, const NotchEnvironment& environment) const;
    // Where `paint` may draw.
    QRectF bounds() const;
};

} // namespace pellans
