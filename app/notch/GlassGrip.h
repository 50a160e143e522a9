#pragma once

#include "app/notchgeometry/NotchStage.h"

#include <QRectF>

class QPainter;

namespace pellans {

struct NotchEnvironment;

// The drag grip's beads on the glass surface: six separate glass circles that grow from a
// third of their size as they spread, fading in over the first 30 % of the grip coming out.
struct GlassGrip {
    const NotchStage* stage = nullptr;
    qreal gripOut = 0;
    qreal gripHover = 0;

    // Every bead's diameter before its own scale.
    qreal diameter() const;
    qreal opacity() const;

    void paint(QPainter& painter, const NotchEnvironment& environment) const;
    QRectF bounds() const;
};

} // namespace pellans
