// The notification-thread commands and the three bulk runs.

#include "tests/app/CommandRig.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace threadcommandstest {

// Builds a state map that holds only the notifications Pellan, listing the given items.
PellanStates notifications(QList<Item> items) {
    return {{Pellan::notifications().id, stateOf(std::move(items))}};
}

// Builds a done run that is waiting for confirmation over the given counted threads.
AllThreadsRun confirming(QList<CountedThread> threads) {
    return AllThreadsRun{AllThreadsAction::done,
                         AllThreadsRun::Step::confirming(std::move(threads)), false};
}

TEST(ThreadCommands, MarkingDoneNamesTheThreadsRowsInItsOrigin) {
    // t1 is listed twice, so marking it done removes both rows, named in listed order, while t2
    // stays.
    CommandRig rig(notifications({threadItem(u"t1"_s), threadItem(u"t2"_s), threadItem(u"t1"_s)}));
    rig.started();

    EXPECT_TRUE(rig.run(AppCommand::markDone(u"t1"_s)));

    // The engine's `shown` renders with the same origin before the transaction's own.
    const QString origin = u"render localRemoval(notifications, [t1, t1])"_s;
    EXPECT_EQ(*rig.events, (QStringList{u"engine.markDone t1"_s, origin, origin}));
}

TEST(ThreadCommands, MarkingDoneAThreadNoItemCarriesStillRunsTheTransaction) {
    Item withoutThread = threadItem(u"t9"_s);
    // Clearing the thread id leaves no row that carries t1.
    withoutThread.threadId.reset();
    CommandRig rig(notifications({withoutThread}));
    rig.started();

    EXPECT_TRUE(rig.run(AppCommand::unsubscribe(u"t1"_s)));

    const QString origin = u"render localRemoval(notifications, [])"_s;
    // Nothing is removed, yet the engine call and both renders of the transaction still happen.
    EXPECT_EQ(*rig.events, (QStringList{u"engine.unsubscribe t1"_s, origin, origin}));
}

// A command paired with the exact events it must produce.
struct LocalCase {
    const char* name;
    AppCommand command;
    QStringList events;
};

using pellans::test::PrintTo;

class LocalTransaction : public ::testing::TestWithParam<LocalCase> {};

// Each of these is one local transaction around one engine call; a `shown` renders locally,
// a `changed` publishes the runs and renders locally.
TEST_P(LocalTransaction, WrapsTheEngineCall) {
    const LocalCase& c = GetParam();
    CommandRig rig;
    rig.started();

    EXPECT_TRUE(rig.run(c.command));

    EXPECT_EQ(*rig.events, c.events);
}

