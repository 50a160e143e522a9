/*
 * Drives RefreshEngine's two Linear runs against the fakes in EngineRig: marking the Linear inbox
 * read, and finding then deleting notifications. The tests check each run state the callbacks are
 * told, the stored inbox items, the read marks and the deleted-issue map. The runs keep each other
 * out: a read waits while a deletion is active, and a search does nothing while a read runs, yet
 * an ended run of the other kind is cleared. The tests expect batches of 50 notifications: 120 are
 * sent as 50, 50 and 20. stopLinearRuns is expected to end both runs between batches and to put
 * nothing back.
 */
#include "core/engine/RefreshEngine.h"

#include "tests/engine/EngineFakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace linearrunstest {

const QString linearInbox = u"linear-inbox"_s;

using ReadRun = LinearInboxReadRun;
using DeleteRun = LinearDeletionRun;
using DeleteStep = LinearDeletionRun::Step;
using ReadChanges = RunChanges<ReadRun>;
using DeleteChanges = RunChanges<DeleteRun>;

// Issue ids run I0, I1, ...; notificationsOf pairs notification n<i> with issue(i).
QString issue(int i) {
    return u"I"_s + QString::number(i);
}

// `count` notifications, one per issue I0, I1, ...; every issue wholly chosen.
LinearFound notificationsOf(int count) {
    // issueIds keeps notification order, which the batch tests rely on: I0–I49 fall in the first
    // batch of 50, and I50 onward fall in later ones.
    LinearFound found;
    for (int i = 0; i < count; ++i) {
        found.notifications.append({u"n"_s + QString::number(i), issue(i)});
        found.issueIds.append(issue(i));
    }
    return found;
}

// Copies all stored states, replaces only the linear-inbox entry and writes the whole map back, so
// other Pellans' states are kept.
void storeInbox(EngineRig& rig, QList<Item> items) {
    PellanStates states = rig.store->states();
    states.insert(linearInbox, stateOf(Pellan::linearInbox(), std::move(items)));
    rig.store->putStates(states);
}

QList<Item> inboxItems(EngineRig& rig) {
    return rig.store->states().value(linearInbox).items;
}

// A Shown callback that displays nothing, for tests that only inspect the store and the engine.
RefreshEngine::Shown showNothing() {
    return RefreshEngine::Shown(nothingToShow);
}

// Puts a deletion run in place with the given step.
void holdDeletion(EngineRig& rig, DeleteStep step) {
    // Goes through linearDelete()->resume rather than findLinearDeletion, so no find reaches the
    // fake and a test can start from any step.
    run(rig.engine.linearDelete()->resume(DeleteRun{LinearDeletion::deleteAll, std::move(step)}));
}

// ---- "Mark all as read" ----

TEST(LinearInboxRead, ASecondCallJoinsTheRunningOne) {
    // Both tasks are created before either runs, and the second is run first. The fake still
    // counts one read run and one batch request, so the second call joins the first instead of
    // starting its own. Both stored issues end up read.
    EngineRig rig;
    storeInbox(rig, {linearItem(issue(0), 10), linearItem(issue(1), 10)});
    rig.linear->unreadInbox = notificationsOf(2);
    ReadChanges changes;
    auto first = rig.engine.markLinearInboxRead(showNothing(), changes.callback());
    auto second = rig.engine.markLinearInboxRead(showNothing(), changes.callback());
    EXPECT_EQ(run(std::move(second)), BatchResult::succeeded());
    EXPECT_EQ(run(std::move(first)), BatchResult::succeeded());
    EXPECT_EQ(rig.linear->readRuns, 1);
    EXPECT_EQ(rig.linear->batchRequests, 1);
    EXPECT_EQ(inboxItems(rig),
              (QList<Item>{linearItem(issue(0), 10, false), linearItem(issue(1), 10, false)}));
}

// unread is the fake's answer, either notifications or a failure. With registered false, the
// Linear source is removed. told lists every run state passed to the callback in order.
struct ReadCase {
    const char* name;
    std::variant<LinearFound, SourceFailure> unread;
    bool registered;
    QList<std::optional<ReadRun>> told;
    BatchResult result;
};

