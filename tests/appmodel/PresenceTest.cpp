/*
 * Drives the model's notch presence, which moves through collapsed, opening, open and collapsing
 * phases, using tables of pointer, highlight and notch steps. Each case then checks three records:
 * what was notified, how many refreshes and looking calls the actor got, and which waits the
 * presence sleeper was asked for. Every case builds a fresh ModelRig, records each presenceChanged
 * through recordPhases, and plays its steps through perform, which settles after every step.
 * Further tables check when opening the notch starts a refresh and which running commands
 * dismissMenus drops. Single tests check what closeNotch and the delayed fold clear.
 */
#include "tests/appmodel/ModelRig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace presencetest {

using Phase = NotchPresence::Phase;

// Gives the text the tables compare against; the return after the switch is reached only for a
// value outside the four enumerators, and yields an empty string.
QString phaseName(Phase phase) {
    switch (phase) {
    case Phase::collapsed:
        return u"collapsed"_s;
    case Phase::opening:
        return u"opening"_s;
    case Phase::open:
        return u"open"_s;
    case Phase::collapsing:
        return u"collapsing"_s;
    }
    return {};
}

// Records every notification of the presence, with the phase it carried.
QStringList* recordPhases(AppModel& model) {
    // The list lives on the heap so the lambda can keep appending after this returns; it is freed
    // when the model is destroyed, so the returned pointer is only usable while the model lives.
    auto* phases = new QStringList;
    // The model is the context object, so the connection ends with it; the phase is read from the
    // model when the signal arrives, since the signal carries no argument.
    QObject::connect(&model, &AppModel::presenceChanged, &model,
                     [phases, &model] { phases->append(phaseName(model.presence().phase)); });
    QObject::connect(&model, &QObject::destroyed, [phases] { delete phases; });
    return phases;
}

// Turns each requested duration into its count, in request order, so a case can list the waits as
// plain ints such as {150, 300}.
std::vector<int> waitsOf(const FakeSleeper& sleeper) {
    std::vector<int> waits;
    for (const Duration duration : sleeper.requested())
        waits.push_back(int(duration.count()));
    return waits;
}

// The step kinds a presence case can script; only wait uses Step::ms.
enum class Do { began, ended, wait, light, openNotch, closeNotch };

struct Step {
    Do what;
    int ms = 0;
};

// Builders so a table reads as a step sequence, e.g. {began(), wait(150)}; all but wait leave ms
// at zero.
Step began() {
    return {Do::began};
}
Step ended() {
    return {Do::ended};
}
Step wait(int ms) {
    return {Do::wait, ms};
}
Step light() {
    return {Do::light};
}
Step openNotch() {
    return {Do::openNotch};
}
Step closeNotch() {
    return {Do::closeNotch};
}

// Applies one step to the rig's model and then calls settle, so every check sees the model only
// after each step has been settled.
void perform(ModelRig& rig, const Step& step) {
    AppModel& model = *rig.model;
    switch (step.what) {
    case Do::began:
        model.hoverBegan();
        break;
    case Do::ended:
        model.hoverEnded();
        break;
    case Do::wait:
        // Advances only the presence sleeper; the rig clock and the attention sleeper stay where
        // they are, so this drives the opening and closing delays alone.
        rig.presenceSleeper.advance(Duration(step.ms));
        break;
    case Do::light:
        // Lights the notifications Pellan with a deadline four seconds after the rig clock's now;
        // the Attention cases rely on this highlight to make a hover open without waiting.
        rig.light(Pellan::notifications().id, rig.clock.now().addSecs(4));
        break;
    case Do::openNotch:
        // openNotch gives a task that is driven through run, while closeNotch below is a plain
        // call.
        run(model.openNotch());
        break;
    case Do::closeNotch:
        model.closeNotch();
        break;
    }
    settle();
}

struct PresenceCase {
    const char* name;
    std::vector<Step> steps;
    // The phase at each notification of the presence.
    QStringList phases;
    // How many refreshes the actor is expected to have seen by the end of the steps.
    int refreshes;
    // Each looking value the actor received, in order, e.g. {true, false} for an open followed by
    // a fold.
    QList<bool> looking;
    // The presence waits asked for, in milliseconds.
    std::vector<int> waits;
};

// Lets gtest name a failing case by its name instead of printing the struct's bytes.
void PrintTo(const PresenceCase& c, std::ostream* out) {
    *out << c.name;
}

class PresenceTransitions : public ::testing::TestWithParam<PresenceCase> {};

