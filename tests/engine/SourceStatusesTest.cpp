/*
 * Tests functions that summarise stored pellan states. refreshProblem picks the most serious
 * failure, and lastSuccessfulRefreshAt picks the latest refresh time. sourceStatusesOf keeps the
 * states of the given pellans whose source has an account and derives a status per source.
 * NetworkReturn.pathChanged reports when connectivity comes back.
 */
#include "core/engine/NetworkReturn.h"
#include "core/engine/SourceStatusesOf.h"

#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace sourcestatusestest {

using Account = Accounts::Account;

// Builds a state with only its failure and refresh time set. Everything else keeps its default.
PellanState stateOf(std::optional<SourceFailure> failure,
                    std::optional<QDateTime> refreshedAt = std::nullopt) {
    PellanState state;
    state.failure = failure;
    state.refreshedAt = std::move(refreshedAt);
    return state;
}

// Fixed UTC base time. The tests use offsets from it to order refreshes.
const QDateTime monday(QDate(2024, 5, 6), QTime(9, 0), Qt::UTC);

struct ProblemCase {
    const char* name;
    QList<std::optional<SourceFailure>> failures;
    std::optional<SourceFailure> problem;
};

using pellans::test::PrintTo;

class RefreshProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(RefreshProblem, IsTheMostSeriousFailure) {
    PellanStates states;
    for (const auto& failure : GetParam().failures)
        states.insert(QString::number(states.size()), stateOf(failure));
    EXPECT_EQ(refreshProblem(states), GetParam().problem);
}

// The cases fix the ranking: needsSignIn above offline, offline above rateLimited, rateLimited
// above other. No states, or states without failures, give no problem.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshProblem,
    ::testing::Values(
        ProblemCase{"noStates", {}, std::nullopt},
        ProblemCase{"noFailure", {std::nullopt, std::nullopt}, std::nullopt},
        ProblemCase{"offlineAboveRateLimited",
                    {SourceFailure::rateLimited, SourceFailure::offline},
                    SourceFailure::offline},
        ProblemCase{"signInAboveAll",
                    {SourceFailure::other, SourceFailure::offline, SourceFailure::needsSignIn},
                    SourceFailure::needsSignIn},
        ProblemCase{"rateLimitedAboveOther",
                    {SourceFailure::other, std::nullopt, SourceFailure::rateLimited},
                    SourceFailure::rateLimited},
        ProblemCase{"otherAlone", {std::nullopt, SourceFailure::other}, SourceFailure::other}),
    [](const auto& info) { return std::string(info.param.name); });

// States without a refresh time are skipped, including the failed "b". Among a at 60 s, c at 120 s
// and d at 0 s, c wins regardless of key order.
TEST(SourceStatuses, LastRefreshIsTheLatestOfTheStatesThatHaveOne) {
    EXPECT_EQ(lastSuccessfulRefreshAt({}), std::nullopt);
    EXPECT_EQ(lastSuccessfulRefreshAt({{u"a"_s, stateOf(std::nullopt)}}), std::nullopt);
    const PellanStates states{{u"a"_s, stateOf(std::nullopt, monday.addSecs(60))},
                              {u"b"_s, stateOf(SourceFailure::other)},
                              {u"c"_s, stateOf(std::nullopt, monday.addSecs(120))},
                              {u"d"_s, stateOf(std::nullopt, monday)}};
    EXPECT_EQ(lastSuccessfulRefreshAt(states), monday.addSecs(120));
}

// The first Accounts slot is GitHub and the second Linear, so only GitHub has an account here.
// "gone" is not among Pellan::all() and is dropped.
TEST(SourceStatuses, PerSourceFromThePellansWithAnAccount) {
    const PellanStates states{
        {u"notifications"_s, stateOf(SourceFailure::rateLimited, monday)},
        {u"pull-requests"_s, stateOf(SourceFailure::offline, monday.addSecs(60))},
        {u"linear-inbox"_s, stateOf(SourceFailure::needsSignIn, monday.addSecs(120))},
        {u"gone"_s, stateOf(SourceFailure::other, monday.addSecs(180))},
    };
    const SourceStatuses statuses =
        sourceStatusesOf(Pellan::all(), states, Accounts(Account{}, std::nullopt));

    // The Linear state is stored while Linear has no account: it is left out.
    EXPECT_EQ(statuses.states.keys(), (QList<QString>{u"notifications"_s, u"pull-requests"_s}));
    // The GitHub status merges notifications (rateLimited at monday) with pull-requests (offline
    // at +60 s). Offline ranks higher, and +60 s is the later time.
    EXPECT_EQ(statusOf(statuses, SourceName::github),
              (SourceStatus{SourceFailure::offline, monday.addSecs(60)}));
    EXPECT_EQ(statusOf(statuses, SourceName::linear), SourceStatus{});
    // bySource has an entry for every source, even one with no states.
    EXPECT_EQ(statuses.bySource.keys(), allSourceNames());
    EXPECT_FALSE(needsSignIn(statusOf(statuses, SourceName::github)));

    // With a Linear account the linear-inbox state counts too, giving three states and a Linear
    // status that needs sign-in at +120 s.
    const SourceStatuses both =
        sourceStatusesOf(Pellan::all(), states, Accounts(Account{}, Account{}));
    EXPECT_EQ(both.states.size(), 3);
    EXPECT_TRUE(needsSignIn(statusOf(both, SourceName::linear)));
    EXPECT_EQ(statusOf(both, SourceName::linear).lastRefreshAt, monday.addSecs(120));
}

TEST(SourceStatuses, ASourceWithoutStatesHasNeitherProblemNorDate) {
    const SourceStatuses statuses =
        sourceStatusesOf(Pellan::all(), {}, Accounts(Account{}, Account{}));
    EXPECT_TRUE(statuses.states.isEmpty());
    for (const SourceName source : allSourceNames())
        EXPECT_EQ(statusOf(statuses, source), SourceStatus{});

    // Only the Pellans given count: a state of a Pellan left out of the list is dropped.
    const SourceStatuses fewer = sourceStatusesOf(
        {Pellan::issues()}, {{u"pull-requests"_s, stateOf(SourceFailure::other, monday)}},
        Accounts(Account{}, std::nullopt));
    EXPECT_TRUE(fewer.states.isEmpty());
    EXPECT_EQ(statusOf(fewer, SourceName::github), SourceStatus{});
}

TEST(SourceStatuses, TheEmptyValueStillAnswersForEverySource) {
    const SourceStatuses empty;
    for (const SourceName source : allSourceNames())
        EXPECT_EQ(statusOf(empty, source), SourceStatus{});
}

// Only a false-to-true change reports a return. Trace: true gives false, true→false gives false,
// false→false gives false, false→true gives true, true→true gives false.
TEST(NetworkReturn, ReportsOnlyTheNetworkComingBack) {
    NetworkReturn network;
    QList<bool> returned;
    for (const bool online : {true, false, false, true, true})
        returned.append(network.pathChanged(online));
    EXPECT_EQ(returned, (QList<bool>{false, false, false, true, false}));
}

} // namespace sourcestatusestest