using pellans::test::PrintTo;

class LinearInboxReadOutcome : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LinearInboxReadOutcome, FollowsTheSourcesAnswer) {
    const ReadCase& c = GetParam();
    EngineRig rig;
    // Unregistering Linear is expected to end the read with SourceFailure::other before anything
    // is sent.
    if (!c.registered)
        rig.engine.setSource(nullptr, SourceName::linear);
    rig.linear->unreadInbox = c.unread;
    ReadChanges changes;
    EXPECT_EQ(run(rig.engine.markLinearInboxRead(showNothing(), changes.callback())), c.result);
    EXPECT_EQ(changes.runs, c.told);
    // The last run told must match what the engine still holds. An ended run stays in place, while
    // a run that marked everything leaves none.
    EXPECT_EQ(rig.engine.linearInboxRead(), c.told.last());
}

// Nothing unread still passes through marking(0) and ends with ended(). Three unread goes finding,
// then marking(3), then no run. A failing or missing source skips marking and ends with the
// failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinearInboxReadOutcome,
    ::testing::Values(ReadCase{"nothingUnread",
                               LinearFound{},
                               true,
                               {ReadRun::finding(), ReadRun::marking(0), ReadRun::ended()},
                               BatchResult::succeeded()},
                      ReadCase{"threeUnread",
                               notificationsOf(3),
                               true,
                               {ReadRun::finding(), ReadRun::marking(3), std::nullopt},
                               BatchResult::succeeded()},
                      ReadCase{"offline",
                               SourceFailure::offline,
                               true,
                               {ReadRun::finding(), ReadRun::ended(SourceFailure::offline)},
                               BatchResult::failed(SourceFailure::offline)},
                      ReadCase{"noLinearSource",
                               notificationsOf(3),
                               false,
                               {ReadRun::finding(), ReadRun::ended(SourceFailure::other)},
                               BatchResult::failed(SourceFailure::other)}),
    [](const auto& info) { return std::string(info.param.name); });

// Stores I0 and I60, both unread, beside X, which is already read and is not among the found
// notifications.
TEST(LinearInboxRead, AFailedBatchTakesBackTheMarksOfIssuesNotMarked) {
    EngineRig rig;
    storeInbox(
        rig, {linearItem(issue(0), 10), linearItem(issue(60), 10), linearItem(u"X"_s, 10, false)});
    rig.linear->unreadInbox = notificationsOf(120);
    // Batch index 1, the second batch, fails. Batch 0 (I0–I49) has been sent, so 120 − 50 = 70 are
    // left, matching the ended run's count.
    rig.linear->failingBatch = {{1, SourceFailure::rateLimited}};
    ReadChanges changes;
    const auto result = run(rig.engine.markLinearInboxRead(showNothing(), changes.callback()));
    ASSERT_TRUE(result && result->asFailed());
    EXPECT_EQ(result->asFailed()->left, 70);
    EXPECT_EQ(rig.engine.linearInboxRead(), ReadRun::ended(SourceFailure::rateLimited, 70));
    // I0 stays read, I60 is turned back to unread because its batch never went, and X keeps its
    // stored state because it was never part of the read.
    EXPECT_EQ(inboxItems(rig),
              (QList<Item>{linearItem(issue(0), 10, false), linearItem(issue(60), 10),
                           linearItem(u"X"_s, 10, false)}));
    // Marks survive for I0..I49 only. The cut at I49/I50 is the batch boundary.
    const auto marks = rig.engine.markedRead().value(linearInbox);
    EXPECT_TRUE(marks.contains(issue(0)));
    EXPECT_TRUE(marks.contains(issue(49)));
    EXPECT_FALSE(marks.contains(issue(50)));
    EXPECT_FALSE(marks.contains(issue(60)));
}

