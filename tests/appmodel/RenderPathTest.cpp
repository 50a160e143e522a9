/*
 * Checks the model's render path and what hangs off it. This covers the pulse count when a shown
 * badge count grows, storing and notifying a state only when it differs, and the attention timer
 * that fades and then expires highlights. It also covers the stored flag that keeps the notch
 * shown after a first sign-in, the start sequence, and the core callbacks and their silence once
 * the model is gone. Run updates and the notch view are checked too. Renders go through
 * rig.render, sometimes with an origin, and the attention timer's waits are read from the rig's
 * attention sleeper.
 */
#include "tests/appmodel/ModelRig.h"

#include "app/appmodel/CoreCallbacks.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace renderpathtest {

struct PulseCase {
    const char* name;
    // The badge of the render before; none when the render is the first.
    std::optional<Badge> before;
    // When false, the earlier render is made with uncounted pull requests; the table expects no
    // pulse then, even when 3 becomes 4.
    bool pullRequestsCountedBefore;
    Badge after;
    // Expected pulse total, which must also equal how often pulsesChanged fired.
    qint64 pulses;
};

void PrintTo(const PulseCase& c, std::ostream* out) {
    *out << c.name;
}

class Pulse : public ::testing::TestWithParam<PulseCase> {};

// The signal is connected only after the earlier render, so only the second render's notifications
// are counted.
TEST_P(Pulse, OnlyWhenAShownCountGrows) {
    const PulseCase& c = GetParam();
    ModelRig rig;
    AppModel& model = rig.make();
    if (c.before) {
        AppState before = withBadge(gitHubState(), *c.before);
        rig.render(c.pullRequestsCountedBefore ? before : withUncountedPullRequests(before));
    }
    int notified = 0;
    QObject::connect(&model, &AppModel::pulsesChanged, [&] { ++notified; });
    rig.render(withBadge(gitHubState(), c.after));
    EXPECT_EQ(model.pulses(), c.pulses);
    EXPECT_EQ(notified, int(c.pulses));
    EXPECT_EQ(model.badge(), c.after);
}

