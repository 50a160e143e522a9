/*
 * Drives RefreshEngine through an EngineRig of fake sources and a test store to check how it
 * orders work. A refresh on an idle engine starts at once, calls made while work runs share one
 * queued follow-up, failures reach only the caller that asked, and changes run on a chain of their
 * own beside refreshes and exclusive work. Gates hold a source, a store call or an exclusive block
 * open so a test can act at a chosen point, and settle lets pending event-loop turns run before a
 * check. Further tests cover loading more pages, registering sources and the item key of each
 * Pellan.
 */
#include "core/engine/RefreshEngine.h"

#include "tests/engine/EngineFakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace enginecoretest {

// The error text a finished task ended with, or nothing when it succeeded.
std::optional<QString> outcome(QCoro::Task<void> task) {
    // run rethrows an Error from the task, so the message is caught here instead of failing the
    // test.
    try {
        run(std::move(task));
        return std::nullopt;
    } catch (const Error& error) {
        return error.message();
    }
}

// The co_return makes this a coroutine, so the throw is kept in the task and surfaces when the
// task is awaited, not when failWith is called.
QCoro::Task<void> failWith(QString message) {
    throw Error(message);
    co_return;
}

void answerEverything(EngineRig& rig) {
    // Gives every Pellan an answer, three from the github fake and one from the linear fake, so a
    // full refresh stores four states.
    rig.github->results = {
        {u"notifications"_s, SourceResult::items({threadItem(u"t1"_s)})},
        {u"pull-requests"_s, SourceResult::items({pullRequest(1)})},
        {u"issues"_s, SourceResult::items({})},
    };
    rig.linear->results = {{u"linear-inbox"_s, SourceResult::items({linearItem(u"i1"_s)})}};
}

TEST(RefreshEngineCore, ARefreshOnAnIdleEngineRunsAtOnceAndQueuesNoFollowUp) {
    EngineRig rig;
    answerEverything(rig);
    auto refreshing = rig.engine.refresh();
    // Checked before the task is driven: a refresh on an idle engine is not queued as a follow-up.
    EXPECT_FALSE(rig.engine.hasFollowUp());
    run(std::move(refreshing));
    EXPECT_EQ(rig.github->fetches.size(), 1);
    EXPECT_EQ(rig.linear->fetches.size(), 1);
    EXPECT_EQ(rig.store->states().size(), 4);
    // settle lets the engine's remaining event-loop turns run before idleness is checked.
    settle();
    EXPECT_TRUE(rig.engine.isIdle());
}

struct CoalesceCase {
    const char* name;
    bool suspends;
    bool storeFails;
};

using pellans::test::PrintTo;

class RefreshCoalescing : public ::testing::TestWithParam<CoalesceCase> {};

