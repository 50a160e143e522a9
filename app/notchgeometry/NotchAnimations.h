#pragma once

#include <QEasingCurve>

namespace pellans {

// An animation several views of the Notch share, so they move with the same timing.
struct NotchAnimation {
    enum class Curve {
        easeInOut,
        easeOut,
    };

    Curve curve = Curve::easeInOut;
    int durationMs = 0;

    // The curve as the standard timing curves of the desktop's animations: ease-in-out is the
    // cubic Bézier (0.42, 0, 0.58, 1), ease-out (0, 0, 0.58, 1).
    QEasingCurve easing() const;

    friend bool operator==(const NotchAnimation&, const NotchAnimation&) = default;
};

namespace NotchAnimations {

// A change of the focused cell, and a card's first measured content fading in. It stays an
// animation under reduce motion.
inline constexpr NotchAnimation focus{NotchAnimation::Curve::easeInOut, 140};
// The more-actions menu of an open card.
inline constexpr NotchAnimation menu{NotchAnimation::Curve::easeInOut, 160};
// Rows and their buttons appearing and fading.
inline constexpr NotchAnimation row{NotchAnimation::Curve::easeOut, 120};

} // namespace NotchAnimations

} // namespace pellans
