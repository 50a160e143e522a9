#pragma once

#include <QString>

namespace pellans {

// The relative age of an instant, from the seconds between it and now: "now" under a minute
// (and for any instant later than now), otherwise whole units of the largest size that fits,
// rounded down, as "5m", "23h", "2d", "4w", "12mo", "1y". The rows and the refresh engine's
// last-fetch texts both show it.
QString ageText(double seconds);

} // namespace pellans