// countAllThreads, resumeAllThreads and findLinearDeletion also publish runs. The cancels and
// closeLinearInboxRead render once. confirmLinearDeletion without a run in progress calls no
// engine method and only renders.
INSTANTIATE_TEST_SUITE_P(
    Commands, LocalTransaction,
    ::testing::Values(
        LocalCase{"markRead",
                  AppCommand::markRead(u"t1"_s),
                  {u"engine.markThreadRead t1"_s, u"render local"_s, u"render local"_s}},
        LocalCase{"markAllThreadsRead",
                  AppCommand::notch(NotchCommand::markAllThreadsRead()),
                  {u"engine.markAllThreadsRead"_s, u"render local"_s, u"render local"_s}},
        LocalCase{"countAllThreads",
                  AppCommand::notch(NotchCommand::countAllThreads(AllThreadsAction::unsubscribe)),
                  {u"engine.countAllThreads unsubscribe"_s, u"runs"_s, u"render local"_s,
                   u"render local"_s}},
        LocalCase{"cancelAllThreads",
                  AppCommand::notch(NotchCommand::cancelAllThreads()),
                  {u"engine.cancelAllThreads"_s, u"render local"_s}},
        LocalCase{"resumeAllThreads",
                  AppCommand::resumeAllThreads(),
                  {u"engine.resumeAllThreads"_s, u"runs"_s, u"render local"_s, u"render local"_s}},
        LocalCase{"closeLinearInboxRead",
                  AppCommand::notch(NotchCommand::closeLinearInboxRead()),
                  {u"engine.closeLinearInboxRead"_s, u"render local"_s}},
        LocalCase{"findLinearDeletion",
                  AppCommand::notch(NotchCommand::findLinearDeletion(LinearDeletion::deleteRead)),
                  {u"engine.findLinearDeletion delete-read"_s, u"runs"_s, u"render local"_s,
                   u"render local"_s}},
        LocalCase{"cancelLinearDeletion",
                  AppCommand::notch(NotchCommand::cancelLinearDeletion()),
                  {u"engine.cancelLinearDeletion"_s, u"render local"_s}},
        LocalCase{"confirmLinearDeletionWithoutRun",
                  AppCommand::notch(NotchCommand::confirmLinearDeletion()),
                  {u"render local"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadCommands, AnEngineFailureEndsTheCommandAfterTheRender) {
    CommandRig rig;
    rig.started();
    // The engine's cancelAllThreads throws. The local render still follows the call, then the
    // command returns false and logs the engine's message.
    rig.engine->failing.insert(u"cancelAllThreads"_s);
    const CommandsLog log;

    EXPECT_FALSE(rig.run(AppCommand::notch(NotchCommand::cancelAllThreads())));

    EXPECT_EQ(*rig.events, (QStringList{u"engine.cancelAllThreads"_s, u"render local"_s}));
    EXPECT_EQ(log.errors(), QStringList{u"App command failed: cancelAllThreads failed"_s});
}

TEST(AllThreadsCommands, ConfirmingWhileCountingOnlyRendersAgain) {
    CommandRig rig;
    rig.started();
    // While the run is still counting there is nothing to confirm: no engine call, just one
    // render.
    rig.engine->allThreads =
        AllThreadsRun{AllThreadsAction::done, AllThreadsRun::Step::counting(4), false};

    EXPECT_TRUE(rig.run(AppCommand::notch(NotchCommand::confirmAllThreads())));

    EXPECT_EQ(*rig.events, QStringList{u"render local"_s});
}

TEST(AllThreadsCommands, ConfirmingTakesOutTheCountedItemsOnly) {
    // t2 was updated after the count; t1 is listed twice and its first time counts.
    CommandRig rig(notifications({threadItem(u"t1"_s, 10), threadItem(u"t2"_s, 99),
                                  threadItem(u"t3"_s, 30), threadItem(u"t4"_s, 40)}));
    rig.started();
    // t1 counted at 10 matches its listed 10, so it is removed. t2 counted at 20 but is listed at
    // 99, so it is kept. The repeated t1 at 11 is ignored. t3 is removed. t4 was never counted and
    // stays. The result is [t1, t3].
    rig.engine->allThreads = confirming({{u"t1"_s, at(10), true},
                                         {u"t2"_s, at(20), true},
                                         {u"t1"_s, at(11), true},
                                         {u"t3"_s, at(30), false}});

    EXPECT_TRUE(rig.run(AppCommand::notch(NotchCommand::confirmAllThreads())));

    const QString origin = u"render localRemoval(notifications, [t1, t3])"_s;
    EXPECT_EQ(*rig.events, (QStringList{u"engine.confirmAllThreads"_s, u"runs"_s, origin, origin}));
    // Exactly one publish, and it carries the engine's run.
    ASSERT_EQ(rig.published.size(), 1);
    EXPECT_EQ(rig.published[0].allThreads, rig.engine->allThreads);
}

TEST(AllThreadsCommands, ARepeatedThreadKeepsItsFirstListedTime) {
    CommandRig rig(notifications({threadItem(u"t1"_s, 11)}));
    rig.started();
    // The listed time 11 matches only the repeat, but the first time, 10, is the one that counts,
    // so t1 is not removed.
    rig.engine->allThreads = confirming({{u"t1"_s, at(10), true}, {u"t1"_s, at(11), true}});

    EXPECT_TRUE(rig.run(AppCommand::notch(NotchCommand::confirmAllThreads())));

    EXPECT_EQ(rig.events->last(), u"render localRemoval(notifications, [])"_s);
}

TEST(LinearRunCommands, ConfirmingADeletionTakesOutTheFoundIssues) {
    Item withoutIssue = linearItem(u"x"_s);
    // With its issue id cleared, the item cannot match a found issue.
    withoutIssue.issueId.reset();
    CommandRig rig(
        {{Pellan::linearInbox().id,
          stateOf({linearItem(u"i1"_s), withoutIssue, linearItem(u"i2"_s), linearItem(u"i3"_s)})}});
    rig.started();
    LinearFound found;
    found.notifications = {{u"n1"_s, u"i1"_s}, {u"n3"_s, u"i3"_s}};
    // issueIds names i3 before i1, yet the removal names i1 then i3 in listed order, by item URL.
    // The confirmation renders three times.
    found.issueIds = {u"i3"_s, u"i1"_s};
    rig.engine->deletion =
        LinearDeletionRun{LinearDeletion::deleteAll, LinearDeletionRun::Step::confirming(found)};

    EXPECT_TRUE(rig.run(AppCommand::notch(NotchCommand::confirmLinearDeletion())));

    const QString origin = u"render localRemoval(linear-inbox, ["_s +
                           linearItem(u"i1"_s).url.text() + u", "_s +
                           linearItem(u"i3"_s).url.text() + u"])"_s;
    EXPECT_EQ(*rig.events,
              (QStringList{u"engine.confirmLinearDeletion"_s, u"runs"_s, origin, origin, origin}));
}

// The command, the batch result the engine reports (none when no run ended), and the exact errors
// to log.
struct RefusalCase {
    const char* name;
    NotchCommand command;
    std::optional<BatchResult> result;
    QStringList logged;
};

class LinearRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A refusal by Linear ends the run, which shows it; the command logs it and goes through.
TEST_P(LinearRefusal, IsLoggedAndNoFailure) {
    const RefusalCase& c = GetParam();
    CommandRig rig;
    rig.started();
    // A deletion that is waiting for confirmation with nothing found, so both commands have a run
    // to act on.
    rig.engine->deletion = LinearDeletionRun{LinearDeletion::deleteAll,
                                             LinearDeletionRun::Step::confirming(LinearFound())};
    rig.engine->batchResult = c.result;
    const CommandsLog log;

    EXPECT_TRUE(rig.run(AppCommand::notch(c.command)));

    EXPECT_EQ(log.errors(), c.logged);
}

// The message names the failure, then the count left when one is given, or "all" when it is not;
// marking read adds "unread". For example, rateLimited with 12 logs "rate-limited, 12 left
// unread". A success or no result logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Results, LinearRefusal,
    ::testing::Values(
        RefusalCase{"readRateLimited",
                    NotchCommand::markLinearInboxRead(),
                    BatchResult::failed(SourceFailure::rateLimited, {u"n1"_s}, 12),
                    {u"Linear refused marking the inbox read: rate-limited, 12 left unread"_s}},
        RefusalCase{"readWithoutCount",
                    NotchCommand::markLinearInboxRead(),
                    BatchResult::failed(SourceFailure::needsSignIn),
                    {u"Linear refused marking the inbox read: needs-sign-in, all left unread"_s}},
        RefusalCase{
            "readSucceeded", NotchCommand::markLinearInboxRead(), BatchResult::succeeded(), {}},
        RefusalCase{"readNotStarted", NotchCommand::markLinearInboxRead(), std::nullopt, {}},
        RefusalCase{"deletionOther",
                    NotchCommand::confirmLinearDeletion(),
                    BatchResult::failed(SourceFailure::other),
                    {u"Linear refused deleting from the inbox: other, all left"_s}},
        RefusalCase{"deletionOffline",
                    NotchCommand::confirmLinearDeletion(),
                    BatchResult::failed(SourceFailure::offline, {}, 0),
                    {u"Linear refused deleting from the inbox: offline, 0 left"_s}},
        RefusalCase{"deletionSucceeded",
                    NotchCommand::confirmLinearDeletion(),
                    BatchResult::succeeded(),
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinearRunCommands, MarkingTheInboxReadShowsAndPublishesLocally) {
    CommandRig rig;
    rig.started();

    EXPECT_TRUE(rig.run(AppCommand::notch(NotchCommand::markLinearInboxRead())));

    // Marking read publishes the runs, then renders locally three times.
    EXPECT_EQ(*rig.events, (QStringList{u"engine.markLinearInboxRead"_s, u"runs"_s,
                                        u"render local"_s, u"render local"_s, u"render local"_s}));
}

TEST(RunCallbacks, AChangedStepAfterTheActorIsGoneDoesNothing) {
    CommandRig rig;
    rig.started();
    EXPECT_TRUE(rig.run(AppCommand::notch(NotchCommand::countAllThreads(AllThreadsAction::done))));
    // Starting a count leaves the engine holding a changed callback.
    const AppEngine::Changed changed = rig.engine->changed;
    ASSERT_TRUE(changed);

    // While the actor lives, the engine's later calls publish and render.
    rig.events->clear();
    run(changed());
    EXPECT_EQ(*rig.events, (QStringList{u"runs"_s, u"render local"_s}));

    rig.events->clear();
    // Destroys the commands object while the engine still holds the callback.
    rig.commands.reset();
    run(changed());
    // Once the commands object is gone, calling the callback neither publishes nor renders.
    EXPECT_TRUE(rig.events->isEmpty());
}

} // namespace threadcommandstest
