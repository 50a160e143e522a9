#pragma once

namespace pellans {

// How far the Notch is unfolded. The application model moves it from phase to phase.
struct NotchPresence {
    enum class Phase {
        collapsed,
        opening,
        open,
        collapsing,
    };

    Phase phase = Phase::collapsed;

    // Open, or folding up again: the Notch still shows its column.
    constexpr bool isExpanded() const { return phase == Phase::open || phase == Phase::collapsing; }

    friend bool operator==(const NotchPresence&, const NotchPresence&) = default;
};

} // namespace pellans
