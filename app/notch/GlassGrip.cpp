/*
 * Paints the drag grip as glass circles at the stage's beads and fades them in together by
 * multiplying opacity() onto the painter's own opacity, which is restored at the end. bounds()
 * gives every bead the full diameter, the most any bead can draw.
 */
#include "app/notch/GlassGrip.h"

#include "app/notch/SurfaceFill.h"
#include "app/notchgeometry/Smoothstep.h"

#include <QPainter>
#include <QPainterPath>

namespace pellans {

qreal GlassGrip::diameter() const {
    // At gripHover 1 the base diameter grows by 30 %.
    return (1 + 0.3 * gripHover) * stage->metrics.unrounded(4.5);
}

qreal GlassGrip::opacity() const {
    return smoothstep(clamp01(gripOut / 0.3));
}

void GlassGrip::paint(QPainter& painter, const NotchEnvironment& environment) const {
    const qreal alpha = opacity();
    if (alpha <= 0)
        return;
    const qreal before = painter.opacity();
    painter.setOpacity(before * alpha);
    // Each bead is its own glass circle; where two overlap, the glass doubles, as two panes
    // would.
    for (const GooBead& bead : stage->gooBeads(gripOut, gripHover)) {
        // A bead at spread 0 draws at 30 % of the radius, and at spread 1 at the full radius.
        const qreal r = diameter() / 2 * (0.3 + 0.7 * bead.spread);
        QPainterPath circle;
        circle.addEllipse(bead.middle, r, r);
        fillSurface(painter, circle, environment, NotchSurface::glass);
    }
    painter.setOpacity(before);
}

QRectF GlassGrip::bounds() const {
    QRectF reach;
    const qreal r = diameter() / 2;
    for (const GooBead& bead : stage->gooBeads(gripOut, gripHover))
        reach = reach.united(QRectF(bead.middle.x() - r, bead.middle.y() - r, 2 * r, 2 * r));
    return reach;
}

} // namespace pellans
