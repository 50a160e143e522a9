/*
 * Checks the rule that keeps a review-request badge hidden while a pull-request view still has no
 * item count. It uses a table of badge and view combinations plus one case that depends on view
 * order. Each case passes a badge and a list of views to shownBadge and compares the result. That
 * result, not the input badge, then goes to hasSomethingToShow. The rows show that other badges,
 * such as the sign-in badge, and uncounted views of other Pellans leave the badge untouched.
 */
#include "app/notchgeometry/BadgeFilter.h"

#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace badgefiltertest {

// Sets only the Pellan and the count. An absent count is what the filter treats as a pull-request
// view that has not been counted yet.
PellanView viewOf(const Pellan& pellan, std::optional<qint64> count) {
    PellanView view;
    view.pellan = pellan;
    view.itemCount = count;
    return view;
}

const Pellan& issuesPellan() {
    // Takes the third entry of Pellan::all(). The cases rely on it not being the pull-request
    // Pellan, so its uncounted views never hide the badge.
    return Pellan::all()[2];
}

// One table row holds the badge passed in, the views, the badge expected back and the expected
// hasSomethingToShow of that result. The name becomes the test suffix through the generator
// lambda.
struct FilterCase {
    const char* name;
    std::optional<Badge> badge;
    QList<PellanView> views;
    std::optional<Badge> shown;
    bool somethingToShow;
};

using pellans::test::PrintTo;

class BadgeFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(BadgeFilter, HidesReviewCountsUntilPullRequestsAreCounted) {
    const FilterCase& c = GetParam();
    const std::optional<Badge> shown = shownBadge(c.badge, c.views);
    EXPECT_EQ(shown, c.shown);
    // Judged on the filtered badge, so a hidden badge reaches hasSomethingToShow as nullopt. The
    // NoBadge and ReviewsBeforeTheCount rows expect nullopt to count as something to show.
    EXPECT_EQ(hasSomethingToShow(shown), c.somethingToShow);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadgeFilter,
    ::testing::Values(
        FilterCase{
            "NoBadge", std::nullopt, {viewOf(Pellan::pullRequests(), 3)}, std::nullopt, true},
        FilterCase{"ReviewsBeforeTheCount",
                   Badge::reviewsRequested(3),
                   {viewOf(issuesPellan(), 1), viewOf(Pellan::pullRequests(), std::nullopt)},
                   std::nullopt,
                   true},
        FilterCase{"SignInBeforeTheCount",
                   Badge::needsSignIn(),
                   {viewOf(Pellan::pullRequests(), std::nullopt)},
                   Badge::needsSignIn(),
                   true},
        FilterCase{"ReviewsCounted",
                   Badge::reviewsRequested(3),
                   {viewOf(Pellan::pullRequests(), 5)},
                   Badge::reviewsRequested(3),
                   true},
        FilterCase{"NoPullRequestsView",
                   Badge::reviewsRequested(3),
                   {viewOf(issuesPellan(), std::nullopt)},
                   Badge::reviewsRequested(3),
                   true},
        FilterCase{"NoReviews",
                   Badge::reviewsRequested(0),
                   {viewOf(Pellan::pullRequests(), 0)},
                   Badge::reviewsRequested(0),
                   false},
        FilterCase{"NoViews", Badge::reviewsRequested(2), {}, Badge::reviewsRequested(2), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadgeFilter, AnUncountedViewAfterACountedOneStillHides) {
    // A matching view with a count does not end the search.
    const QList<PellanView> views{viewOf(Pellan::pullRequests(), 4),
                                  viewOf(Pellan::pullRequests(), std::nullopt)};
    // Both views are pull requests, and the later uncounted one still hides the badge, so every
    // view must be checked, not just the first match.
    EXPECT_EQ(shownBadge(Badge::reviewsRequested(3), views), std::nullopt);
    // A negative review count is treated like zero: nothing to show.
    EXPECT_FALSE(hasSomethingToShow(Badge::reviewsRequested(-1)));
}

} // namespace badgefiltertest
