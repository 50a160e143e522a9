#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace pellans {

// The Notch's geometry works in a screen space whose y grows upward from the bottom of the
// main screen. Qt's global coordinates grow downward from its top. Mirroring about y = 0 turns
// one into the other: y_up = -(y_down + height), and the same formula turns it back.
QRectF flippedVertically(const QRectF& rect);

// What the geometry needs to know of one screen, in the y-up screen space.
struct ScreenDescription {
    // The whole screen.
    QRectF frame;
    // The screen without the desktop's panels (top bar, dock).
    QRectF visibleFrame;
    // The parts of a top bar left and right of a camera housing, where the screen has one.
    // Linux reports none; the values stay so that notch placement can be tested.
    std::optional<QRectF> auxiliaryTopLeftArea;
    std::optional<QRectF> auxiliaryTopRightArea;
    // How far the screen's top is covered by hardware.
    qreal safeAreaTopInset = 0;

    friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

// Exact comparisons. QRectF's and QPointF's own operator== are fuzzy, and a fuzzy match could
// hide a real move of the panel or its hot rectangles.
bool sameRect(const QRectF& a, const QRectF& b);
bool samePoint(const QPointF& a, const QPointF& b);
bool sameRect(const std::optional<QRectF>& a, const std::optional<QRectF>& b);
bool sameRects(const QList<QRectF>& a, const QList<QRectF>& b);
bool samePoints(const QList<QPointF>& a, const QList<QPointF>& b);

// Whether `rect` contains `point`, its minimum edges included and its maximum edges excluded
// (QRectF::contains includes both, so neighbouring rectangles would share their border).
bool containsPoint(const QRectF& rect, const QPointF& point);

// Whether `outer` wholly covers `inner`, edges included.
bool containsRect(const QRectF& outer, const QRectF& inner);

// The smallest rectangle holding both, also when one has no width or height (QRectF::united
// drops a rectangle without size).
QRectF unionRect(const QRectF& a, const QRectF& b);

} // namespace pellans
