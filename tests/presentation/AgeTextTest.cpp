/*
 * Checks ageText, which turns an interval in seconds into a row's short age label, at every unit
 * boundary and for values no clock gives. Each case picks the largest unit that fits and rounds
 * the count down. A week is 7 days, a month 30 and a year 365, so 365 days less a second reads
 * 12mo.
 */
#include "core/model/AgeText.h"

#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace pellans {
namespace agetexttest {

// One boundary case. name becomes the suffix of the generated test's name, so each must be unique
// and made only of letters, digits and underscores.
struct AgeCase {
    const char* name;
    double seconds;
    QString expected;
};

using pellans::test::PrintTo;

class AgeTextBoundaries : public ::testing::TestWithParam<AgeCase> {};

TEST_P(AgeTextBoundaries, ReadsTheLargestUnitThatFitsRoundedDown) {
    EXPECT_EQ(ageText(GetParam().seconds), GetParam().expected);
}

// Unit lengths in seconds. For example, 30 days less a second is about 29.99 days, and 29.99 / 7
// rounded down gives the 4w expected below.
constexpr double minute = 60;
constexpr double hour = 3600;
constexpr double day = 86400;

INSTANTIATE_TEST_SUITE_P(
    EveryUnit, AgeTextBoundaries,
    ::testing::Values(
        AgeCase{"future", -5, u"now"_s}, AgeCase{"zero", 0, u"now"_s},
        AgeCase{"underAMinute", 59.9, u"now"_s}, AgeCase{"oneMinute", minute, u"1m"_s},
        AgeCase{"almostTwoMinutes", 119, u"1m"_s}, AgeCase{"fiveMinutes", 5 * minute, u"5m"_s},
        AgeCase{"underAnHour", hour - 1, u"59m"_s}, AgeCase{"oneHour", hour, u"1h"_s},
        AgeCase{"underADay", day - 1, u"23h"_s}, AgeCase{"oneDay", day, u"1d"_s},
        AgeCase{"twoDaysThreeHours", 2 * day + 3 * hour, u"2d"_s},
        AgeCase{"underAWeek", 7 * day - 1, u"6d"_s}, AgeCase{"oneWeek", 7 * day, u"1w"_s},
        AgeCase{"underThirtyDays", 30 * day - 1, u"4w"_s},
        AgeCase{"thirtyDays", 30 * day, u"1mo"_s}, AgeCase{"underAYear", 365 * day - 1, u"12mo"_s},
        AgeCase{"oneYear", 365 * day, u"1y"_s}, AgeCase{"fourHundredDays", 400 * day, u"1y"_s},
        AgeCase{"twoYears", 730 * day, u"2y"_s}),
    [](const auto& info) { return std::string(info.param.name); });

// NaN and negative infinity both fall back to now. For positive infinity only the year unit is
// checked, since the count has no single expected text.
TEST(AgeText, StaysDefinedForIntervalsNoClockGives) {
    EXPECT_EQ(ageText(std::numeric_limits<double>::quiet_NaN()), u"now"_s);
    EXPECT_EQ(ageText(-std::numeric_limits<double>::infinity()), u"now"_s);
    EXPECT_TRUE(ageText(std::numeric_limits<double>::infinity()).endsWith(u"y"_s));
}

} // namespace agetexttest
} // namespace pellans
