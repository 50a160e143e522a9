/*
 * Turns a Notch surface choice into a fill colour and fills outlines with it; a surface given
 * explicitly to fillSurface still passes through drawnSurface, so reduced transparency turns even
 * a requested glass dark.
 */
#include "app/notch/SurfaceFill.h"

#include <QPainter>

namespace pellans {

const QColor& notchDark() {
    // Built once on first use and shared by reference.
    static const QColor colour(36, 36, 37);
    return colour;
}

NotchSurface NotchEnvironment::drawnSurface() const {
    return accessibility.reduceTransparency ? NotchSurface::dark : surface;
}

QColor NotchEnvironment::faint() const {
    QColor white(Qt::white);
    white.setAlphaF(accessibility.increasedContrast ? 0.55f : 0.42f);
    return white;
}

QColor surfaceColour(NotchSurface surface) {
    QColor colour = notchDark();
    if (surface == NotchSurface::glass)
        colour.setAlphaF(0.7f);
    return colour;
}

void fillSurface(QPainter& painter, const QPainterPath& shape, const NotchEnvironment& environment,
                 std::optional<NotchSurface> surface) {
    NotchEnvironment chosen = environment;
    if (surface)
        chosen.surface = *surface;
    QPainterPath path = shape;
    // The copy takes the fill rule, leaving the caller's path as it was.
    path.setFillRule(Qt::WindingFill);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, surfaceColour(chosen.drawnSurface()));
    painter.restore();
}

} // namespace pellans
