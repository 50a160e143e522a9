#include "core/model/AgeText.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace pellans {

namespace {

struct AgeUnit {
    std::int64_t minutes;
    std::string_view suffix;
};

// Largest first: the first unit that fits names the age. A month is 30 days and a year 365,
// so 364 days still read "12mo".
constexpr std::array<AgeUnit, 6> ageUnits{{
    {525600, "y"},
    {43200, "mo"},
    {10080, "w"},
    {1440, "d"},
    {60, "h"},
    {1, "m"},
}};

} // namespace

QString ageText(double seconds) {
    const double minutesFloor = std::floor(seconds / 60.0);
    // NaN compares false to everything, so it reads "now" with the negative intervals.
    if (!(minutesFloor >= 1.0))
        return QStringLiteral("now");
    // Keep the cast defined for absurdly large intervals.
    constexpr double largest = 9.0e18;
    const std::int64_t minutes = minutesFloor >= largest ? static_cast<std::int64_t>(largest)
                                                         : static_cast<std::int64_t>(minutesFloor);
    for (const AgeUnit& unit : ageUnits) {
        if (unit.minutes <= minutes) {
            return QString::number(minutes / unit.minutes) +
                   QLatin1StringView(unit.suffix.data(), qsizetype(unit.suffix.size()));
        }
    }
    return QStringLiteral("now");
}

} // namespace pellans
