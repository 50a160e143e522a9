#pragma once

// Readable rectangles and points in failures, and the screens the geometry tests share.

#include "app/notchgeometry/NotchGeometry.h"
#include "app/notchgeometry/NotchStage.h"
#include "tests/testsupport/Printers.h"

#include <QPointF>
#include <QRectF>

#include <ostream>

inline void PrintTo(const QRectF& r, std::ostream* out) {
    *out << "QRectF(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

inline void PrintTo(const QPointF& p, std::ostream* out) {
    *out << "QPointF(" << p.x() << ", " << p.y() << ")";
}

namespace pellans {

inline void PrintTo(const NotchFocus& f, std::ostream* out) {
    *out << "NotchFocus(" << (f.cell ? f.cell->toStdString() : std::string("none")) << ", gear "
         << f.showsGear << ", grip " << f.showsGrip << ", onGrip " << f.onGrip << ", shrunkFrom ";
    if (f.shrunkFrom)
        ::PrintTo(*f.shrunkFrom, out);
    else
        *out << "none";
    *out << ")";
}

} // namespace pellans

namespace pellans::test {

// A 1440 × 900 screen in y-up coordinates with a 25-point top bar.
inline ScreenDescription plainScreen() {
    return {QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), std::nullopt, std::nullopt, 0};
}

// The same screen with a camera housing 160 points wide and 32 deep in the middle of its top.
inline ScreenDescription notchedScreen() {
    ScreenDescription screen = plainScreen();
    screen.auxiliaryTopLeftArea = QRectF(0, 875, 640, 25);
    screen.auxiliaryTopRightArea = QRectF(800, 875, 640, 25);
    screen.safeAreaTopInset = 32;
    return screen;
}

inline NotchGeometry geometryOn(const ScreenDescription& screen, NotchEdge edge,
                                TextSize size = TextSize::standard,
                                std::optional<qreal> position = std::nullopt) {
    NotchGeometry geometry = NotchGeometry::fromScreen(screen);
    geometry.edge = edge;
    geometry.textSize = size;
    geometry.position = position;
    return geometry;
}

} // namespace pellans::test