// A pulse comes only from a counted badge rising: 3 to 4 pulses, while 3 to 3 and a first render
// do not. A move to needsSignIn does not pulse, but needsSignIn followed by 2 reviews does.
INSTANTIATE_TEST_SUITE_P(
    Table, Pulse,
    ::testing::Values(
        PulseCase{"FirstRender", std::nullopt, true, Badge::reviewsRequested(5), 0},
        PulseCase{"ThreeThenFour", Badge::reviewsRequested(3), true, Badge::reviewsRequested(4), 1},
        PulseCase{"ThreeThenThree", Badge::reviewsRequested(3), true, Badge::reviewsRequested(3),
                  0},
        PulseCase{"ThreeThenSignIn", Badge::reviewsRequested(3), true, Badge::needsSignIn(), 0},
        PulseCase{"SignInThenTwo", Badge::needsSignIn(), true, Badge::reviewsRequested(2), 1},
        PulseCase{"UncountedPullRequestsThenFour", Badge::reviewsRequested(3), false,
                  Badge::reviewsRequested(4), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An equal render writes no state but restarts the attention wait. The first wait's stop is
// requested and a fresh wait runs, so two 3500 ms waits are asked for (the 4 s deadline less the
// half-second fade), with one still pending.
TEST(RenderPath, AnEqualStateNotifiesNoStateObserverButReArmsTheAttentionTimer) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    rig.light(Pellan::notifications().id, rig.clock.now().addSecs(4));
    int stateWrites = 0;
    int attentionWrites = 0;
    QObject::connect(&model, &AppModel::stateChanged, [&] { ++stateWrites; });
    QObject::connect(&model, &AppModel::attentionChanged, [&] { ++attentionWrites; });

    rig.render(gitHubState());
    ASSERT_TRUE(model.attentionWait());
    // A copy shares the stop state, so the replaced wait can be checked after the second render.
    const std::stop_source first = model.attentionWait()->stop;
    rig.render(gitHubState());

    EXPECT_EQ(stateWrites, 0);
    EXPECT_EQ(attentionWrites, 2);
    EXPECT_TRUE(first.stop_requested());
    EXPECT_FALSE(model.attentionWait()->stop.stop_requested());
    settle();
    // The highlight starts fading half a second before it ends.
    EXPECT_EQ(rig.attentionSleeper.requested(),
              (std::vector<Duration>{Duration(3500), Duration(3500)}));
    EXPECT_EQ(rig.attentionSleeper.waitingCount(), 1);
    EXPECT_TRUE(model.attention().expires.contains(Pellan::notifications().id));
}

TEST(RenderPath, ADifferentStateIsStoredAndNotified) {
    ModelRig rig;
    AppModel& model = rig.make();
    int stateWrites = 0;
    QObject::connect(&model, &AppModel::stateChanged, [&] { ++stateWrites; });
    rig.render(gitHubState());
    EXPECT_EQ(stateWrites, 1);
    EXPECT_EQ(model.state(), gitHubState());
}

// With a 4 s deadline, the timer sleeps 3500 ms and marks the Pellan fading while it stays in
// expires. It then sleeps the remaining 500 ms and removes the Pellan from both, after which the
// column folds.
TEST(AttentionTimer, FadesThenExpiresTheHighlight) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    rig.light(Pellan::notifications().id, rig.clock.now().addSecs(4));
    rig.render(gitHubState());
    EXPECT_TRUE(model.isExpanded());

    rig.attentionSleeper.advance(Duration(3500));
    settle();
    EXPECT_TRUE(model.attention().expires.contains(Pellan::notifications().id));
    EXPECT_TRUE(model.attention().fading.contains(Pellan::notifications().id));

    rig.attentionSleeper.advance(Duration(500));
    settle();
    EXPECT_TRUE(model.attention().expires.isEmpty());
    EXPECT_TRUE(model.attention().fading.isEmpty());
    EXPECT_FALSE(model.isExpanded());
    EXPECT_EQ(rig.attentionSleeper.requested(),
              (std::vector<Duration>{Duration(3500), Duration(500)}));
    EXPECT_EQ(rig.attentionSleeper.waitingCount(), 0);
}

// A deadline one second in the past is dropped during the render, with no sleep requested.
TEST(AttentionTimer, APastDeadlineExpiresAtOnce) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    rig.light(Pellan::notifications().id, rig.clock.now().addSecs(-1));
    rig.render(gitHubState());
    EXPECT_TRUE(model.attention().expires.isEmpty());
    EXPECT_TRUE(rig.attentionSleeper.requested().empty());
}

// With no highlight lit there is no wait object and nothing asked of the sleeper.
TEST(AttentionTimer, NoDeadlineStartsNoTimer) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    rig.render(gitHubState());
    EXPECT_FALSE(model.attentionWait());
    EXPECT_TRUE(rig.attentionSleeper.requested().empty());
}

// clearAttention empties the highlights but keeps the baselines recorded by the refresh render, so
// rendering the same state as a refresh again lights nothing. Each call notifies, even when
// nothing changed.
TEST(AttentionTimer, ClearingKeepsTheBaselines) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    rig.render(gitHubState(), AppStateOrigin::refresh());
    rig.light(Pellan::notifications().id, rig.clock.now().addSecs(4));
    const auto baselines = model.attention().baselines.keys();
    ASSERT_FALSE(baselines.isEmpty());
    int attentionWrites = 0;
    QObject::connect(&model, &AppModel::attentionChanged, [&] { ++attentionWrites; });

    model.clearAttention();
    model.clearAttention(); // already clear: still a write
    EXPECT_EQ(attentionWrites, 2);
    EXPECT_TRUE(model.attention().expires.isEmpty());
    EXPECT_EQ(model.attention().baselines.keys(), baselines);
    // An unchanged refresh lights nothing again.
    rig.render(gitHubState(), AppStateOrigin::refresh());
    EXPECT_TRUE(model.attention().expires.isEmpty());
}

