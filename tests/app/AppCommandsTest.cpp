// The command actor: its one start-up, the refresh, the run readers and the switch of the
// engine's looking flag.

#include "tests/app/CommandRig.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace appcommandstest {

// Both tasks are made while the migration is held at its gate, and nothing is recorded until it
// opens; afterwards one migration and one setSource event per source show that the refresh and the
// command shared a single start-up.
TEST(AppCommandsStart, ARefreshAndACommandAtOnceShareOneStartUpAndOneMigration) {
    // A present but empty legacy list, not nullopt, gives the store a migration to run, so the
    // start-up has a step the gate can hold.
    CommandRig rig({}, QList<LegacyPellan>{});
    Gate migration;
    rig.store->migrationGate = &migration;
    // A stored GitHub token and no Linear credentials give the expected "github on" and "linear
    // off".
    rig.tokens->stored = u"token"_s;

    auto refreshed = rig.commands->refresh();
    auto toggled = rig.commands->run(AppCommand::toggleUnreadsOnly(u"notifications"_s));
    // legacyPellans enters the store with logging off, so even the held start-up has recorded
    // nothing yet.
    EXPECT_TRUE(rig.events->isEmpty());
    migration.open();

    EXPECT_TRUE(run(std::move(refreshed)));
    EXPECT_TRUE(run(std::move(toggled)));
    // migrations rises on every legacyPellans call, before the gate, so a count of 1 means no
    // second call even reached the store.
    EXPECT_EQ(rig.store->migrations, 1);
    EXPECT_EQ(rig.events->count(u"engine.setSource github on"_s), 1);
    EXPECT_EQ(rig.events->count(u"engine.setSource linear off"_s), 1);
    // The start-up came first (the migration, then the sources); the refresh and the
    // command ran after it.
    EXPECT_EQ(rig.events->mid(0, 3),
              (QStringList{u"store.setDroppedPellans"_s, u"engine.setSource github on"_s,
                           u"engine.setSource linear off"_s}));

    // Later calls find the start-up done.
    rig.events->clear();
    // With the events cleared, only the refresh's own four steps appear; no store or setSource
    // event shows up, so the start-up is not repeated.
    EXPECT_TRUE(rig.refresh());
    EXPECT_EQ(*rig.events, (QStringList{u"refreshStarted"_s, u"engine.refresh"_s,
                                        u"render refresh"_s, u"refreshFinished"_s}));
}

// One case of the start-up test: the stored GitHub token and Linear text, whether reading each
// fails, and the exact events the start-up must record; name becomes the case's suffix.
struct Credentials {
    const char* name;
    std::optional<QString> token;
    bool tokenUnreadable;
    std::optional<QString> linear;
    bool linearUnreadable;
    QStringList registered;
};

using pellans::test::PrintTo;

class AppCommandsStartUp : public ::testing::TestWithParam<Credentials> {};

// An unreadable keyring is no sign-out: the source stays registered and its fetch tells.
TEST_P(AppCommandsStartUp, RegistersEachSourceByItsStoredCredentials) {
    const Credentials& c = GetParam();
    CommandRig rig;
    rig.tokens->stored = c.token;
    rig.tokens->failReading = c.tokenUnreadable;
    rig.linearTokens->stored = c.linear;
    rig.linearTokens->failReading = c.linearUnreadable;
    // From here on, critical messages of the commands category are captured, so the check below
    // shows that no case, unreadable ones included, logs an error.
    const CommandsLog log;

    run(rig.commands->start());

    // The start-up records only the two setSource events, GitHub first.
    EXPECT_EQ(*rig.events, c.registered);
    EXPECT_TRUE(log.errors().isEmpty());
}

// The encoded form of a Linear API key, stored as the Linear text in the "both" case; "not json"
// below is text that does not decode, which registers Linear off while GitHub stays on.
const QString apiKey = LinearCredentials::apiKey(u"key"_s).encoded();

