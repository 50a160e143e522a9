#pragma once

#include <chrono>

namespace pellans {

// The period of the automatic refresh.
inline constexpr std::chrono::seconds refreshInterval{120};

} // namespace pellans