// Only a signed-in render turns showsNotch on, and it stores signedInOnce in settings. A waiting
// device flow does not count. Later no-account or signed-out renders leave the notch shown, so
// showsNotchChanged fires once.
TEST(ShowsNotch, ASignedInRenderShowsTheNotchForGood) {
    ModelRig rig;
    AppModel& model = rig.make(noAccountState());
    EXPECT_FALSE(model.showsNotch());
    int writes = 0;
    QObject::connect(&model, &AppModel::showsNotchChanged, [&] { ++writes; });

    rig.render(gitHubState(SignInState::Status::waiting(DeviceCode{})));
    EXPECT_FALSE(model.showsNotch());
    rig.render(gitHubState());
    EXPECT_TRUE(model.showsNotch());
    EXPECT_EQ(rig.settings.value(u"signedInOnce"_s).toBool(), true);
    rig.render(noAccountState());
    rig.render(gitHubState(SignInState::Status::signedOut()));
    EXPECT_TRUE(model.showsNotch());
    EXPECT_EQ(writes, 1);
}

// A connected Linear account alone, with GitHub signed out, is enough to show the notch and store
// the flag.
TEST(ShowsNotch, AConnectedLinearShowsTheNotch) {
    ModelRig rig;
    AppModel& model = rig.make(noAccountState());
    AppState linearOnly = bothSourcesState();
    linearOnly.signInState.status = SignInState::Status::signedOut();
    rig.render(linearOnly);
    EXPECT_TRUE(model.showsNotch());
    EXPECT_TRUE(rig.settings.value(u"signedInOnce"_s).toBool());
}

// The first rig shows that the default is false. The second writes the flag, syncs it to the file,
// and builds the model from a fresh QSettings on that file, so the value has to come from storage.
TEST(ShowsNotch, StartsFromWhatWasStored) {
    {
        ModelRig rig;
        EXPECT_FALSE(rig.make().showsNotch());
    }
    ModelRig rig;
    rig.settings.setValue(u"signedInOnce"_s, true);
    rig.settings.sync();
    QSettings reread(rig.settings.fileName(), QSettings::IniFormat);
    AppModel::Setup setup;
    setup.defaults = &reread;
    setup.now = rig.clock.function();
    AppModel model(gitHubState(), std::move(setup));
    EXPECT_TRUE(model.showsNotch());
}

// Expected order: the refresh, then settings opened on the accounts page, then the resumed
// all-threads run.
TEST(Start, WithoutAnAccountOpensSettingsOnAccounts) {
    ModelRig rig;
    AppModel& model = rig.make(noAccountState());
    run(model.start());
    settle();
    EXPECT_EQ(rig.log,
              (QStringList{u"refresh"_s, u"settings:accounts"_s, u"run:resumeAllThreads"_s}));
    EXPECT_TRUE(model.sendingAllThreads());
}

// A waiting device flow is resumed after the all-threads run, and both come after the refresh.
TEST(Start, AWaitingDeviceFlowResumesAfterTheRefresh) {
    ModelRig rig;
    DeviceCode code;
    code.userCode = u"WDJB-MJHT"_s;
    AppModel& model = rig.make(gitHubState(SignInState::Status::waiting(code)));
    run(model.start());
    settle();
    EXPECT_EQ(rig.log,
              (QStringList{u"refresh"_s, u"run:resumeAllThreads"_s, u"run:resumeSignIn"_s}));
}

// The resume command is held at the gate, yet start has already returned with both entries logged;
// opening the gate at the end lets the held run finish.
TEST(Start, ASignedInStartOnlyRefreshesAndResumesTheRun) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    rig.actor->waitsAtGate = [](const QString& command) {
        return command == u"resumeAllThreads"_s;
    };
    run(model.start()); // does not wait for the resumed run
    EXPECT_EQ(rig.log, (QStringList{u"refresh"_s, u"run:resumeAllThreads"_s}));
    rig.actor->gate.open();
    settle();
}