// A failing read registers its source on, like a stored credential; only an absent or undecodable
// credential turns it off.
INSTANTIATE_TEST_SUITE_P(
    Credentials, AppCommandsStartUp,
    ::testing::Values(
        Credentials{"none",
                    std::nullopt,
                    false,
                    std::nullopt,
                    false,
                    {u"engine.setSource github off"_s, u"engine.setSource linear off"_s}},
        Credentials{"both",
                    u"token"_s,
                    false,
                    apiKey,
                    false,
                    {u"engine.setSource github on"_s, u"engine.setSource linear on"_s}},
        Credentials{"unreadable",
                    std::nullopt,
                    true,
                    std::nullopt,
                    true,
                    {u"engine.setSource github on"_s, u"engine.setSource linear on"_s}},
        Credentials{"undecodableLinear",
                    u"token"_s,
                    false,
                    u"not json"_s,
                    false,
                    {u"engine.setSource github on"_s, u"engine.setSource linear off"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

// The store throws from legacyPellans after counting the call; the command still answers true, the
// error is logged with its prefix and both sources are still registered.
TEST(AppCommandsStart, AFailedMigrationIsLoggedAndTheStartGoesOn) {
    CommandRig rig({}, QList<LegacyPellan>{});
    rig.store->failing.insert(u"legacyPellans"_s);
    const CommandsLog log;

    EXPECT_TRUE(rig.run(AppCommand::dismissDroppedPellans()));

    EXPECT_EQ(log.errors(),
              QStringList{u"Moving to the fixed Pellans failed: legacyPellans failed"_s});
    EXPECT_EQ(rig.events->mid(0, 2),
              (QStringList{u"engine.setSource github off"_s, u"engine.setSource linear off"_s}));
    // The transaction does not run the migration again.
    EXPECT_EQ(rig.store->migrations, 1);
}

TEST(AppCommandsRefresh, AFailingRefreshStillEndsAndAnswersFalse) {
    CommandRig rig;
    // started() runs the start-up and then clears the events and renders, so the list below holds
    // only the refresh.
    rig.started();
    // The engine records engine.refresh before throwing, which is why that event still appears.
    rig.engine->failing.insert(u"refresh"_s);
    const CommandsLog log;

    EXPECT_FALSE(rig.refresh());

    EXPECT_EQ(*rig.events, (QStringList{u"refreshStarted"_s, u"engine.refresh"_s,
                                        u"render refresh"_s, u"refreshFinished"_s}));
    EXPECT_EQ(log.errors(), QStringList{u"Refresh failed: refresh failed"_s});
}

// The failing sign-in state makes the state load throw, so unlike the case above no render event
// sits between engine.refresh and refreshFinished.
TEST(AppCommandsRefresh, AnUnrenderableStateFailsTheRefreshWithoutARender) {
    CommandRig rig;
    rig.started();
    rig.store->failing.insert(u"signInState"_s);
    const CommandsLog log;

    EXPECT_FALSE(rig.refresh());

    EXPECT_EQ(*rig.events,
              (QStringList{u"refreshStarted"_s, u"engine.refresh"_s, u"refreshFinished"_s}));
    EXPECT_EQ(log.errors(), QStringList{u"Refresh failed: signInState failed"_s});
}

// runs() reads the engine's three run values as they are; publishRuns hands them to runsChanged
// first and then renders with the given origin, and the published value equals the one read.
TEST(AppCommandsRuns, ReadsTheEngineAndPublishesBeforeTheRender) {
    CommandRig rig;
    rig.started();
    rig.engine->allThreads =
        AllThreadsRun{AllThreadsAction::done, AllThreadsRun::Step::counting(3), false};
    rig.engine->linearRead = LinearInboxReadRun::marking(2);
    rig.engine->deletion =
        LinearDeletionRun{LinearDeletion::deleteRead, LinearDeletionRun::Step::finding()};

    const AppCommandRuns runs = rig.commands->runs();
    EXPECT_EQ(runs.allThreads, rig.engine->allThreads);
    EXPECT_EQ(runs.linearRead, rig.engine->linearRead);
    EXPECT_EQ(runs.linearDeletion, rig.engine->deletion);

    run(rig.commands->publishRuns(AppStateOrigin::loadMore(u"issues"_s)));
    EXPECT_EQ(*rig.events, (QStringList{u"runs"_s, u"render loadMore(issues)"_s}));
    ASSERT_EQ(rig.published.size(), 1);
    EXPECT_EQ(rig.published[0], runs);
}

// The runs are published, but the render's load of the Linear sign-in state throws, so only "runs"
// is recorded and the failure is logged under the run progress prefix.
TEST(AppCommandsRuns, AFailedPublishingRenderIsLogged) {
    CommandRig rig;
    rig.started();
    rig.store->failing.insert(u"linearSignInState"_s);
    const CommandsLog log;

    run(rig.commands->publishRuns(AppStateOrigin::local()));

    EXPECT_EQ(*rig.events, QStringList{u"runs"_s});
    EXPECT_EQ(log.errors(),
              QStringList{u"Reading run progress failed: linearSignInState failed"_s});
}

// Equal values must hash equally; the inequalities hold for these particular values: one with a
// Linear read run, one with a Linear deletion run and one with neither.
TEST(AppCommandsRuns, RunsHashByPresenceThenValue) {
    const AppCommandRuns none;
    AppCommandRuns one;
    one.linearRead = LinearInboxReadRun::finding();
    AppCommandRuns same = one;
    AppCommandRuns other;
    other.linearDeletion =
        LinearDeletionRun{LinearDeletion::deleteAll, LinearDeletionRun::Step::finding()};
    EXPECT_EQ(qHash(one), qHash(same));
    EXPECT_NE(qHash(one), qHash(none));
    EXPECT_NE(qHash(one), qHash(other));
    EXPECT_NE(one, other);
}

// setLooking goes straight to the engine without calling start(); FakeEngine::setLooking records
// nothing, and a start-up would have recorded setSource events.
TEST(AppCommandsLooking, SetsTheEngineFlagWithoutTheStartUp) {
    CommandRig rig;
    rig.commands->setLooking(true);
    EXPECT_TRUE(rig.engine->looking);
    rig.commands->setLooking(false);
    EXPECT_FALSE(rig.engine->looking);
    EXPECT_TRUE(rig.events->isEmpty());
}

} // namespace appcommandstest