// Runs the case's steps, then compares the four records. The last check requires that no presence
// wait is still pending, so each case must wait out every delay it starts.
TEST_P(PresenceTransitions, FollowThePointer) {
    const PresenceCase& c = GetParam();
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    const QStringList* phases = recordPhases(model);
    for (const Step& step : c.steps)
        perform(rig, step);
    EXPECT_EQ(*phases, c.phases);
    EXPECT_EQ(rig.actor->refreshes, c.refreshes);
    EXPECT_EQ(rig.actor->looking, c.looking);
    EXPECT_EQ(waitsOf(rig.presenceSleeper), c.waits);
    EXPECT_EQ(rig.presenceSleeper.waitingCount(), 0);
}

// Each case gives its steps, the phases notified, the refresh count, the looking values and the
// waits. The table implies a 150 ms opening delay and a 300 ms closing delay. For example, began
// then wait(100) leaves the 150 wait unfinished, so ended collapses with no refresh, while
// wait(150) opens with one refresh. A repeated began notifies opening again but asks no new wait,
// so 100 plus 50 ends the single 150 wait.
INSTANTIATE_TEST_SUITE_P(
    Table, PresenceTransitions,
    ::testing::Values(
        PresenceCase{"InAndOutWithinTheOpeningDelay",
                     {began(), wait(100), ended(), wait(100)},
                     {u"opening"_s, u"collapsed"_s},
                     0,
                     {},
                     {150}},
        PresenceCase{"OpensAfterTheOpeningDelay",
                     {began(), wait(150)},
                     {u"opening"_s, u"open"_s},
                     1,
                     {true},
                     {150}},
        PresenceCase{"OutAndBackWithinTheClosingDelay",
                     {began(), wait(150), ended(), wait(200), began(), wait(300)},
                     {u"opening"_s, u"open"_s, u"collapsing"_s, u"open"_s},
                     1,
                     {true},
                     {150, 300}},
        PresenceCase{"FoldsAfterTheClosingDelay",
                     {began(), wait(150), ended(), wait(300)},
                     {u"opening"_s, u"open"_s, u"collapsing"_s, u"collapsed"_s},
                     1,
                     {true, false},
                     {150, 300}},
        PresenceCase{"RepeatedHoverWhileOpeningKeepsOneWait",
                     {began(), wait(100), began(), wait(50)},
                     {u"opening"_s, u"opening"_s, u"open"_s},
                     1,
                     {true},
                     {150}},
        PresenceCase{"RepeatedLeaveWhileCollapsingKeepsOneWait",
                     {began(), wait(150), ended(), wait(200), ended(), wait(100)},
                     {u"opening"_s, u"open"_s, u"collapsing"_s, u"collapsing"_s, u"collapsed"_s},
                     1,
                     {true, false},
                     {150, 300}},
        PresenceCase{
            "AttentionOpensAtOnceFromCollapsed", {light(), began()}, {u"open"_s}, 1, {true}, {}},
        PresenceCase{"AttentionOpensAtOnceFromOpening",
                     {began(), wait(50), light(), began(), wait(200)},
                     {u"opening"_s, u"open"_s},
                     1,
                     {true},
                     {150}},
        PresenceCase{"AttentionReopensFromCollapsingWithoutOpeningAgain",
                     {began(), wait(150), light(), ended(), began(), wait(300)},
                     {u"opening"_s, u"open"_s, u"collapsing"_s, u"open"_s},
                     1,
                     {true},
                     {150, 300}},
        PresenceCase{"OpenNotchWhileOpenRunsTheOpeningAgain",
                     {openNotch(), openNotch()},
                     {u"open"_s, u"open"_s},
                     1,
                     {true, true},
                     {}},
        PresenceCase{"OpenNotchWhileOpeningCancelsTheWait",
                     {began(), openNotch(), wait(150)},
                     {u"opening"_s, u"open"_s},
                     1,
                     {true},
                     {150}},
        PresenceCase{"CloseWhileCollapsedStillStopsLooking",
                     {closeNotch()},
                     {u"collapsed"_s},
                     0,
                     {false},
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An age of the last refresh and how many refreshes opening the notch is then expected to start.
struct AgeCase {
    const char* name;
    // How long ago the last refresh started; none for no refresh since launch.
    std::optional<int> agoMs;
    int refreshes;
};

void PrintTo(const AgeCase& c, std::ostream* out) {
    *out << c.name;
}

class OpeningRefresh : public ::testing::TestWithParam<AgeCase> {};

// When agoMs is set, a refresh starts and finishes at the clock's now, and the clock then moves on
// by agoMs. The table puts the threshold strictly above 30000 ms: exactly 30000 starts no refresh,
// while 30001 starts one.
TEST_P(OpeningRefresh, OnlyWhenTheLastRefreshStartedOverThirtySecondsAgo) {
    const AgeCase& c = GetParam();
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    if (c.agoMs) {
        // refreshStarted stamps lastRefreshAt with the clock's now (the CoreCallbacks test checks
        // this), so the age counts from the start of the refresh.
        model.refreshStarted();
        model.refreshFinished();
        rig.clock.advance(Duration(*c.agoMs));
    }
    run(model.openNotch());
    EXPECT_EQ(rig.actor->refreshes, c.refreshes);
    EXPECT_EQ(rig.actor->looking, QList<bool>{true});
}

// A model that never refreshed starts one on open. Looking is {true} in every row, whether or not
// a refresh starts.
INSTANTIATE_TEST_SUITE_P(Table, OpeningRefresh,
                         ::testing::Values(AgeCase{"NeverRefreshed", std::nullopt, 1},
                                           AgeCase{"TenSecondsAgo", 10000, 0},
                                           AgeCase{"ExactlyThirtySecondsAgo", 30000, 0},
                                           AgeCase{"ThirtySecondsAndAMillisecondAgo", 30001, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refresh started 5 s earlier and still unfinished keeps refreshesInFlight at 1; opening then
// starts no second refresh.
TEST(Presence, ARefreshStillRunningCountsAsRecent) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    model.refreshStarted(); // never finishes
    rig.clock.advance(Duration(5000));
    run(model.openNotch());
    EXPECT_EQ(rig.actor->refreshes, 0);
    EXPECT_EQ(model.refreshesInFlight(), 1);
}

TEST(Presence, LeavingWhileTheOpeningRefreshRunsCancelsTheOpeningStep) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    // Every command blocks at the actor's gate, so the refresh started by the opening step is
    // still running when the pointer leaves.
    rig.actor->waitsAtGate = [](const QString&) { return true; };
    model.hoverBegan();
    rig.presenceSleeper.advance(Duration(150));
    settle();
    ASSERT_EQ(model.presence().phase, Phase::open);
    ASSERT_TRUE(model.presenceWait());
    // A copy of the stop source shares its stop state, so the stop request can still be read after
    // hoverEnded changes the model's wait.
    const std::stop_source opening = model.presenceWait()->stop;
    model.hoverEnded();
    // Leaving asks the running opening step to stop, yet the fold still waits out the full 300 ms
    // closing delay.
    EXPECT_TRUE(opening.stop_requested());
    EXPECT_EQ(model.presence().phase, Phase::collapsing);
    rig.presenceSleeper.advance(Duration(300));
    settle();
    EXPECT_EQ(model.presence().phase, Phase::collapsed);
    EXPECT_EQ(rig.actor->looking, (QList<bool>{true, false}));
}

// Closing a notch that was never opened still clears the highlight, the shown lists, both menus
// and the two cancellable runs, and tells the actor to stop looking.
TEST(Presence, CloseNotchWhileCollapsedStillClearsEverything) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    rig.render(gitHubState());
    rig.light(Pellan::notifications().id, rig.clock.now().addSecs(4));
    model.setFinishedShown({Pellan::pullRequests().id});
    model.setMoreActionsOpen(Pellan::notifications().id);
    model.setThreadActionsOpen(u"thread-1"_s);
    model.setAllThreadsRun(allThreadsIn("confirming"));
    model.setLinearDeletion(deletionIn("finding"));
    int attentionWrites = 0;
    QObject::connect(&model, &AppModel::attentionChanged, [&] { ++attentionWrites; });

    model.closeNotch();
    settle();

    EXPECT_EQ(model.presence().phase, Phase::collapsed);
    EXPECT_TRUE(model.attention().expires.isEmpty());
    // The whole close makes a single attention write. The runs set above (confirming and finding)
    // each send their cancel command, in the order checked next.
    EXPECT_EQ(attentionWrites, 1);
    EXPECT_TRUE(model.finishedShown().isEmpty());
    EXPECT_EQ(model.moreActionsOpen(), std::nullopt);
    EXPECT_EQ(model.threadActionsOpen(), std::nullopt);
    EXPECT_EQ(model.allThreadsRun(), std::nullopt);
    EXPECT_EQ(model.linearDeletion(), std::nullopt);
    EXPECT_EQ(rig.actor->sent,
              (QStringList{u"notch:cancelAllThreads"_s, u"notch:cancelLinearDeletion"_s}));
    EXPECT_EQ(rig.actor->looking, QList<bool>{false});
    EXPECT_FALSE(model.isExpanded());
}

// A hover fold after 300 ms empties finishedShown but keeps the attention highlight, which holds
// isExpanded true; only closeNotch drops the highlight as well.
TEST(Presence, TheDelayedFoldKeepsTheHighlightsAndCloseNotchRemovesThem) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    model.hoverBegan();
    rig.presenceSleeper.advance(Duration(150));
    settle();
    model.setFinishedShown({Pellan::pullRequests().id});
    rig.light(Pellan::notifications().id, rig.clock.now().addSecs(4));

    model.hoverEnded();
    rig.presenceSleeper.advance(Duration(300));
    settle();
    EXPECT_EQ(model.presence().phase, Phase::collapsed);
    EXPECT_TRUE(model.finishedShown().isEmpty());
    EXPECT_TRUE(model.attention().expires.contains(Pellan::notifications().id));
    EXPECT_TRUE(model.isExpanded()); // the highlight keeps the column out

    model.closeNotch();
    EXPECT_TRUE(model.attention().expires.isEmpty());
    EXPECT_FALSE(model.isExpanded());
}

struct DismissCase {
    const char* name;
    std::optional<AllThreadsRun> allThreads;
    std::optional<LinearDeletionRun> deletion;
    std::optional<LinearInboxReadRun> inboxRead;
    // Whether each run is expected to survive dismissMenus; the inbox-read run has no flag because
    // it is compared whole after settling.
    bool allThreadsKept;
    bool deletionKept;
    QStringList sent;
};

void PrintTo(const DismissCase& c, std::ostream* out) {
    *out << c.name;
}

class DismissMenus : public ::testing::TestWithParam<DismissCase> {};

// Both menus close in every case. Whether a run goes depends on its stage, and each dropped run
// sends one cancel command.
TEST_P(DismissMenus, DropsOnlyRunsThatAsk) {
    const DismissCase& c = GetParam();
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    model.setMoreActionsOpen(Pellan::notifications().id);
    model.setThreadActionsOpen(u"thread-1"_s);
    model.setAllThreadsRun(c.allThreads);
    model.setLinearDeletion(c.deletion);
    model.setLinearInboxRead(c.inboxRead);

    model.dismissMenus();
    // The copies go at once, before any cancel is answered.
    EXPECT_EQ(model.allThreadsRun().has_value(), c.allThreadsKept);
    EXPECT_EQ(model.linearDeletion().has_value(), c.deletionKept);
    // Settling comes only after the immediate checks, so the sent commands compared below include
    // every cancel dismissMenus queued.
    settle();

    EXPECT_EQ(model.moreActionsOpen(), std::nullopt);
    EXPECT_EQ(model.threadActionsOpen(), std::nullopt);
    // No row expects dismissMenus to change an inbox-read run.
    EXPECT_EQ(model.linearInboxRead(), c.inboxRead);
    EXPECT_EQ(rig.actor->sent, c.sent);
}

// Confirming and counting all-threads runs and a finding deletion are dropped and each sends its
// cancel. Sending or ended all-threads runs, a deleting deletion and a marking inbox read are kept
// and send nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, DismissMenus,
    ::testing::Values(
        DismissCase{"SendingAllThreadsStays", allThreadsIn("sending"), {}, {}, true, false, {}},
        DismissCase{"EndedAllThreadsStays", allThreadsIn("ended"), {}, {}, true, false, {}},
        DismissCase{"ConfirmingAllThreadsGoes",
                    allThreadsIn("confirming"),
                    {},
                    {},
                    false,
                    false,
                    {u"notch:cancelAllThreads"_s}},
        DismissCase{"CountingAllThreadsGoes",
                    allThreadsIn("counting"),
                    {},
                    {},
                    false,
                    false,
                    {u"notch:cancelAllThreads"_s}},
        DismissCase{"FindingDeletionGoes",
                    {},
                    deletionIn("finding"),
                    {},
                    false,
                    false,
                    {u"notch:cancelLinearDeletion"_s}},
        DismissCase{"DeletingDeletionStays", {}, deletionIn("deleting"), {}, false, true, {}},
        DismissCase{"InboxReadMarkingStays", {}, {}, inboxReadIn("marking"), false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace presencetest
