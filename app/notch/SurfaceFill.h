#pragma once

#include "app/notch/TypeScale.h"
#include "app/notchgeometry/NotchEdge.h"
#include "app/notchgeometry/NotchSurface.h"
#include "app/platform/AccessibilityOptions.h"

#include <QColor>
#include <QPainterPath>

#include <optional>

class QPainter;

namespace pellans {

// The Notch's dark surface colour, opaque sRGB (36, 36, 37).
const QColor& notchDark();

// What the Notch's root hands down to everything it draws. A view drawn outside the Notch
// gets the defaults: the right edge, the dark surface, the standard type scale, and every
// accessibility option off.
struct NotchEnvironment {
    NotchEdge edge = NotchEdge::right;
    NotchSurface surface = NotchSurface::dark;
    TypeScale typeScale;
    AccessibilitySettings accessibility;

    // The surface actually drawn: reduced transparency turns glass dark.
    NotchSurface drawnSurface() const;
    // The faint text colour of the open card: white at 42 %, or at the secondary 55 % with
    // increased contrast.
    QColor faint() const;

    friend bool operator==(const NotchEnvironment&, const NotchEnvironment&) = default;
};

// The fill of one surface. Glass here is the dark colour at 70 % opacity: X11 offers no
// backdrop blur to draw beneath it.
QColor surfaceColour(NotchSurface surface);

// Fills an outline with the Notch's surface (the environment's unless `surface` is given),
// antialiased, with the non-zero rule; the painter's state is left as it was.
void fillSurface(QPainter& painter, const QPainterPath& shape, const NotchEnvironment& environment,
                 std::optional<NotchSurface> surface = std::nullopt);

} // namespace pellans
