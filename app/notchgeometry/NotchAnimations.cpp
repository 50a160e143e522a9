/*
 * Turns the curve choice into a QEasingCurve made of one cubic Bézier segment ending at (1, 1),
 * with the switch choosing its control points.
 */
#include "app/notchgeometry/NotchAnimations.h"

#include <QPointF>

namespace pellans {

QEasingCurve NotchAnimation::easing() const {
    QEasingCurve easing(QEasingCurve::BezierSpline);
    switch (curve) {
    case Curve::easeInOut:
        easing.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        break;
    case Curve::easeOut:
        easing.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        break;
    }
    return easing;
}

} // namespace pellans
