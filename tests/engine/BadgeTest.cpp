/*
 * Checks the Badge value type through table-driven gtest suites: how Badge::fromStates turns
 * per-Pellan states into a count of distinct requested reviews or a sign-in badge, what text and
 * spoken label each badge gives, when rose reports an increase over a previous badge, and that
 * equality and QSet hashing tell badges apart by case and count. Each parameter struct carries a
 * name, and the lambda passed to INSTANTIATE_TEST_SUITE_P turns that name into the test's name.
 */
#include "core/engine/Badge.h"

#include "tests/testsupport/Printers.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace badgetest {

// Builds an item that carries only what these cases vary: its URL, whether a review was requested
// from the viewer, and whether it lay beyond the first page. With the defaults (requested, no page
// flag) the item is counted, which the linearInboxCounted and unknownPellanCounted rows rely on.
Item reviewRequest(const QString& url, std::optional<bool> requested = true,
                   std::optional<bool> beyondFirstPage = std::nullopt) {
    Item item;
    item.url = Url(url);
    item.reviewRequestedFromViewer = requested;
    item.beyondFirstPage = beyondFirstPage;
    return item;
}

// Wraps items and an optional failure in a state; every other field keeps its default.
PellanState stateOf(QList<Item> items, std::optional<SourceFailure> failure = std::nullopt) {
    PellanState state;
    state.items = std::move(items);
    state.failure = failure;
    return state;
}

// Two distinct pull-request URLs; counting goes by URL, so repeats of one URL count once.
const QString pr1 = u"https://github.com/o/r/pull/1"_s;
const QString pr2 = u"https://github.com/o/r/pull/2"_s;

// One row of the fromStates table: states keyed by Pellan id and the badge they must give.
struct BadgeCase {
    const char* name;
    PellanStates states;
    Badge badge;
};

using pellans::test::PrintTo;

class BadgeOfStates : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(BadgeOfStates, CountsDistinctReviewRequestsOfCountedPellans) {
    EXPECT_EQ(Badge::fromStates(GetParam().states), GetParam().badge);
}

// The rows pin down these rules. A needsSignIn failure in any Pellan, even the uncounted
// notifications one, wins over a count. Other failures, such as offline, leave the items counted.
// A URL counts once across and within Pellans: pr1 three times plus pr2 gives 2. Items beyond the
// first page, or whose request flag is false or absent, are skipped. Notifications items are not
// counted, while linear-inbox and an unknown Pellan id are.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadgeOfStates,
    ::testing::Values(
        BadgeCase{"noStates", {}, Badge::reviewsRequested(0)},
        BadgeCase{"signInNeededInAPellanThatDoesNotCount",
                  {{u"notifications"_s, stateOf({}, SourceFailure::needsSignIn)},
                   {u"pull-requests"_s, stateOf({reviewRequest(pr1)})}},
                  Badge::needsSignIn()},
        BadgeCase{"otherFailuresStillCount",
                  {{u"pull-requests"_s, stateOf({reviewRequest(pr1)}, SourceFailure::offline)}},
                  Badge::reviewsRequested(1)},
        BadgeCase{"sameUrlInTwoPellansAndTwiceInOne",
                  {{u"pull-requests"_s, stateOf({reviewRequest(pr1), reviewRequest(pr1)})},
                   {u"issues"_s, stateOf({reviewRequest(pr1), reviewRequest(pr2)})}},
                  Badge::reviewsRequested(2)},
        BadgeCase{"beyondFirstPageNotCounted",
                  {{u"pull-requests"_s,
                    stateOf({reviewRequest(pr1, true, true), reviewRequest(pr2, true, false)})}},
                  Badge::reviewsRequested(1)},
        BadgeCase{"requestAbsentOrFalseNotCounted",
                  {{u"pull-requests"_s,
                    stateOf({reviewRequest(pr1, std::nullopt), reviewRequest(pr2, false)})}},
                  Badge::reviewsRequested(0)},
        BadgeCase{"notificationsNotCounted",
                  {{u"notifications"_s, stateOf({reviewRequest(pr1)})}},
                  Badge::reviewsRequested(0)},
        BadgeCase{"linearInboxCounted",
                  {{u"linear-inbox"_s, stateOf({reviewRequest(pr1)})}},
                  Badge::reviewsRequested(1)},
        BadgeCase{"unknownPellanCounted",
                  {{u"someday"_s, stateOf({reviewRequest(pr1)})}},
                  Badge::reviewsRequested(1)}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadgeTextCase {
    const char* name;
    Badge badge;
    QString text;
    QString label;
};

class BadgeTexts : public ::testing::TestWithParam<BadgeTextCase> {};

// Checks both the visible text and the accessibility label of one badge.
TEST_P(BadgeTexts, ShowAndSpeakTheCount) {
    EXPECT_EQ(GetParam().badge.text(), GetParam().text);
    EXPECT_EQ(GetParam().badge.accessibilityLabel(), GetParam().label);
}

// A zero count shows no text but still has a spoken label, only 1 takes the singular, and sign-in
// shows an exclamation mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadgeTexts,
    ::testing::Values(
        BadgeTextCase{"none", Badge::reviewsRequested(0), u""_s, u"No reviews requested"_s},
        BadgeTextCase{"one", Badge::reviewsRequested(1), u"1"_s, u"1 review requested"_s},
        BadgeTextCase{"two", Badge::reviewsRequested(2), u"2"_s, u"2 reviews requested"_s},
        BadgeTextCase{"twelve", Badge::reviewsRequested(12), u"12"_s, u"12 reviews requested"_s},
        BadgeTextCase{"signIn", Badge::needsSignIn(), u"!"_s, u"Sign in needed"_s}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoseCase {
    const char* name;
    std::optional<Badge> previous;
    Badge badge;
    bool rose;
};

class BadgeRose : public ::testing::TestWithParam<RoseCase> {};

TEST_P(BadgeRose, OnlyWhenTheCountGoesUp) {
    EXPECT_EQ(GetParam().badge.rose(GetParam().previous), GetParam().rose);
}

// rose is true only when the count goes up. A sign-in badge before counts as lower than one
// review. No previous badge gives false even for 3. A change to sign-in is not a rise.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadgeRose,
    ::testing::Values(
        RoseCase{"fromNoBadge", std::nullopt, Badge::reviewsRequested(3), false},
        RoseCase{"fromSignInToOne", Badge::needsSignIn(), Badge::reviewsRequested(1), true},
        RoseCase{"fromOneToTwo", Badge::reviewsRequested(1), Badge::reviewsRequested(2), true},
        RoseCase{"fromThreeToTwo", Badge::reviewsRequested(3), Badge::reviewsRequested(2), false},
        RoseCase{"fromTwoToTwo", Badge::reviewsRequested(2), Badge::reviewsRequested(2), false},
        RoseCase{"fromTwoToSignIn", Badge::reviewsRequested(2), Badge::needsSignIn(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Badge, EqualAndHashedByCaseAndCount) {
    // The two reviewsRequested(0) entries collapse in the set, leaving 3, so equal badges also
    // hash alike.
    const QSet<Badge> badges{Badge::reviewsRequested(0), Badge::reviewsRequested(0),
                             Badge::needsSignIn(), Badge::reviewsRequested(2)};
    EXPECT_EQ(badges.size(), 3);
    EXPECT_NE(Badge::reviewsRequested(0), Badge::needsSignIn());
}

} // namespace badgetest
