#include "app/notch/GearArc.h"

#include "app/notch/SurfaceFill.h"
#include "app/notchgeometry/Smoothstep.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace pellans {

QPainterPath ArcLineShape::path() const {
    if (!(line.width > 0.4) || line.points.isEmpty())
        return {};
    QPainterPath polyline;
    polyline.moveTo(line.points.front());
    if (line.points.size() == 1) {
        // A line of one point stands for a dot: the stroker draws nothing for a bare point,
        // so the dot is the round cap's circle itself.
        polyline.addEllipse(line.points.front(), line.width / 2, line.width / 2);
        polyline.setFillRule(Qt::WindingFill);
        return polyline;
    }
    for (qsizetype i = 1; i < line.points.size(); ++i)
        polyline.lineTo(line.points[i]);
    QPainterPathStroker stroker;
    stroker.setWidth(line.width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    stroker.setDashPattern(Qt::SolidLine);
    QPainterPath outline = stroker.createStroke(polyline);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

GearArc GearArc::of(const NotchStage& stage, qreal progress, qreal gearOut) {
    GearArc gear;
    gear.arc.edge = stage.edge;
    gear.arc.centre = stage.gear.center();
    gear.arc.radius = stage.metrics.unrounded(15);
    gear.arc.stroke = stage.metrics.unrounded(4);
    gear.arc.beadRadius = stage.gear.width() / 2;
    gear.progress = progress;
    gear.gearOut = gearOut;
    return gear;
}

qreal GearArc::drawn() const {
    return smoothstep(clamp01((progress - 0.55) / 0.45));
}

ArcLineShape GearArc::line() const {
    // The raw value, not the limited one, scales both shapes: a gear that overshoots on its
    // spring squeezes the arc a little further.
    return {arc.line(drawn(), 1 - 0.14 * gearOut)};
}

ArcLineShape GearArc::bead() const {
    return {arc.bead(drawn(), 1.1 - 0.1 * gearOut)};
}

qreal GearArc::lineOpacity() const {
    return 1 - clamp01(gearOut);
}

qreal GearArc::beadOpacity() const {
    return clamp01(gearOut);
}

void GearArc::paint(QPainter& painter, const NotchEnvironment& environment) const {
    if (drawn() <= 0)
        return;
    const qreal opacity = painter.opacity();
    if (lineOpacity() > 0) {
        painter.setOpacity(opacity * lineOpacity());
        fillSurface(painter, line().path(), environment);
    }
    if (beadOpacity() > 0) {
        painter.setOpacity(opacity * beadOpacity());
        fillSurface(painter, bead().path(), environment);
    }
    painter.setOpacity(opacity);
}

QRectF GearArc::bounds() const {
    // The arc's points lie within its radius of the centre (scaled by at most 1), the bead
    // within 1.1 of the gear's radius; either stroke reaches half its width further.
    const qreal reach = std::max(arc.radius + arc.stroke, 1.2 * arc.beadRadius) + 1;
    return {arc.centre.x() - reach, arc.centre.y() - reach, 2 * reach, 2 * reach};
}

} // namespace pellans
