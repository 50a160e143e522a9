#pragma once

#include <concepts>

namespace pellans {

// The phase every bulk run shares, whatever its own steps are. A run holder decides by it
// whether a newly started run may replace the one it holds.
enum class UserRunStep {
    finding, // still finding out what to act on (counting threads, finding notifications)
    asking,  // waiting for the user's confirmation
    acting,  // sending its actions
    ended,   // over, with its result or failure
};

// What every kind of bulk run offers its holder: its phase, and what the user chose to do
// (two runs with equal choices are the same job).
template <typename T>
concept UserRunSteps = std::equality_comparable<typename T::Choice> && requires(const T& run) {
    { run.userStep() } -> std::same_as<UserRunStep>;
    { run.choice() } -> std::convertible_to<typename T::Choice>;
};

} // namespace pellans
