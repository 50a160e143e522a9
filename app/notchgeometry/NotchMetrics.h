#pragma once

#include "app/notchgeometry/TextSize.h"

#include <QtGlobal>

namespace pellans {

// Turns the Notch's design sizes into points for the chosen text size.
struct NotchMetrics {
    TextSize textSize = TextSize::small;

    // k × percentage / 100, without rounding (multiplied first, then divided).
    constexpr qreal unrounded(qreal k) const { return k * percentage(textSize) / 100.0; }

    // k × percentage / 100, rounded half away from zero to whole points: 74.75 gives 75,
    // 84.5 gives 85, -84.5 gives -85. Where scaled sizes are added, round each term first.
    constexpr qreal scaled(qreal k) const { return roundHalfAwayFromZero(unrounded(k)); }

    friend bool operator==(const NotchMetrics&, const NotchMetrics&) = default;

private:
    // std::round is not constexpr before C++23.
    static constexpr qreal roundHalfAwayFromZero(qreal value) {
        if (!(value == value) || value > 4.5e15 || value < -4.5e15)
            return value;                                 // NaN, or too large to hold a fraction
        const auto whole = static_cast<long long>(value); // toward zero
        const qreal rest = value - static_cast<qreal>(whole);
        if (rest >= 0.5)
            return static_cast<qreal>(whole + 1);
        if (rest <= -0.5)
            return static_cast<qreal>(whole - 1);
        return static_cast<qreal>(whole);
    }
};

} // namespace pellans
