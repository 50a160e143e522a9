/*
 * Checks that lastFetchAge turns an optional last-refresh time into a short age measured from a
 * fixed clock, that lastFetchText is the same age behind a "Last fetch: " prefix, and that
 * refreshInterval is two minutes.
 */
#include "core/engine/LastFetch.h"
#include "core/engine/RefreshInterval.h"
#include "core/model/AgeText.h"

#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace lastfetchtest {

// Every case builds its refresh time from this fixed instant, so no result depends on the real
// clock.
const QDateTime now(QDate(2024, 5, 6), QTime(9, 0), Qt::UTC);

struct LastFetchCase {
    const char* name;
    std::optional<QDateTime> lastRefresh;
    QString age;
};

using pellans::test::PrintTo;

class LastFetch : public ::testing::TestWithParam<LastFetchCase> {};

TEST_P(LastFetch, SaysHowLongAgo) {
    EXPECT_EQ(lastFetchAge(GetParam().lastRefresh, now), GetParam().age);
    EXPECT_EQ(lastFetchText(GetParam().lastRefresh, now), u"Last fetch: "_s + GetParam().age);
}

// A refresh an hour after now is expected to read "just now", the same as one 30 seconds old. The
// fiveMinutes row takes its text from ageText(300), so it follows that function.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastFetch,
    ::testing::Values(LastFetchCase{"never", std::nullopt, u"not yet"_s},
                      LastFetchCase{"thirtySeconds", now.addSecs(-30), u"just now"_s},
                      LastFetchCase{"afterNow", now.addSecs(3600), u"just now"_s},
                      LastFetchCase{"oneMinute", now.addSecs(-60), u"1m ago"_s},
                      LastFetchCase{"fiveMinutes", now.addSecs(-300), ageText(300) + u" ago"_s},
                      LastFetchCase{"twoDays", now.addDays(-2), u"2d ago"_s}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the literal "5m ago" that the fiveMinutes row above takes from ageText(300).
TEST(LastFetch, FiveMinutesReadsAsTheRowsDo) {
    EXPECT_EQ(lastFetchText(now.addSecs(-300), now), u"Last fetch: 5m ago"_s);
}

TEST(RefreshInterval, IsTwoMinutes) {
    EXPECT_EQ(refreshInterval, std::chrono::minutes(2));
}

} // namespace lastfetchtest