// Each callback reaches the model. render stores the state, and runsChanged sets every run,
// leaving the unset inbox read empty. refreshStarted and refreshFinished move the in-flight count.
// open logs the URL, ends with looking false, and leaves the presence collapsed.
TEST(CoreCallbacks, ReachTheModelWhileItExists) {
    ModelRig rig;
    AppModel& model = rig.make();
    const CoreCallbacks callbacks = makeCoreCallbacks(&model);

    run(callbacks.render(gitHubState(), AppStateOrigin::local()));
    EXPECT_EQ(model.state(), gitHubState());

    AppCommandRuns runs;
    runs.allThreads = allThreadsIn("counting");
    runs.linearDeletion = deletionIn("finding");
    run(callbacks.runsChanged(runs));
    EXPECT_EQ(model.allThreadsRun(), runs.allThreads);
    EXPECT_EQ(model.linearDeletion(), runs.linearDeletion);
    EXPECT_EQ(model.linearInboxRead(), std::nullopt);

    run(callbacks.refreshStarted());
    EXPECT_EQ(model.refreshesInFlight(), 1);
    EXPECT_EQ(model.lastRefreshAt(), rig.clock.now());
    run(callbacks.refreshFinished());
    run(callbacks.refreshFinished()); // no floor at zero
    EXPECT_EQ(model.refreshesInFlight(), -1);

    model.hoverBegan();
    run(callbacks.open(Url(u"https://github.com/octo/api/pull/12"_s)));
    EXPECT_EQ(rig.log.last(), u"looking:false"_s);
    EXPECT_TRUE(rig.log.contains(u"open:https://github.com/octo/api/pull/12"_s));
    EXPECT_EQ(model.presence().phase, NotchPresence::Phase::collapsed);
}

// After the model is destroyed, every callback still runs to completion but nothing reaches the
// rig's log.
TEST(CoreCallbacks, DoNothingOnceTheModelIsGone) {
    ModelRig rig;
    rig.make();
    const CoreCallbacks callbacks = makeCoreCallbacks(rig.model.get());
    rig.model.reset();
    run(callbacks.render(gitHubState(), AppStateOrigin::refresh()));
    run(callbacks.open(Url(u"https://github.com/octo/api/pull/12"_s)));
    run(callbacks.runsChanged(AppCommandRuns{}));
    run(callbacks.refreshStarted());
    run(callbacks.refreshFinished());
    EXPECT_TRUE(rig.log.isEmpty());
}

// Applying the same runs twice notifies allThreads once, and adding an inbox read notifies only
// that run. The deletion, never set, is never notified.
TEST(ApplyRuns, NotifiesOnlyTheRunsThatChanged) {
    ModelRig rig;
    AppModel& model = rig.make();
    int allThreads = 0;
    int inboxRead = 0;
    int deletion = 0;
    QObject::connect(&model, &AppModel::allThreadsRunChanged, [&] { ++allThreads; });
    QObject::connect(&model, &AppModel::linearInboxReadChanged, [&] { ++inboxRead; });
    QObject::connect(&model, &AppModel::linearDeletionChanged, [&] { ++deletion; });
    AppCommandRuns runs;
    runs.allThreads = allThreadsIn("counting");
    model.applyRuns(runs);
    model.applyRuns(runs);
    runs.linearRead = inboxReadIn("marking");
    model.applyRuns(runs);
    EXPECT_EQ(allThreads, 1);
    EXPECT_EQ(inboxRead, 1);
    EXPECT_EQ(deletion, 0);
}

// notchView is built afresh on each call from the current state and the model's open menus.
TEST(NotchView, IsBuiltFromTheStateAndTheModelsMemory) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubStateWithThread());
    model.setMoreActionsOpen(Pellan::notifications().id);
    const NotchView view = model.notchView();
    EXPECT_TRUE(view.menuOpen);
    model.setMoreActionsOpen(std::nullopt);
    EXPECT_FALSE(model.notchView().menuOpen); // nothing kept from the earlier read
}

} // namespace renderpathtest
