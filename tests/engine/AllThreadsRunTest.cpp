/*
 * Tests the engine's run that applies one action, done or unsubscribe, to every counted thread,
 * through its counting, confirming, sending and ended steps. Each test builds an EngineRig and
 * scripts its fake GitHub source: count pages in countPages, per-thread answers in acts keyed by
 * "action id", and each answer optionally held behind a Gate so the test can look at the engine
 * while work is in flight. Changes collects every run state the engine tells through its callback,
 * so tests check both the final run and the sequence told. Counting comes first, then
 * confirmAllThreads sends, and cancel, stop and resume are tried against each step, along with
 * what the store keeps: done marks, the all-done date, the notifications items and the stored run.
 */
#include "core/engine/RefreshEngine.h"
#include "core/github/EveryThreadCount.h"

#include "tests/engine/EngineFakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;
using namespace std::chrono_literals;

namespace allthreadsruntest {

// Key of the notifications state in the store's states and of the page maps the follow-up fetch
// asks for.
const QString notifications = u"notifications"_s;

using Action = AllThreadsAction;
using Step = AllThreadsRun::Step;
using Sending = AllThreadsRun::Sending;
using Changes = RunChanges<AllThreadsRun>;

// The date goes through at(), so counted(u"T1"_s, 10) and threadItem(u"T1"_s, 10) name the same
// moment and the engine can compare a counted thread with its stored item.
CountedThread counted(const QString& id, qint64 updated, bool unread = true) {
    return CountedThread{id, at(updated), unread};
}

// Six threads T1..T6, counted with the dates 10..60.
QList<CountedThread> sixThreads() {
    QList<CountedThread> threads;
    for (int i = 1; i <= 6; ++i)
        threads.append(counted(u"T"_s + QString::number(i), 10 * i));
    return threads;
}

// Builds a run whose step is already sending, so resume tests can store it directly without
// counting first.
AllThreadsRun sendingRun(Sending record, Action action = Action::done, bool unreadOnly = false) {
    return AllThreadsRun{action, Step::sending(std::move(record)), unreadOnly};
}

// total is read from pending before pending is moved into the record; reading it afterwards would
// see the moved-from list. Callers that resume a partly answered run override total afterwards.
Sending sendingOf(QList<CountedThread> pending, std::optional<QDateTime> countedThrough = {},
                  std::optional<QDateTime> pausedUntil = {}) {
    Sending record;
    record.total = pending.size();
    record.pending = std::move(pending);
    record.pausedUntil = std::move(pausedUntil);
    record.countedThrough = std::move(countedThrough);
    return record;
}

void storeNotifications(EngineRig& rig, QList<Item> items,
                        std::optional<CutOff> cutOff = std::nullopt) {
    // Starts from the store's current states and replaces only the notifications entry, so any
    // other state already stored is kept.
    PellanStates states = rig.store->states();
    PellanState state = stateOf(Pellan::notifications(), std::move(items));
    state.cutOff = std::move(cutOff);
    states.insert(notifications, state);
    rig.store->putStates(states);
}

// Reads the all-done date the store holds; it stays nullopt until a run sets it.
std::optional<QDateTime> allDoneThrough(EngineRig& rig) {
    return run(rig.store->allDoneThrough());
}

// Counts to a confirming run over the threads.
void countToConfirming(EngineRig& rig, Changes& changes, QList<CountedThread> threads,
                       Action action = Action::done) {
    // One count page holding all the threads, with no pause and no gate, so counting finishes in a
    // single request.
    rig.github->countPages = {{std::move(threads), std::nullopt, nullptr}};
    run(rig.engine.countAllThreads(action, changes.callback()));
    // An ASSERT inside a void helper only leaves the helper; the calling test goes on, so the
    // failure shows up in its later checks too.
    ASSERT_TRUE(rig.engine.allThreadsRun() && rig.engine.allThreadsRun()->step.asConfirming());
}

// Null both when there is no run and when the run is at another step, so loops over told runs can
// skip those in one test.
const Sending* sendingStep(const std::optional<AllThreadsRun>& run) {
    return run ? run->step.asSending() : nullptr;
}

// ---- Sending ----

TEST(AllThreadsSending, SixThreadsGoOutFourAtATimeAndAllEndDone) {
    EngineRig rig;
    Changes changes;
    const QList<CountedThread> threads = sixThreads();
    // The stored list holds T1 twice, at 10 and at 5, plus X and T6. After sending, only X may
    // remain, so every item of a sent thread is removed, whatever its date.
    storeNotifications(rig, {threadItem(u"T1"_s, 10), threadItem(u"X"_s, 0),
                             threadItem(u"T6"_s, 60), threadItem(u"T1"_s, 5)});
    countToConfirming(rig, changes, threads);

    // One gate per thread, in the order of threads, so gates[1] holds T2's answer.
    std::vector<std::unique_ptr<Gate>> gates;
    for (const CountedThread& thread : threads) {
        gates.push_back(std::make_unique<Gate>());
        rig.github->acts[u"done "_s + thread.threadId] = {
            {ActionResult::succeeded(), gates.back().get()}};
    }
    auto confirming = rig.engine.confirmAllThreads(changes.callback());
    // With every answer held, only four actions start: at most four are in flight at once.
    settle();
    EXPECT_EQ(rig.github->actions,
              (QStringList{u"done T1"_s, u"done T2"_s, u"done T3"_s, u"done T4"_s}));
    // Answering T2 frees one slot, and exactly one more action, T5, goes out.
    gates[1]->open();
    settle();
    EXPECT_EQ(rig.github->actions.size(), 5);
    EXPECT_EQ(rig.github->actions.last(), u"done T5"_s);
    for (const auto& gate : gates)
        gate->open();
    run(std::move(confirming));

    // ended(6, 0): six threads answered, none refused.
    EXPECT_EQ(rig.engine.allThreadsRun(), (AllThreadsRun{Action::done, Step::ended(6, 0), false}));
    DoneThreads marks;
    for (const CountedThread& thread : threads)
        marks.insert(thread.threadId, thread.updatedAt);
    EXPECT_EQ(rig.store->done(), marks);
    // X is the only item that is no thread of the run, so it is the only one left.
    EXPECT_EQ(rig.store->states().value(notifications).items, QList<Item>{threadItem(u"X"_s, 0)});
    // The all-done date becomes the latest counted date, T6's at(60).
    EXPECT_EQ(allDoneThrough(rig), at(60));
    EXPECT_EQ(run(rig.store->allThreadsRun()), rig.engine.allThreadsRun());
    // Progress was told after every answer: the last sending step had answered all six.
    const Sending* last = nullptr;
    // Keeps the last sending step told; it must show all six answered with nothing pending, so
    // progress is told after the final answer as well.
    for (const auto& told : changes.runs) {
        if (const Sending* record = sendingStep(told))
            last = record;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->answered, 6);
    EXPECT_TRUE(last->pending.isEmpty());
}

TEST(AllThreadsSending, ARateLimitLetsTheOthersAnswerThenPausesAndRetriesFirst) {
    EngineRig rig;
    Changes changes;
    QList<CountedThread> threads = sixThreads();
    // Five threads, T1..T5: four fill the slots and T5 waits for one to free.
    threads.removeLast();
    countToConfirming(rig, changes, threads);
    Gate first;
    Gate others;
    // T1 is answered as rate limited with a retry date of at(1600); the clock stands at at(1000).
    rig.github->acts[u"done T1"_s] = {
        {ActionResult::failed(SourceFailure::rateLimited, at(1600)), &first}};
    // T2..T4 share one gate, so all three stay in flight while T1's refusal comes in.
    for (const QString& id : {u"T2"_s, u"T3"_s, u"T4"_s})
        rig.github->acts[u"done "_s + id] = {{ActionResult::succeeded(), &others}};

    auto confirming = rig.engine.confirmAllThreads(changes.callback());
    settle();
    // T1's rate limit arrives while three actions are still out; T5 must not start.
    first.open();
    settle();
    // The three still in flight are waited for; nothing new starts.
    EXPECT_EQ(rig.github->actions.size(), 4);
    const std::optional<AllThreadsRun> current = rig.engine.allThreadsRun();
    const Sending* paused = sendingStep(current);
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(paused->pausedUntil, at(1600));
    EXPECT_EQ(paused->answered, 0);
    // The rate-limited T1 goes back to the front of pending, ahead of T5.
    EXPECT_EQ(paused->pending.first().threadId, u"T1"_s);
    // No sleep is asked yet: the pause waits for the three answers still in flight.
    EXPECT_TRUE(rig.sleeper.requested().empty());

    others.open();
    run(std::move(confirming));
    // The single sleep lasts from at(1000) to the retry date at(1600), that is 600s. After it T1
    // is sent again before T5.
    EXPECT_EQ(rig.sleeper.requested(), std::vector<Duration>{600s});
    EXPECT_EQ(rig.github->actions, (QStringList{u"done T1"_s, u"done T2"_s, u"done T3"_s,
                                                u"done T4"_s, u"done T1"_s, u"done T5"_s}));
    // The pause was published as removed before the thread was sent again.
    bool removed = false;
    // Walks consecutive told runs and looks for a step that had a pause followed by one without.
    // The last such change must already count T2..T4 as answered (3), so the cleared pause is told
    // before T1 goes out again.
    for (qsizetype i = 1; i < changes.runs.size(); ++i) {
        const Sending* before = sendingStep(changes.runs[i - 1]);
        const Sending* after = sendingStep(changes.runs[i]);
        if (before && after && before->pausedUntil && !after->pausedUntil)
            removed = after->answered == 3;
    }
    EXPECT_TRUE(removed);
    EXPECT_EQ(rig.engine.allThreadsRun(), (AllThreadsRun{Action::done, Step::ended(5, 0), false}));
}

// One case of the pause length: the retry date each thread's rate limit carries and the single
// sleep expected.
struct PauseCase {
    const char* name;
    // One entry per thread, T1, T2, ...; nullopt means the answer gives no retry date.
    QList<std::optional<QDateTime>> retries;
    Duration waited;
};

using pellans::test::PrintTo;

class SendingPause : public ::testing::TestWithParam<PauseCase> {};

// Every thread is refused as rate limited behind one shared gate, so all refusals arrive together
// and the engine must pick one pause from all of them.
TEST_P(SendingPause, LastsUntilTheLatestRetryDateAndAtLeastASecond) {
    const PauseCase& c = GetParam();
    EngineRig rig;
    Changes changes;
    QList<CountedThread> threads;
    Gate answering;
    for (qsizetype i = 0; i < c.retries.size(); ++i) {
        const QString id = u"T"_s + QString::number(i + 1);
        threads.append(counted(id, 10));
        // Each thread has one scripted answer, the rate-limited refusal. The test still expects
        // every thread to end answered and none refused after the pause.
        rig.github->acts[u"done "_s + id] = {
            {ActionResult::failed(SourceFailure::rateLimited, c.retries[i]), &answering}};
    }
    countToConfirming(rig, changes, threads);
    auto confirming = rig.engine.confirmAllThreads(changes.callback());
    settle();
    answering.open();
    run(std::move(confirming));
    // Exactly one sleep, whatever the number of refusals.
    EXPECT_EQ(rig.sleeper.requested(), std::vector<Duration>{c.waited});
    EXPECT_EQ(rig.engine.allThreadsRun(),
              (AllThreadsRun{Action::done, Step::ended(threads.size(), 0), false}));
}

// The clock stands at at(1000).
INSTANTIATE_TEST_SUITE_P(Cases, SendingPause,
                         ::testing::Values(PauseCase{"noRetryDate", {std::nullopt}, 60s},
                                           PauseCase{"aPastDate", {at(900)}, 1s},
                                           PauseCase{"twoDates", {at(1100), at(1300)}, 300s},
                                           PauseCase{
                                               "twoDatesLaterFirst", {at(1300), at(1100)}, 300s}),
                         [](const auto& info) { return std::string(info.param.name); });

// T1 is stored with date 50 but was counted at 10, so it changed after counting; T2 is stored and
// counted at 10.
TEST(AllThreadsSending, AThreadChangedSinceItWasCountedIsSkipped) {
    EngineRig rig;
    Changes changes;
    // Items are stored before counting, so the engine compares them with the counted dates when it
    // sends.
    storeNotifications(rig, {threadItem(u"T1"_s, 50), threadItem(u"T2"_s, 10)});
    countToConfirming(rig, changes, {counted(u"T1"_s, 10), counted(u"T2"_s, 10)});
    run(rig.engine.confirmAllThreads(changes.callback()));

    EXPECT_EQ(rig.github->actions, QStringList{u"done T2"_s});
    EXPECT_EQ(rig.engine.allThreadsRun(), (AllThreadsRun{Action::done, Step::ended(1, 0), false}));
    bool skipped = false;
    for (const auto& told : changes.runs) {
        const Sending* record = sendingStep(told);
        // The skipped thread leaves the run altogether: a sending step with total 1, not 2,
        // answered 0 and only T2 pending must have been told.
        if (record && record->total == 1 && record->answered == 0)
            skipped = record->pending == QList<CountedThread>{counted(u"T2"_s, 10)};
    }
    EXPECT_TRUE(skipped);
    EXPECT_EQ(rig.store->done(), (DoneThreads{{u"T2"_s, at(10)}}));
}

// Both threads are refused as needing sign-in for unsubscribe, and the all-done date is set
// beforehand to at(5) to show a run with refusals leaves it alone.
TEST(AllThreadsSending, RefusalsAreCountedAndLeaveTheAllDoneMark) {
    EngineRig rig;
    Changes changes;
    run(rig.store->setAllDoneThrough(at(5)));
    const QList<CountedThread> threads{counted(u"T1"_s, 10), counted(u"T2"_s, 20)};
    for (const CountedThread& thread : threads)
        rig.github->acts[u"unsubscribe "_s + thread.threadId] = {
            {ActionResult::failed(SourceFailure::needsSignIn), nullptr}};
    countToConfirming(rig, changes, threads, Action::unsubscribe);
    run(rig.engine.confirmAllThreads(changes.callback()));

    // ended(2, 2): both threads answered, both refused.
    EXPECT_EQ(rig.engine.allThreadsRun(),
              (AllThreadsRun{Action::unsubscribe, Step::ended(2, 2), false}));
    EXPECT_EQ(allDoneThrough(rig), at(5));
    EXPECT_TRUE(rig.store->done().isEmpty());
}

// A stored sending run of six threads is resumed after the GitHub source is removed.
TEST(AllThreadsSending, WithoutGitHubEndsAsNeedingSignInAndSendsNothing) {
    EngineRig rig;
    Changes changes;
    const AllThreadsRun stored = sendingRun(sendingOf(sixThreads(), at(60)));
    run(rig.store->setAllThreadsRun(stored));
    // The notifications state has a load-more cut-off, yet no fetch may follow, since there is no
    // source to fetch from.
    storeNotifications(rig, {}, CutOff::loadMore(50));
    rig.engine.setSource(nullptr, SourceName::github);
    run(rig.engine.resumeAllThreads(changes.callback()));

    // Every pending thread counts as refused, six of six, and the end names needsSignIn as the
    // failure.
    EXPECT_EQ(rig.engine.allThreadsRun(),
              (AllThreadsRun{Action::done, Step::ended(6, 6, SourceFailure::needsSignIn), false}));
    EXPECT_TRUE(rig.github->actions.isEmpty());
    EXPECT_TRUE(rig.github->fetches.isEmpty());
    EXPECT_EQ(allDoneThrough(rig), std::nullopt);
}

// Stopping while four actions are held: cancelling must not touch a sending run, but stopping
// drops it from the engine and the store.
TEST(AllThreadsSending, StoppingDropsTheLateAnswersAndWritesNothingMore) {
    EngineRig rig;
    Changes changes;
    const QList<CountedThread> threads = sixThreads();
    // With a load-more cut-off in place a finished sending could lead to a fetch; the final check
    // shows none happens after a stop.
    storeNotifications(rig, {threadItem(u"T1"_s, 10)}, CutOff::loadMore(50));
    countToConfirming(rig, changes, threads);
    Gate held;
    for (const CountedThread& thread : threads)
        rig.github->acts[u"done "_s + thread.threadId] = {{ActionResult::succeeded(), &held}};
    auto confirming = rig.engine.confirmAllThreads(changes.callback());
    settle();

    // Cancelling leaves a sending run alone.
    run(rig.engine.cancelAllThreads());
    // A sending run is still there after cancelling.
    EXPECT_TRUE(sendingStep(rig.engine.allThreadsRun()));

    run(rig.engine.stopAllThreads());
    EXPECT_EQ(rig.engine.allThreadsRun(), std::nullopt);
    EXPECT_EQ(run(rig.store->allThreadsRun()), std::nullopt);
    // Number of runs told up to the stop; no later answer may add to it.
    const qsizetype told = changes.runs.size();
    held.open();
    run(std::move(confirming));

    // Only the four actions in flight before the stop were made; T5 and T6 never went out.
    EXPECT_EQ(rig.github->actions.size(), 4);
    EXPECT_EQ(changes.runs.size(), told);
    EXPECT_EQ(rig.engine.allThreadsRun(), std::nullopt);
    EXPECT_EQ(run(rig.store->allThreadsRun()), std::nullopt);
    EXPECT_TRUE(rig.store->done().isEmpty());
    EXPECT_EQ(allDoneThrough(rig), std::nullopt);
    // Any follow-up work gets a chance to run, and still nothing is fetched.
    settle();
    EXPECT_TRUE(rig.github->fetches.isEmpty());
}

// A case of the refresh that may follow a sending, with only unread notifications shown.
struct SendingFollowUpCase {
    const char* name;
    QList<Item> listed;
    bool cutOff;
    // The pages expected in the one fetch; nullopt means no fetch at all.
    std::optional<QMap<QString, qint64>> pages;
};

class SendingFollowUp : public ::testing::TestWithParam<SendingFollowUpCase> {};

// After T1 is done and removed, the engine fetches the notifications again only when a cut-off
// exists and no unread item is left to show.
TEST_P(SendingFollowUp, RefreshesTheNotificationsWhenTheyShowNothing) {
    const SendingFollowUpCase& c = GetParam();
    EngineRig rig;
    Changes changes;
    // Only unread items of the notifications are shown in these cases.
    run(rig.store->setUnreadsOnly({notifications}));
    storeNotifications(rig, c.listed,
                       c.cutOff ? std::optional(CutOff::loadMore(50)) : std::nullopt);
    // The follow-up fetch answers with no items.
    rig.github->results = {{notifications, SourceResult::items({})}};
    countToConfirming(rig, changes, {counted(u"T1"_s, 10)});
    run(rig.engine.confirmAllThreads(changes.callback()));
    settle();
    // With a fetch expected, exactly one must happen, asking for the given pages.
    if (c.pages) {
        ASSERT_EQ(rig.github->fetches.size(), 1);
        EXPECT_EQ(rig.github->fetches[0].pages, *c.pages);
    } else {
        EXPECT_TRUE(rig.github->fetches.isEmpty());
    }
}

// restAllRead: U is left but is not unread, so a fetch for 2 pages follows. nothingLeft: no item
// is left, and the fetch carries an empty page map. noCutOff: no fetch. anUnreadItemLeft: the
// unread U still shows, so no fetch.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendingFollowUp,
    ::testing::Values(SendingFollowUpCase{"restAllRead",
                                          {threadItem(u"T1"_s, 10), threadItem(u"U"_s, 0, false)},
                                          true,
                                          QMap<QString, qint64>{{u"notifications"_s, 2}}},
                      SendingFollowUpCase{
                          "nothingLeft", {threadItem(u"T1"_s, 10)}, true, QMap<QString, qint64>{}},
                      SendingFollowUpCase{
                          "noCutOff", {threadItem(u"T1"_s, 10)}, false, std::nullopt},
                      SendingFollowUpCase{"anUnreadItemLeft",
                                          {threadItem(u"T1"_s, 10), threadItem(u"U"_s, 0, true)},
                                          true,
                                          std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A done mark the sending recorded is not undone by an earlier single action refused later.
TEST(AllThreadsSending, ARefusedSingleActionLeavesTheMarkTheSendingRecorded) {
    // A single markDone on T, refused but held, is overtaken by a sending that marks T at a later
    // date.
    EngineRig rig;
    Changes changes;
    storeNotifications(rig, {threadItem(u"T"_s, 10), threadItem(u"X"_s, 0)});
    Gate held;
    // Two answers for "done T", in order: the held refusal goes to the single action, the success
    // to the sending.
    rig.github->acts[u"done T"_s] = {{ActionResult::failed(SourceFailure::other), &held},
                                     {ActionResult::succeeded(), nullptr}};
    // The store already holds T at 10, so its mark is written at once with that date while the
    // answer is held.
    auto single = rig.engine.markDone(u"T"_s, RefreshEngine::Shown(nothingToShow));
    settle();
    // The single action's mark is written before any answer arrives.
    ASSERT_EQ(rig.store->done(), (DoneThreads{{u"T"_s, at(10)}}));

    // T is counted at 20, later than the single action's mark at 10, so T is pending again and the
    // sending marks it at 20.
    countToConfirming(rig, changes, {counted(u"T"_s, 20)});
    run(rig.engine.confirmAllThreads(changes.callback()));
    ASSERT_EQ(rig.store->done(), (DoneThreads{{u"T"_s, at(20)}}));

    // The refusal of the single action arrives only after the sending has recorded its own mark.
    held.open();
    run(std::move(single));
    // The refusal does not roll back the mark at 20, and T's item stays removed.
    EXPECT_EQ(rig.store->done(), (DoneThreads{{u"T"_s, at(20)}}));
    EXPECT_EQ(rig.store->states().value(notifications).items, QList<Item>{threadItem(u"X"_s, 0)});
}

// ---- Counting and control ----

TEST(AllThreadsCounting, CountsWithProgressThenAsks) {
    // T2 is done at its counted date 20; T3 was marked at 25 but is counted at 30, so its mark is
    // older than its change.
    EngineRig rig;
    Changes changes;
    rig.store->putDone({{u"T2"_s, at(20)}, {u"T3"_s, at(25)}});
    // Two pages, so progress is told after each: 2 threads counted after the first page, 3 after
    // the second.
    rig.github->countPages = {
        {{counted(u"T1"_s, 10), counted(u"T2"_s, 20)}, std::nullopt, nullptr},
        {{counted(u"T3"_s, 30)}, std::nullopt, nullptr},
    };
    run(rig.engine.countAllThreads(Action::done, changes.callback()));

    const QList<std::optional<AllThreadsRun>> expected{
        AllThreadsRun{Action::done, Step::counting(0), false},
        AllThreadsRun{Action::done, Step::counting(2), false},
        AllThreadsRun{Action::done, Step::counting(3), false},
        // T2 is done as counted; T3 changed after its mark.
        AllThreadsRun{Action::done, Step::confirming({counted(u"T1"_s, 10), counted(u"T3"_s, 30)}),
                      false},
    };
    EXPECT_EQ(changes.runs, expected);
    // The store keeps every step told, in the same order.
    EXPECT_EQ(rig.store->keptRuns, expected);
}

// A count that fails as offline ends at once with nothing counted, taking the failure into the
// end.
TEST(AllThreadsCounting, AFailedCountEnds) {
    EngineRig rig;
    Changes changes;
    rig.github->countFailure = SourceFailure::offline;
    run(rig.engine.countAllThreads(Action::unsubscribe, changes.callback()));
    // ended(0, 0, offline): no thread answered or refused, and the action stays unsubscribe.
    EXPECT_EQ(
        rig.engine.allThreadsRun(),
        (AllThreadsRun{Action::unsubscribe, Step::ended(0, 0, SourceFailure::offline), false}));
}

// Without a GitHub source a count creates no run and tells the callback nothing.
TEST(AllThreadsCounting, WithoutGitHubStartsNothing) {
    EngineRig rig;
    Changes changes;
    rig.engine.setSource(nullptr, SourceName::github);
    run(rig.engine.countAllThreads(Action::done, changes.callback()));
    EXPECT_EQ(rig.engine.allThreadsRun(), std::nullopt);
    EXPECT_TRUE(changes.runs.isEmpty());
}

// A count where every thread is left out; mark is the all-done date expected after it.
struct NothingPendingCase {
    const char* name;
    bool unreadsOnly;
    DoneThreads done;
    // The all-done date starts at at(15) in every case.
    std::optional<QDateTime> mark;
};

class CountingWithNothingPending : public ::testing::TestWithParam<NothingPendingCase> {};

// The page counts T1, read at 10, and T2, unread at 30.
TEST_P(CountingWithNothingPending, EndsAtOnce) {
    const NothingPendingCase& c = GetParam();
    EngineRig rig;
    Changes changes;
    if (c.unreadsOnly)
        run(rig.store->setUnreadsOnly({notifications}));
    run(rig.store->setAllDoneThrough(at(15)));
    rig.store->putDone(c.done);
    // The page has no pause and no gate.
    rig.github->countPages = {{{counted(u"T1"_s, 10, false), counted(u"T2"_s, 30)}, {}, nullptr}};
    run(rig.engine.countAllThreads(Action::done, changes.callback()));
    EXPECT_EQ(rig.engine.allThreadsRun(),
              (AllThreadsRun{Action::done, Step::ended(0, 0), c.unreadsOnly}));
    // When every thread is left out the run ends with ended(0, 0), and the all-done date depends
    // on why they were left out.
    EXPECT_EQ(allDoneThrough(rig), c.mark);
}

// allMarkedDone: T1's mark equals its date and T2's mark at 40 is later than 30, so both are done
// and the date moves to the latest counted, at(30). unreadOnly: T2 is done at 30 and T1 is read,
// so the date stays at at(15).
INSTANTIATE_TEST_SUITE_P(
    Cases, CountingWithNothingPending,
    ::testing::Values(NothingPendingCase{"allMarkedDone", false,
                                         DoneThreads{{u"T1"_s, at(10)}, {u"T2"_s, at(40)}}, at(30)},
                      // Unread only: the read T1 is left out without a mark, and the mark stays.
                      NothingPendingCase{"unreadOnly", true, DoneThreads{{u"T2"_s, at(30)}},
                                         at(15)}),
    [](const auto& info) { return std::string(info.param.name); });

// With unread only, the read T1 is left out of the run, and the run carries true as its
// unread-only flag.
TEST(AllThreadsCounting, UnreadOnlyLeavesReadThreadsOutAndConfirmsWithoutADate) {
    EngineRig rig;
    Changes changes;
    run(rig.store->setUnreadsOnly({notifications}));
    // Counted: T1 read at 10, T2 unread at 30. Only T2 is pending.
    countToConfirming(rig, changes, {counted(u"T1"_s, 10, false), counted(u"T2"_s, 30)});
    EXPECT_EQ(rig.engine.allThreadsRun(),
              (AllThreadsRun{Action::done, Step::confirming({counted(u"T2"_s, 30)}), true}));
    run(rig.engine.confirmAllThreads(changes.callback()));
    const Sending* first = nullptr;
    // Keeps the first sending step told, the one that starts sending.
    for (const auto& told : changes.runs) {
        if (!first)
            first = sendingStep(told);
    }
    ASSERT_NE(first, nullptr);
    // Unread-only runs carry no countedThrough date, so a successful sending leaves the all-done
    // date unset.
    EXPECT_EQ(first->countedThrough, std::nullopt);
    EXPECT_EQ(allDoneThrough(rig), std::nullopt);
}

// A second count with the same action while one is running is refused, while one with another
// action takes over.
TEST(AllThreadsCounting, TheSameActionIsRefusedAndAnotherReplacesTheCount) {
    EngineRig rig;
    Changes changes;
    Gate firstPage;
    // The first page is held so the first count stays in progress.
    rig.github->countPages = {{{counted(u"T1"_s, 10)}, std::nullopt, &firstPage}};
    auto first = rig.engine.countAllThreads(Action::done, changes.callback());
    settle();

    Changes again;
    // Refused: the run stays at counting(0) and the new callback is never called.
    run(rig.engine.countAllThreads(Action::done, again.callback()));
    EXPECT_EQ(rig.engine.allThreadsRun(), (AllThreadsRun{Action::done, Step::counting(0), false}));
    EXPECT_TRUE(again.runs.isEmpty());

    // The script is replaced, so the new count reads T2 while the first one's page still waits.
    rig.github->countPages = {{{counted(u"T2"_s, 20)}, std::nullopt, nullptr}};
    Changes replacing;
    auto second = rig.engine.countAllThreads(Action::unsubscribe, replacing.callback());
    firstPage.open();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(
        rig.engine.allThreadsRun(),
        (AllThreadsRun{Action::unsubscribe, Step::confirming({counted(u"T2"_s, 20)}), false}));
    for (const auto& told : replacing.runs)
        EXPECT_EQ(told->action, Action::unsubscribe);
    // The replaced count asked for its one page and went no further.
    EXPECT_EQ(rig.github->countRequests, 2);
}

// The second page asks for a pause until at(500), already past with the clock at at(1000).
TEST(AllThreadsCounting, APauseForAPastDateShowsOneSecondAhead) {
    EngineRig rig;
    Changes changes;
    rig.github->countPages = {
        {{counted(u"T1"_s, 10)}, std::nullopt, nullptr},
        {{}, at(500), nullptr},
        {{counted(u"T2"_s, 20)}, std::nullopt, nullptr},
    };
    run(rig.engine.countAllThreads(Action::done, changes.callback()));
    // The pause is told as lasting until at(1001), one second after the clock, rather than the
    // past date.
    EXPECT_TRUE(
        changes.runs.contains(AllThreadsRun{Action::done, Step::counting(1, at(1001)), false}));
    // One sleep of one second, after which counting goes on to the third page.
    EXPECT_EQ(rig.sleeper.requested(), std::vector<Duration>{1s});
    EXPECT_EQ(
        rig.engine.allThreadsRun(),
        (AllThreadsRun{Action::done, Step::confirming({counted(u"T1"_s, 10), counted(u"T2"_s, 20)}),
                       false}));
}

// A separate engine with a manual sleeper, so the pause started by the first page does not end on
// its own.
TEST(AllThreadsCounting, CancellingDuringAPauseDropsTheCount) {
    EngineRig rig;
    Changes changes;
    FakeSleeper manual(FakeSleeper::Mode::manual);
    RefreshEngine engine(rig.engine.sources(), rig.store, rig.clock.function(), manual.returning());
    // The first page has no threads and asks for a pause until at(1600); the second would count
    // T1.
    rig.github->countPages = {{{}, at(1600), nullptr}, {{counted(u"T1"_s, 10)}, {}, nullptr}};
    auto counting = engine.countAllThreads(Action::done, changes.callback());
    settle();
    // The count is waiting in the single pause when it is cancelled.
    ASSERT_EQ(manual.waitingCount(), 1);
    run(engine.cancelAllThreads());
    run(std::move(counting));
    EXPECT_EQ(engine.allThreadsRun(), std::nullopt);
    // The last run told is nullopt: the run is gone, and no later page was asked for.
    EXPECT_EQ(changes.runs.last(), std::nullopt);
    EXPECT_EQ(rig.github->countRequests, 1);
}

// A count whose run goes stops paging at once instead of reading every thread on.
class EveryThreadSource : public FakeSource {
public:
    using Source::countEveryThread;
    // The fake transport gives each request the next scripted answer.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    FakeClock clock{at(1000)};

    // The count is the real EveryThreadCount, reading pages through the fake transport, so paging
    // and stopping are tested through the request count.
    QCoro::Task<CountResult> countEveryThread(CountedCallback counted, PausedCallback paused,
                                              std::stop_token stop) override {
        // The token string only takes the place of a credential for the fake transport.
        const EveryThreadCount count{u"token"_s, transport, clock.function()};
        return count.count(std::move(counted), std::move(paused), std::move(stop));
    }
};

// Builds a Link header naming the given URL as the next page, the header the count follows from
// page to page.
HTTPHeaders linkTo(const QString& next) {
    return {{"Link", (u"<"_s + next + u">; rel=\"next\""_s).toUtf8()}};
}

// Three pages are scripted, each linking to the next, but the run is cancelled after the first
// page's count is told.
TEST(AllThreadsCounting, ACancelledCountAsksForNoFurtherPage) {
    EngineRig rig;
    auto github = std::make_shared<EveryThreadSource>();
    rig.engine.setSource(github, SourceName::github);
    const QString first = u"https://api.github.com/notifications?all=true&per_page=50"_s;
    // One unread thread per page, so the count reaches 1 after the first page.
    const QByteArray page = R"([{"id":"1","updated_at":"2024-05-01T10:00:00Z","unread":true}])";
    github->transport->answer(200, page, linkTo(first + u"&page=2"_s));
    github->transport->answer(200, page, linkTo(first + u"&page=3"_s));
    github->transport->answer(200, page);

    // The callback cannot await, so it starts the cancel tasks and keeps them here; they are run
    // after the count returns.
    std::vector<QCoro::Task<void>> cancels;
    Changes changes;
    // Records every run told and, when a counting step shows exactly one thread, starts a cancel.
    UserRun<AllThreadsRun>::Callback cancelAtFirstCount = [&](std::optional<AllThreadsRun> told) {
        changes.runs.append(told);
        const auto* step = told ? told->step.asCounting() : nullptr;
        if (step && step->counted == 1)
            cancels.push_back(rig.engine.cancelAllThreads());
        return nothingToShow();
    };
    run(rig.engine.countAllThreads(Action::done, cancelAtFirstCount));
    for (auto& cancel : cancels)
        run(std::move(cancel));

    // Only the first page was requested; the cancel kept the count from asking for pages 2 and 3.
    EXPECT_EQ(github->transport->requestCount(), 1);
    EXPECT_EQ(rig.engine.allThreadsRun(), std::nullopt);
    for (const auto& told : changes.runs)
        EXPECT_FALSE(told && told->step.asEnded());
}

// Stopping while the second page is held must keep the count from asking for the third.
TEST(AllThreadsCounting, AStopStopsTheCountToo) {
    EngineRig rig;
    Changes changes;
    Gate secondPage;
    // The second page's answer is held by its gate, so two requests are out when the stop comes.
    rig.github->countPages = {{{counted(u"T1"_s, 10)}, std::nullopt, nullptr},
                              {{counted(u"T2"_s, 10)}, std::nullopt, &secondPage},
                              {{counted(u"T3"_s, 10)}, std::nullopt, nullptr}};
    auto counting = rig.engine.countAllThreads(Action::done, changes.callback());
    settle();
    // The first page answered and the second was requested.
    ASSERT_EQ(rig.github->countRequests, 2);
    run(rig.engine.stopAllThreads());
    secondPage.open();
    run(std::move(counting));
    // Still two requests: the third page was never asked for.
    EXPECT_EQ(rig.github->countRequests, 2);
    EXPECT_EQ(rig.engine.allThreadsRun(), std::nullopt);
}

// A second confirm during sending starts nothing new and ends when the first sending ends.
TEST(AllThreadsControl, ConfirmingWhileSendingOnlyWaits) {
    EngineRig rig;
    Changes changes;
    countToConfirming(rig, changes, {counted(u"T1"_s, 10)});
    Gate held;
    rig.github->acts[u"done T1"_s] = {{ActionResult::succeeded(), &held}};
    auto confirming = rig.engine.confirmAllThreads(changes.callback());
    settle();
    // The second confirm must not send T1 a second time.
    auto again = rig.engine.confirmAllThreads(changes.callback());
    settle();
    EXPECT_EQ(rig.github->actions.size(), 1);
    held.open();
    // The second confirm returns once the single answer ends the run as ended(1, 0).
    run(std::move(again));
    EXPECT_EQ(rig.engine.allThreadsRun(), (AllThreadsRun{Action::done, Step::ended(1, 0), false}));
    run(std::move(confirming));
    EXPECT_EQ(rig.github->actions.size(), 1);
    // Starting anew over an ended run is allowed.
    rig.github->countPages = {};
    // With no count pages scripted, a new count over the ended run counts nothing and ends at once
    // as ended(0, 0).
    run(rig.engine.countAllThreads(Action::done, changes.callback()));
    EXPECT_EQ(rig.engine.allThreadsRun(), (AllThreadsRun{Action::done, Step::ended(0, 0), false}));
}

// ---- Taking a stored run up again ----

struct ResumeCase {
    // The case name, used as the name of the test instance.
    const char* name;
    AllThreadsRun stored;
    // The first run told; absent: the run is dropped.
    std::optional<AllThreadsRun> firstTold;
    // The run expected in the engine and in the store once resuming is done.
    std::optional<AllThreadsRun> last;
    // The sleeps asked, in order.
    std::vector<Duration> waits;
    QStringList actions;
};

class ResumingAStoredRun : public ::testing::TestWithParam<ResumeCase> {};

// The stored run is taken up at its step: some are dropped, kept or continued, as each case
// states.
TEST_P(ResumingAStoredRun, TakesItUpFromItsStep) {
    const ResumeCase& c = GetParam();
    EngineRig rig;
    Changes changes;
    run(rig.store->setAllThreadsRun(c.stored));
    // The count page is used only by the cases that count again; they end confirming T9.
    rig.github->countPages = {{{counted(u"T9"_s, 90)}, std::nullopt, nullptr}};
    run(rig.engine.resumeAllThreads(changes.callback()));

    ASSERT_FALSE(changes.runs.isEmpty());
    EXPECT_EQ(changes.runs.first(), c.firstTold);
    EXPECT_EQ(rig.engine.allThreadsRun(), c.last);
    EXPECT_EQ(run(rig.store->allThreadsRun()), c.last);
    EXPECT_EQ(rig.sleeper.requested(), c.waits);
    EXPECT_EQ(rig.github->actions, c.actions);
}

// A counting run with no pause.
const AllThreadsRun countingWithoutPause{Action::done, Step::counting(7), false};
// A counting run paused until at(1300) with 7 threads counted.
const AllThreadsRun pausedCounting{Action::unsubscribe, Step::counting(7, at(1300)), false};
// A partly answered sending: T2 and T3 still pending, countedThrough at(30), paused until at(900),
// already past.
const AllThreadsRun pausedSending = sendingRun(
    [] {
        Sending record = sendingOf({counted(u"T2"_s, 20), counted(u"T3"_s, 30)}, at(30), at(900));
        // One thread was already answered, so total is 1 answered + 2 pending = 3, not the pending
        // count of 2 that sendingOf sets.
        record.total = 3;
        record.answered = 1;
        return record;
    }(),
    Action::done);
// An ended run with 4 threads answered and 1 refused.
const AllThreadsRun endedRun{Action::done, Step::ended(4, 1), false};
const AllThreadsRun confirmingRun{Action::done, Step::confirming({counted(u"T1"_s, 10)}), true};

// A stored counting run without a pause is dropped: nullopt is told and nothing stays. A paused
// one counts again from 0 keeping its pause date, so it waits 1300 - 1000 = 300s. The paused
// sending waits 0s for its past date, sends T2 and T3, and ends as ended(3, 0). Ended and
// confirming runs are told and kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResumingAStoredRun,
    ::testing::Values(
        ResumeCase{"countingWithoutPauseIsDropped",
                   countingWithoutPause,
                   std::nullopt,
                   std::nullopt,
                   {},
                   {}},
        ResumeCase{
            "pausedCountingCountsAgainAfterThePause",
            pausedCounting,
            AllThreadsRun{Action::unsubscribe, Step::counting(0, at(1300)), false},
            AllThreadsRun{Action::unsubscribe, Step::confirming({counted(u"T9"_s, 90)}), false},
            {300s},
            {}},
        ResumeCase{"sendingAfterAPastPauseSendsTheRest",
                   pausedSending,
                   pausedSending,
                   AllThreadsRun{Action::done, Step::ended(3, 0), false},
                   {0s},
                   {u"done T2"_s, u"done T3"_s}},
        ResumeCase{"endedIsKept", endedRun, endedRun, endedRun, {}, {}},
        ResumeCase{"confirmingIsKept", confirmingRun, confirmingRun, confirmingRun, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine already holds a confirming run, so resuming neither loads the ended run stored since
// nor replaces the one held.
TEST(AllThreadsControl, ResumingWhileARunIsHeldOnlyTakesTheCallback) {
    EngineRig rig;
    Changes first;
    countToConfirming(rig, first, {counted(u"T1"_s, 10)});
    // The store is given an ended run that differs from the one held.
    run(rig.store->setAllThreadsRun(endedRun));
    Changes later;
    // Resuming only hands the new callback to the held run.
    run(rig.engine.resumeAllThreads(later.callback()));
    EXPECT_TRUE(rig.engine.allThreadsRun()->step.asConfirming());
    run(rig.engine.cancelAllThreads());
    // Cancelling the held confirming run tells the later callback nullopt, and the store's run is
    // cleared, the ended one included.
    EXPECT_EQ(later.runs, QList<std::optional<AllThreadsRun>>{std::nullopt});
    EXPECT_EQ(run(rig.store->allThreadsRun()), std::nullopt);
}

} // namespace allthreadsruntest