// A deletion at the confirming step counts as active. The read returns nullopt, tells its callback
// nothing and never asks Linear.
TEST(LinearInboxRead, WaitsForAnActiveDeletionAndClearsAnEndedOne) {
    EngineRig rig;
    holdDeletion(rig, DeleteStep::confirming(notificationsOf(1)));
    ReadChanges changes;
    EXPECT_EQ(run(rig.engine.markLinearInboxRead(showNothing(), changes.callback())), std::nullopt);
    EXPECT_TRUE(changes.runs.isEmpty());
    EXPECT_EQ(rig.linear->readRuns, 0);

    // An ended deletion does not block a read: it is removed, and the read runs against the fake's
    // default, empty unread inbox.
    holdDeletion(rig, DeleteStep::ended(SourceFailure::offline));
    EXPECT_EQ(run(rig.engine.markLinearInboxRead(showNothing(), changes.callback())),
              BatchResult::succeeded());
    EXPECT_EQ(rig.engine.linearDeletion(), std::nullopt);
    EXPECT_EQ(rig.linear->readRuns, 1);
    // The ended read stays until it is closed.
    EXPECT_EQ(rig.engine.linearInboxRead(), ReadRun::ended());
    // closeLinearInboxRead removes the ended read that a finished run leaves behind.
    run(rig.engine.closeLinearInboxRead());
    EXPECT_EQ(rig.engine.linearInboxRead(), std::nullopt);
}

// ---- Deleting ----

TEST(LinearDeletionFinding, ASecondSearchForAnotherDeletionWinsAndTheSameOneIsIgnored) {
    EngineRig rig;
    DeleteChanges changes;
    rig.linear->findAnswer = FindResult::found(notificationsOf(2));
    // Order: first and same (both deleteAll) are created, same is run, other (deleteRead) is
    // created, then first and other are run. The fake sees exactly one deleteAll find and one
    // deleteRead find. The final run is other's confirming step, and no callback is ever told a
    // deleteAll run that asks for confirmation.
    auto first = rig.engine.findLinearDeletion(LinearDeletion::deleteAll, changes.callback());
    auto same = rig.engine.findLinearDeletion(LinearDeletion::deleteAll, changes.callback());
    run(std::move(same));
    auto other = rig.engine.findLinearDeletion(LinearDeletion::deleteRead, changes.callback());
    run(std::move(first));
    run(std::move(other));
    EXPECT_EQ(rig.linear->finds,
              (QList<LinearDeletion>{LinearDeletion::deleteAll, LinearDeletion::deleteRead}));
    EXPECT_EQ(rig.engine.linearDeletion(),
              (DeleteRun{LinearDeletion::deleteRead, DeleteStep::confirming(notificationsOf(2))}));
    for (const auto& told : changes.runs)
        EXPECT_FALSE(told && told->deletion == LinearDeletion::deleteAll &&
                     told->step.asConfirming());
}

// answer is what the fake's find returns; step is the step the run is expected to reach from it.
struct FindCase {
    const char* name;
    FindResult answer;
    DeleteStep step;
};

class LinearDeletionSearch : public ::testing::TestWithParam<FindCase> {};

TEST_P(LinearDeletionSearch, EndsOrAsks) {
    EngineRig rig;
    rig.linear->findAnswer = GetParam().answer;
    DeleteChanges changes;
    // Every search reports finding() first, then the step that the answer leads to.
    run(rig.engine.findLinearDeletion(LinearDeletion::deleteCompleted, changes.callback()));
    EXPECT_EQ(changes.runs, (QList<std::optional<DeleteRun>>{
                                DeleteRun{LinearDeletion::deleteCompleted, DeleteStep::finding()},
                                DeleteRun{LinearDeletion::deleteCompleted, GetParam().step}}));
}