TEST_P(RefreshCoalescing, CallsDuringRunningWorkShareOneFollowUp) {
    const CoalesceCase& c = GetParam();
    EngineRig rig;
    answerEverything(rig);
    // suspends makes every answer come on a later turn; storeFails makes writing the fetched
    // states throw.
    rig.store->suspends = rig.github->suspends = rig.linear->suspends = c.suspends;
    if (c.storeFails)
        rig.store->failing.insert(u"setPellanStates"_s);

    Gate gate;
    // Holds the engine with exclusive work until the gate opens, so the three refreshes below must
    // wait.
    auto held = rig.engine.exclusively([&gate] { return gate.wait(); });
    std::vector<QCoro::Task<void>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(rig.engine.refresh());
    settle();
    // No fetch has started while the exclusive work holds the engine, yet a follow-up is already
    // queued.
    EXPECT_TRUE(rig.github->fetches.isEmpty());
    EXPECT_TRUE(rig.engine.hasFollowUp());

    gate.open();
    run(std::move(held));
    // All three callers share the one follow-up, so each sees its outcome, including a store
    // failure.
    for (auto& call : calls) {
        const std::optional<QString> error = outcome(std::move(call));
        if (c.storeFails)
            EXPECT_EQ(error, u"setPellanStates failed"_s);
        else
            EXPECT_EQ(error, std::nullopt);
    }
    // Three calls, one fetch per source.
    EXPECT_EQ(rig.github->fetches.size(), 1);
    EXPECT_EQ(rig.linear->fetches.size(), 1);
    settle();
    EXPECT_TRUE(rig.engine.isIdle());
    EXPECT_FALSE(rig.engine.hasFollowUp());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshCoalescing,
                         ::testing::Values(CoalesceCase{"answeringAtOnce", false, false},
                                           CoalesceCase{"suspending", true, false},
                                           CoalesceCase{"storeErrorAtOnce", false, true},
                                           CoalesceCase{"storeErrorSuspending", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RefreshEngineCore, ACallAfterTheFollowUpStartedQueuesExactlyOneMore) {
    EngineRig rig;
    answerEverything(rig);
    Gate work;
    Gate fetch;
    auto held = rig.engine.exclusively([&work] { return work.wait(); });
    auto first = rig.engine.refresh();
    // The gate is set after the first refresh is queued, so it holds that refresh's fetch once the
    // exclusive work ends.
    rig.github->gate = &fetch;
    work.open();
    settle();
    ASSERT_EQ(rig.github->fetches.size(), 1);
    // The running refresh has taken the follow-up, so none is left queued.
    EXPECT_FALSE(rig.engine.hasFollowUp());

    auto second = rig.engine.refresh();
    auto third = rig.engine.refresh();
    // second and third arrive while the first refresh fetches, so they share one new follow-up and
    // the fetches total 2, not 3.
    EXPECT_TRUE(rig.engine.hasFollowUp());
    fetch.open();
    run(std::move(held));
    run(std::move(first));
    run(std::move(second));
    run(std::move(third));
    EXPECT_EQ(rig.github->fetches.size(), 2);
}

TEST(RefreshEngineCore, AFailingOperationFailsOnlyItsWaiterAndTheChainEndsIdle) {
    EngineRig rig;
    QStringList log;
    // enqueue returns a SharedTask per operation; bad's failure must not stop good from running.
    auto bad = rig.engine.enqueue([](RefreshEngine&) { return failWith(u"broken"_s); });
    auto good = rig.engine.enqueue([&log](RefreshEngine&) -> QCoro::Task<void> {
        log.append(u"ran"_s);
        co_return;
    });
    // Wraps a SharedTask in a plain task so outcome can drive it.
    const auto awaitIt = [](SharedTask<void> task) -> QCoro::Task<void> { co_await task; };
    EXPECT_EQ(outcome(awaitIt(bad)), u"broken"_s);
    EXPECT_EQ(outcome(awaitIt(good)), std::nullopt);
    EXPECT_EQ(log, QStringList{u"ran"_s});
    settle();
    EXPECT_TRUE(rig.engine.isIdle());

    // exclusively also hands its block's failure to its caller.
    EXPECT_EQ(outcome(rig.engine.exclusively([] { return failWith(u"also"_s); })), u"also"_s);
}

TEST(RefreshEngineCore, AFailingChangeFailsOnlyItsCaller) {
    EngineRig rig;
    auto failing = rig.engine.change<int>([](RefreshEngine&) -> QCoro::Task<int> {
        throw Error(u"no"_s);
        co_return 0;
    });
    auto next = rig.engine.change<int>([](RefreshEngine&) -> QCoro::Task<int> { co_return 2; });
    // The failed change throws to its own caller only; the next change still returns its value.
    EXPECT_THROW(run(std::move(failing)), Error);
    EXPECT_EQ(run(std::move(next)), 2);
}

TEST(RefreshEngineCore, AChangeRunsWhileARefreshWaitsForItsSources) {
    EngineRig rig;
    answerEverything(rig);
    Gate gate;
    // Holding the github fetch leaves the refresh waiting on its sources.
    rig.github->gate = &gate;
    auto refreshing = rig.engine.refresh();
    settle();
    ASSERT_EQ(rig.github->fetches.size(), 1);
    // The change finishes while the refresh is still held, so changes do not queue behind a
    // refresh that waits on sources.
    EXPECT_EQ(run(rig.engine.change<int>([](RefreshEngine&) -> QCoro::Task<int> { co_return 7; })),
              7);
    gate.open();
    run(std::move(refreshing));
}

// Each source's fetch starts before any is awaited: GitHub's can wait for Linear's.
TEST(RefreshEngineCore, SourcesAreAskedSideBySide) {
    EngineRig rig;
    answerEverything(rig);
    Gate gate;
    rig.github->gate = &gate;
    // linear's fetch opens github's gate: if github's fetch were awaited before linear's started,
    // the gate would never open and this run would not end.
    rig.linear->onFetch = [&gate] { gate.open(); };
    run(rig.engine.refresh());
    // Both answers were stored, so both fetches finished.
    EXPECT_EQ(rig.store->states().value(u"notifications"_s).items,
              QList<Item>{threadItem(u"t1"_s)});
    EXPECT_EQ(rig.store->states().value(u"linear-inbox"_s).items, QList<Item>{linearItem(u"i1"_s)});
}

TEST(RefreshEngineCore, LoadMoreFetchesNothingWhereTheSearchStops) {
    EngineRig rig;
    // The helper taking a Pellan builds the state; the cutOff marks where the search stops.
    PellanState stopped = stateOf(Pellan::issues(), {pullRequest(1)});
    stopped.cutOff = CutOff::stops(1000);
    rig.store->putStates({{u"issues"_s, stopped}});
    // loadMore finds the search stopped, fetches nothing and leaves the stored state as it was.
    run(rig.engine.loadMore(u"issues"_s));
    EXPECT_TRUE(rig.github->fetches.isEmpty());
    EXPECT_EQ(rig.store->states().value(u"issues"_s), stopped);
}

TEST(RefreshEngineCore, LoadMoreWithoutAStateAsksForASecondPage) {
    EngineRig rig;
    answerEverything(rig);
    // With no stored issues state, the engine asks only the github fake for page 2 of issues and
    // stores a state of 2 pages.
    run(rig.engine.loadMore(u"issues"_s));
    ASSERT_EQ(rig.github->fetches.size(), 1);
    EXPECT_EQ(rig.github->fetches[0].pellanIds, QList<QString>{u"issues"_s});
    EXPECT_EQ(rig.github->fetches[0].pages, (QMap<QString, qint64>{{u"issues"_s, 2}}));
    EXPECT_TRUE(rig.linear->fetches.isEmpty());
    EXPECT_EQ(rig.store->states().value(u"issues"_s).pages, 2);
}

TEST(RefreshEngineCore, LoadMoreFailsWithTheStoreErrorAndFetchesNothing) {
    EngineRig rig;
    // Reading the stored states fails, so loadMore fails with that message before any fetch.
    rig.store->failing.insert(u"pellanStates"_s);
    EXPECT_EQ(outcome(rig.engine.loadMore(u"issues"_s)), u"pellanStates failed"_s);
    EXPECT_TRUE(rig.github->fetches.isEmpty());
}

// Work-chain operations may use the change chain, and a refresh run inside one finishes.
TEST(RefreshEngineCore, OperationsOnOneChainUseTheOtherWithoutWaitingForThemselves) {
    EngineRig rig;
    answerEverything(rig);
    int seen = 0;
    // Exclusive work awaits a change; this ends only because the change chain does not wait for
    // the work chain.
    run(rig.engine.exclusively([&rig, &seen]() -> QCoro::Task<void> {
        RefreshEngine::Change<int> three = [](RefreshEngine&) -> QCoro::Task<int> { co_return 3; };
        seen = co_await rig.engine.change<int>(std::move(three));
    }));
    EXPECT_EQ(seen, 3);
    const auto awaitIt = [](SharedTask<void> task) -> QCoro::Task<void> { co_await task; };
    // A single-Pellan refresh run as an enqueued operation completes instead of waiting for its
    // own chain, and makes one fetch.
    run(awaitIt(rig.engine.enqueue(
        [](RefreshEngine& engine) { return engine.refresh(u"notifications"_s, 0); })));
    EXPECT_EQ(rig.github->fetches.size(), 1);
}

TEST(RefreshEngineCore, SetSourceRegistersAndRemoves) {
    EngineRig rig;
    // Passing nullptr removes the source; doing it again is harmless and leaves github registered.
    rig.engine.setSource(nullptr, SourceName::linear);
    EXPECT_EQ(rig.engine.sources().keys(), QList<SourceName>{SourceName::github});
    rig.engine.setSource(nullptr, SourceName::linear);
    EXPECT_EQ(rig.engine.sources().keys(), QList<SourceName>{SourceName::github});
    rig.engine.setSource(rig.linear, SourceName::linear);
    EXPECT_EQ(rig.engine.sources().value(SourceName::linear), rig.linear);

    // An engine built with one source registers it under github and starts out not looking.
    RefreshEngine single(rig.github, rig.store, rig.clock.function(), rig.sleeper.returning());
    EXPECT_EQ(single.sources().keys(), QList<SourceName>{SourceName::github});
    EXPECT_FALSE(single.isLooking());
    single.setLooking(true);
    EXPECT_TRUE(single.isLooking());
}

TEST(RefreshEngineCore, ItemKeysNameTheThreadAndTheLinearIssue) {
    const auto& keys = RefreshEngine::itemKeys();
    // Only notifications and linear-inbox have item keys, listed in the map's key order.
    EXPECT_EQ(keys.keys(), (QList<QString>{u"linear-inbox"_s, u"notifications"_s}));
    EXPECT_FALSE(keys.contains(u"pull-requests"_s));
    EXPECT_FALSE(keys.contains(u"issues"_s));
    // A thread's key is its thread id, a pull request has none and gets nullopt, and a Linear
    // item's key is its issue id.
    EXPECT_EQ(keys.value(u"notifications"_s)(threadItem(u"42"_s)), u"42"_s);
    EXPECT_EQ(keys.value(u"notifications"_s)(pullRequest(1)), std::nullopt);
    EXPECT_EQ(keys.value(u"linear-inbox"_s)(linearItem(u"abc"_s)), u"abc"_s);
}

} // namespace enginecoretest