// An empty find ends with no failure, a failed find ends with that failure, and found
// notifications move to confirming with the same list.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinearDeletionSearch,
    ::testing::Values(FindCase{"nothingFound", FindResult::found({}), DeleteStep::ended()},
                      FindCase{"failed", FindResult::failed(SourceFailure::needsSignIn),
                               DeleteStep::ended(SourceFailure::needsSignIn)},
                      FindCase{"found", FindResult::found(notificationsOf(3)),
                               DeleteStep::confirming(notificationsOf(3))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinearDeletionFinding, DoesNothingWithoutLinearOrWhileAReadRuns) {
    EngineRig rig;
    DeleteChanges changes;
    // With Linear removed, the first search tells nothing and makes no find.
    rig.engine.setSource(nullptr, SourceName::linear);
    run(rig.engine.findLinearDeletion(LinearDeletion::deleteAll, changes.callback()));
    rig.engine.setSource(rig.linear, SourceName::linear);
    ReadChanges reads;
    // The read is created, but not yet run, when the second search is made, so that search also
    // does nothing.
    auto reading = rig.engine.markLinearInboxRead(showNothing(), reads.callback());
    run(rig.engine.findLinearDeletion(LinearDeletion::deleteAll, changes.callback()));
    run(std::move(reading));
    EXPECT_TRUE(changes.runs.isEmpty());
    EXPECT_TRUE(rig.linear->finds.isEmpty());

    // A search clears an ended read.
    EXPECT_EQ(rig.engine.linearInboxRead(), ReadRun::ended());
    // The read finished as ended() because the fake's unread inbox was left empty. A later search
    // clears it.
    run(rig.engine.findLinearDeletion(LinearDeletion::deleteAll, changes.callback()));
    EXPECT_EQ(rig.engine.linearInboxRead(), std::nullopt);
}

TEST(LinearDeletionConfirming, NeedsARunThatAsks) {
    // Confirming needs a run that asks. With no run, or with one that is finding or ended, it
    // returns nullopt, leaves the step as it was and sends no batch.
    EngineRig rig;
    DeleteChanges changes;
    EXPECT_EQ(run(rig.engine.confirmLinearDeletion(showNothing(), changes.callback())),
              std::nullopt);
    for (const DeleteStep& step : {DeleteStep::finding(), DeleteStep::ended()}) {
        holdDeletion(rig, step);
        EXPECT_EQ(run(rig.engine.confirmLinearDeletion(showNothing(), changes.callback())),
                  std::nullopt);
        EXPECT_EQ(rig.engine.linearDeletion()->step, step);
    }
    EXPECT_EQ(rig.linear->batchRequests, 0);
}

// Four stored items: I0, I60 and I110 are among the 120 found notifications, while X is not. The
// constructor searches deleteAll so the run waits at confirming, then clears the search's reports
// so tests see only what confirming tells.
struct Deletion {
    EngineRig rig;
    DeleteChanges changes;
    const QList<Item> stored{linearItem(issue(0), 10), linearItem(u"X"_s, 10),
                             linearItem(issue(60), 10), linearItem(issue(110), 10)};

    Deletion() {
        storeInbox(rig, stored);
        rig.linear->findAnswer = FindResult::found(notificationsOf(120));
        run(rig.engine.findLinearDeletion(LinearDeletion::deleteAll, changes.callback()));
        changes.runs.clear();
    }

    // Builds the expected deleting(120, done) run for each done count in turn.
    QList<std::optional<DeleteRun>> deleting(QList<qint64> counts) const {
        QList<std::optional<DeleteRun>> runs;
        for (qint64 count : counts)
            runs.append(DeleteRun{LinearDeletion::deleteAll, DeleteStep::deleting(120, count)});
        return runs;
    }
};

TEST(LinearDeletionConfirming, Deleting120ReportsEachBatchAndEndsWithNoRun) {
    Deletion d;
    ShownProbe shown(&d.rig);
    EXPECT_EQ(run(d.rig.engine.confirmLinearDeletion(shown.callback(), d.changes.callback())),
              BatchResult::succeeded());
    // One deleting report comes before each batch (0, 50, 100 done) and one at 120, followed by no
    // run at all.
    QList<std::optional<DeleteRun>> expected = d.deleting({0, 50, 100, 120});
    expected.append(std::nullopt);
    EXPECT_EQ(d.changes.runs, expected);
    // Only X, which was not found, is left both in what is shown and in the store.
    EXPECT_EQ(shown.states.value(linearInbox).items, QList<Item>{linearItem(u"X"_s, 10)});
    EXPECT_EQ(inboxItems(d.rig), QList<Item>{linearItem(u"X"_s, 10)});
    // All 120 issues are recorded as deleted at at(1000), the time the fakes' clock gives.
    EXPECT_EQ(d.rig.engine.deletedIssues().size(), 120);
    EXPECT_EQ(d.rig.engine.deletedIssues().value(issue(60)), at(1000));
}

struct DeleteFailureCase {
    const char* name;
    // failure is what batch 1 answers. stateFailure is the failure the stored inbox state should
    // carry afterwards.
    SourceFailure failure;
    std::optional<SourceFailure> stateFailure;
};

class AFailedDeletion : public ::testing::TestWithParam<DeleteFailureCase> {};

TEST_P(AFailedDeletion, PutsBackTheIssuesNotArchived) {
    const DeleteFailureCase& c = GetParam();
    Deletion d;
    // Batch 1 fails after batch 0 deleted I0–I49, so the run ends with 70 left.
    d.rig.linear->failingBatch = {{1, c.failure}};
    const auto result =
        run(d.rig.engine.confirmLinearDeletion(showNothing(), d.changes.callback()));
    ASSERT_TRUE(result && result->asFailed());

    EXPECT_EQ(d.rig.engine.linearDeletion(),
              (DeleteRun{LinearDeletion::deleteAll, DeleteStep::ended(c.failure, 70)}));
    // The issues not archived, I60 and I110, are put back after X. I0's item stays out.
    EXPECT_EQ(inboxItems(d.rig), (QList<Item>{linearItem(u"X"_s, 10), linearItem(issue(60), 10),
                                              linearItem(issue(110), 10)}));
    // Only needsSignIn is written to the stored state. A rate limit ends the run but leaves the
    // state without a failure.
    EXPECT_EQ(d.rig.store->states().value(linearInbox).failure, c.stateFailure);
    // The 50 issues of batch 0 stay recorded as deleted. I60, which was put back, is not among
    // them.
    EXPECT_EQ(d.rig.engine.deletedIssues().size(), 50);
    EXPECT_TRUE(d.rig.engine.deletedIssues().contains(issue(0)));
    EXPECT_FALSE(d.rig.engine.deletedIssues().contains(issue(60)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AFailedDeletion,
    ::testing::Values(DeleteFailureCase{"rateLimited", SourceFailure::rateLimited, std::nullopt},
                      DeleteFailureCase{"needsSignIn", SourceFailure::needsSignIn,
                                        SourceFailure::needsSignIn}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinearDeletionConfirming, WithoutLinearEverythingComesBack) {
    Deletion d;
    // With no Linear source no batch is sent: the run ends with all 120 left, the stored inbox is
    // unchanged and nothing is recorded as deleted.
    d.rig.engine.setSource(nullptr, SourceName::linear);
    run(d.rig.engine.confirmLinearDeletion(showNothing(), d.changes.callback()));
    EXPECT_EQ(d.rig.engine.linearDeletion(),
              (DeleteRun{LinearDeletion::deleteAll, DeleteStep::ended(SourceFailure::other, 120)}));
    EXPECT_EQ(inboxItems(d.rig), d.stored);
    EXPECT_TRUE(d.rig.engine.deletedIssues().isEmpty());
}

TEST(LinearDeletionConfirming, AStoreFailureRemovesTheRun) {
    Deletion d;
    // The store refuses the write of states, so confirming throws StorageError before any batch.
    // The run is removed rather than left asking.
    d.rig.store->failing = {u"setPellanStates"_s};
    EXPECT_THROW(run(d.rig.engine.confirmLinearDeletion(showNothing(), d.changes.callback())),
                 StorageError);
    EXPECT_EQ(d.rig.engine.linearDeletion(), std::nullopt);
    EXPECT_EQ(d.rig.linear->batchRequests, 0);
}

TEST(LinearDeletionCancelling, LeavesADeletingRunAndRemovesOneThatAsks) {
    Deletion d;
    Gate second;
    // Batch 1 waits on the gate, and settle lets batch 0 finish, so the run is mid-deletion when
    // the cancel arrives.
    d.rig.linear->batchGates = {{1, &second}};
    auto confirming = d.rig.engine.confirmLinearDeletion(showNothing(), d.changes.callback());
    settle();
    run(d.rig.engine.cancelLinearDeletion());
    // Cancelling leaves a deleting run in place. Once the gate opens, the deletion finishes and
    // succeeds.
    EXPECT_TRUE(d.rig.engine.linearDeletion()->deletes());
    second.open();
    EXPECT_EQ(run(std::move(confirming)), BatchResult::succeeded());

    // A run that is only asking for confirmation is removed by the cancel.
    holdDeletion(d.rig, DeleteStep::confirming(notificationsOf(1)));
    run(d.rig.engine.cancelLinearDeletion());
    EXPECT_EQ(d.rig.engine.linearDeletion(), std::nullopt);
}

TEST(StoppingLinearRuns, StopsTheDeletionBetweenBatchesAndDropsBothRuns) {
    Deletion d;
    QStringList log;
    UserRun<ReadRun>::Callback reads = [&log](std::optional<ReadRun> told) {
        log.append(told ? u"read run"_s : u"read none"_s);
        return nothingToShow();
    };
    UserRun<DeleteRun>::Callback deletions = [&log](std::optional<DeleteRun> told) {
        log.append(told ? u"deletion run"_s : u"deletion none"_s);
        return nothingToShow();
    };
    // The read callback is attached although no read is running, so the stop still reports to it.
    d.rig.engine.linearRead()->observe(reads);
    // A linear-inbox read mark, which the stop is expected to drop.
    d.rig.engine.markedRead()[linearInbox] = {{issue(5), at(1)}};
    Gate second;
    d.rig.linear->batchGates = {{1, &second}};
    auto confirming = d.rig.engine.confirmLinearDeletion(showNothing(), deletions);
    settle();
    ASSERT_EQ(d.rig.linear->batchRequests, 1);
    // Drops the reports from confirming, so only what the stop tells is checked.
    log.clear();

    run(d.rig.engine.stopLinearRuns());
    // Read is told first, then the deletion; the deleted-issue map and the linear-inbox marks are
    // cleared.
    EXPECT_EQ(log, (QStringList{u"read none"_s, u"deletion none"_s}));
    EXPECT_TRUE(d.rig.engine.deletedIssues().isEmpty());
    EXPECT_FALSE(d.rig.engine.markedRead().contains(linearInbox));

    second.open();
    // The held batch 1 comes back after the stop. The confirmation returns failed without sending
    // another batch and without reporting again.
    const auto result = run(std::move(confirming));
    ASSERT_TRUE(result && result->asFailed());
    EXPECT_EQ(d.rig.linear->batchRequests, 1);
    EXPECT_EQ(log, (QStringList{u"read none"_s, u"deletion none"_s}));
    EXPECT_EQ(d.rig.engine.linearDeletion(), std::nullopt);
    // What was taken out stays out; nothing is put back by a stopped run.
    EXPECT_EQ(inboxItems(d.rig), QList<Item>{linearItem(u"X"_s, 10)});
}

TEST(StoppingLinearRuns, AStoppedReadTakesNoMarkBack) {
    EngineRig rig;
    // I0 falls in batch 0 and I70 in batch 1, which is held at the gate until after the stop.
    storeInbox(rig, {linearItem(issue(0), 10), linearItem(issue(70), 10)});
    rig.linear->unreadInbox = notificationsOf(120);
    Gate second;
    rig.linear->batchGates = {{1, &second}};
    ReadChanges changes;
    auto reading = rig.engine.markLinearInboxRead(showNothing(), changes.callback());
    settle();
    run(rig.engine.stopLinearRuns());
    second.open();
    const auto result = run(std::move(reading));
    ASSERT_TRUE(result && result->asFailed());
    EXPECT_EQ(rig.linear->batchRequests, 1);
    EXPECT_EQ(rig.engine.linearInboxRead(), std::nullopt);
    EXPECT_EQ(changes.runs.last(), std::nullopt);
    // Both items stay read, even I70 whose batch never went, because a stopped read takes no mark
    // back.
    EXPECT_EQ(inboxItems(rig),
              (QList<Item>{linearItem(issue(0), 10, false), linearItem(issue(70), 10, false)}));
}

} // namespace linearrunstest
