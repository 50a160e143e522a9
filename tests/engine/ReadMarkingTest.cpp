/*
 * Tests RefreshEngine's read marking: markThreadRead and markAllThreadsRead for GitHub
 * notifications, and the shared markItemsRead that a batch source such as the Linear inbox uses.
 * The expected order is to turn items read and record marks, store and show the list, then ask the
 * source. If the source refuses, marks are taken back and stored items restored, and only
 * needsSignIn is stored as a failure. Store failures throw StorageError and leave the marks
 * exactly as they were. Marks recorded again since, and runs whose stop was requested, are not
 * taken back.
 */
#include "core/engine/RefreshEngine.h"

#include "tests/engine/EngineFakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace readmarkingtest {

const QString notifications = u"notifications"_s;
const QString linearInbox = u"linear-inbox"_s;

using Marks = QMap<QString, QDateTime>;

QList<Item> itemsOf(const PellanStates& states, const QString& pellanId) {
    return states.value(pellanId).items;
}

Marks marksOf(EngineRig& rig, const QString& pellanId) {
    return rig.engine.markedRead().value(pellanId);
}

// Chooses the notifications Pellan for that id and the Linear inbox for any other, then replaces
// only that state.
void store(EngineRig& rig, const QString& pellanId, QList<Item> items) {
    PellanStates states = rig.store->states();
    const Pellan& pellan =
        pellanId == notifications ? Pellan::notifications() : Pellan::linearInbox();
    states.insert(pellanId, stateOf(pellan, std::move(items)));
    rig.store->putStates(states);
}

// ---- One thread, every thread ----

struct NothingCase {
    const char* name;
    std::optional<QList<Item>> items;
};

using pellans::test::PrintTo;

class ReadingAThreadWithNothingUnread : public ::testing::TestWithParam<NothingCase> {};

// With nothing unread for T (all read, not listed, or no state at all), nothing is shown, GitHub
// is not asked, no marks map is created and the store is read only once.
TEST_P(ReadingAThreadWithNothingUnread, ShowsAndSendsNothing) {
    EngineRig rig;
    if (GetParam().items)
        store(rig, notifications, *GetParam().items);
    ShownProbe shown{&rig};
    run(rig.engine.markThreadRead(u"T"_s, shown.callback()));
    EXPECT_EQ(shown.calls, 0);
    EXPECT_TRUE(rig.github->actions.isEmpty());
    EXPECT_FALSE(rig.engine.markedRead().contains(notifications));
    EXPECT_EQ(rig.store->log, QStringList{u"pellanStates"_s});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingAThreadWithNothingUnread,
    ::testing::Values(NothingCase{"allRead", QList<Item>{threadItem(u"T"_s, 10, false)}},
                      NothingCase{"notListed", QList<Item>{threadItem(u"U"_s, 10, true)}},
                      NothingCase{"noState", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadMarking, AThreadTurnsReadUnderOneMarkBeforeGitHubIsAsked) {
    EngineRig rig;
    // The later of the thread's two items in list order carries the earlier date: the
    // mark takes the later one in list order, so the other, newer item stays unread.
    store(rig, notifications,
          {threadItem(u"T"_s, 10), threadItem(u"X"_s, 20), threadItem(u"T"_s, 5)});
    ShownProbe shown{&rig};
    run(rig.engine.markThreadRead(u"T"_s, shown.callback()));

    // The single show happens while no GitHub action is yet recorded, which is what the test name
    // means by read before GitHub is asked.
    EXPECT_EQ(shown.calls, 1);
    EXPECT_TRUE(shown.actions.isEmpty());
    const QList<Item> marked{threadItem(u"T"_s, 10, true), threadItem(u"X"_s, 20),
                             threadItem(u"T"_s, 5, false)};
    EXPECT_EQ(itemsOf(shown.states, notifications), marked);
    EXPECT_EQ(rig.github->actions, QStringList{u"read T"_s});
    // The mark takes at(5), the date of T's later item in list order, so T at 10 (newer than 5)
    // stays unread.
    EXPECT_EQ(marksOf(rig, notifications), (Marks{{u"T"_s, at(5)}}));
    EXPECT_EQ(itemsOf(rig.store->states(), notifications), marked);
}

struct RefusalCase {
    const char* name;
    ActionResult answer;
    std::optional<SourceFailure> failure;
};

class RefusedThreadRead : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedThreadRead, TakesTheMarkBackAndOnlyASignInFailureShows) {
    EngineRig rig;
    store(rig, notifications, {threadItem(u"T"_s, 10), threadItem(u"X"_s, 20)});
    // The fake answers "read T" at once (no gate) with the case's refusal.
    rig.github->acts[u"read T"_s] = {{GetParam().answer, nullptr}};
    ShownProbe shown{&rig};
    run(rig.engine.markThreadRead(u"T"_s, shown.callback()));

    // The row was shown read before the refusal came back.
    EXPECT_EQ(itemsOf(shown.states, notifications).first().unread, false);
    const PellanState after = rig.store->states().value(notifications);
    // After the refusal the stored items are unread again and the mark is gone. needsSignIn is the
    // only refusal stored as a failure.
    EXPECT_EQ(after.items, (QList<Item>{threadItem(u"T"_s, 10), threadItem(u"X"_s, 20)}));
    EXPECT_EQ(after.failure, GetParam().failure);
    EXPECT_TRUE(marksOf(rig, notifications).isEmpty());
    EXPECT_EQ(rig.github->actions, QStringList{u"read T"_s});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedThreadRead,
    ::testing::Values(
        RefusalCase{"needsSignIn", ActionResult::failed(SourceFailure::needsSignIn),
                    SourceFailure::needsSignIn},
        RefusalCase{"rateLimited", ActionResult::failed(SourceFailure::rateLimited, at(2000)),
                    std::nullopt},
        RefusalCase{"offline", ActionResult::failed(SourceFailure::offline), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct AllCase {
    const char* name;
    ActionResult answer;
    std::optional<SourceFailure> failure;
};

class MarkingAllWithNothingUnread : public ::testing::TestWithParam<AllCase> {};

// Marking all still shows once and asks GitHub even when nothing is unread. The stored items stay
// as they were, and only needsSignIn is stored as a failure.
TEST_P(MarkingAllWithNothingUnread, StillShowsAndAsksGitHub) {
    EngineRig rig;
    const QList<Item> items{threadItem(u"T"_s, 10, false)};
    store(rig, notifications, items);
    rig.github->acts[u"read all"_s] = {{GetParam().answer, nullptr}};
    ShownProbe shown{&rig};
    run(rig.engine.markAllThreadsRead(shown.callback()));

    EXPECT_EQ(shown.calls, 1);
    EXPECT_EQ(rig.github->actions, QStringList{u"read all"_s});
    const PellanState after = rig.store->states().value(notifications);
    EXPECT_EQ(after.items, items);
    EXPECT_EQ(after.failure, GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkingAllWithNothingUnread,
    ::testing::Values(AllCase{"succeeded", ActionResult::succeeded(), std::nullopt},
                      AllCase{"needsSignIn", ActionResult::failed(SourceFailure::needsSignIn),
                              SourceFailure::needsSignIn},
                      AllCase{"offline", ActionResult::failed(SourceFailure::offline),
                              std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// With no stored state it still shows and asks, but never writes states.
TEST(ReadMarking, MarkingAllWithoutAStateStillShowsAndAsks) {
    EngineRig rig;
    ShownProbe shown{&rig};
    run(rig.engine.markAllThreadsRead(shown.callback()));
    EXPECT_EQ(shown.calls, 1);
    EXPECT_EQ(rig.github->actions, QStringList{u"read all"_s});
    EXPECT_FALSE(rig.store->log.contains(u"setPellanStates"_s));
}

// Without a GitHub source the row is shown read, then stored back unread with no failure and no
// mark.
TEST(ReadMarking, WithoutARegisteredSourceTheRowTurnsReadThenUnreadWithoutError) {
    EngineRig rig;
    rig.engine.setSource(nullptr, SourceName::github);
    store(rig, notifications, {threadItem(u"T"_s, 10)});
    ShownProbe shown{&rig};
    run(rig.engine.markThreadRead(u"T"_s, shown.callback()));

    EXPECT_EQ(itemsOf(shown.states, notifications), QList<Item>{threadItem(u"T"_s, 10, false)});
    const PellanState after = rig.store->states().value(notifications);
    EXPECT_EQ(after.items, QList<Item>{threadItem(u"T"_s, 10)});
    EXPECT_EQ(after.failure, std::nullopt);
    EXPECT_TRUE(marksOf(rig, notifications).isEmpty());
}

TEST(ReadMarking, AMarkRecordedAgainSinceIsNotTakenBack) {
    EngineRig rig;
    store(rig, notifications, {threadItem(u"T"_s, 10)});
    Gate held;
    // The first call's GitHub request waits on the gate and will then fail.
    rig.github->acts[u"read T"_s] = {{ActionResult::failed(SourceFailure::other), &held}};
    ShownProbe shown{&rig};
    auto first = rig.engine.markThreadRead(u"T"_s, shown.callback());
    settle();
    ASSERT_EQ(rig.github->actions.size(), 1);

    // A refresh lists the thread again, changed after the mark: the mark goes, and a second
    // call marks the thread anew.
    rig.github->results = {{notifications, SourceResult::items({threadItem(u"T"_s, 50)})}};
    // The refresh lists T updated at 50, after the mark at 10, so the mark is dropped. The second
    // call then records a mark at 50.
    rig.refresh(notifications, 0);
    EXPECT_TRUE(marksOf(rig, notifications).isEmpty());
    run(rig.engine.markThreadRead(u"T"_s, shown.callback()));
    EXPECT_EQ(marksOf(rig, notifications), (Marks{{u"T"_s, at(50)}}));

    held.open();
    run(std::move(first));
    // When the held first call fails, the newer mark and the read item stay, because the mark is
    // no longer the one that call recorded.
    EXPECT_EQ(marksOf(rig, notifications), (Marks{{u"T"_s, at(50)}}));
    EXPECT_EQ(itemsOf(rig.store->states(), notifications),
              QList<Item>{threadItem(u"T"_s, 50, false)});
}

// ---- Store failures ----

struct StoreFailureCase {
    const char* name;
    // Maps a store call's name to which call of that name fails, counting from 1.
    QMap<QString, int> failingCall;
    std::optional<Marks> prior;
};

class MarkingThatCannotBeStored : public ::testing::TestWithParam<StoreFailureCase> {};

TEST_P(MarkingThatCannotBeStored, FailsWithTheMarksExactlyAsTheyWere) {
    const StoreFailureCase& c = GetParam();
    EngineRig rig;
    const QList<Item> items{threadItem(u"T"_s, 10), threadItem(u"U"_s, 10)};
    store(rig, notifications, items);
    if (c.prior)
        rig.engine.markedRead()[notifications] = *c.prior;
    rig.store->failingCall = c.failingCall;
    ShownProbe shown{&rig};
    // markAllThreadsRead reads states twice before writing. Any of those failures throws before
    // anything is shown or asked.
    EXPECT_THROW(run(rig.engine.markAllThreadsRead(shown.callback())), StorageError);

    EXPECT_EQ(shown.calls, 0);
    EXPECT_TRUE(rig.github->actions.isEmpty());
    // An absent marks entry stays absent, and prior marks come back unchanged.
    EXPECT_EQ(rig.engine.markedRead().contains(notifications), c.prior.has_value());
    EXPECT_EQ(marksOf(rig, notifications), c.prior.value_or(Marks{}));
    EXPECT_EQ(itemsOf(rig.store->states(), notifications), items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkingThatCannotBeStored,
    ::testing::Values(StoreFailureCase{"firstRead", {{u"pellanStates"_s, 1}}, std::nullopt},
                      StoreFailureCase{"secondRead", {{u"pellanStates"_s, 2}}, std::nullopt},
                      StoreFailureCase{"secondReadWithMarks",
                                       {{u"pellanStates"_s, 2}},
                                       Marks{{u"T"_s, at(3)}, {u"X"_s, at(4)}}},
                      StoreFailureCase{"write", {{u"setPellanStates"_s, 1}}, std::nullopt},
                      StoreFailureCase{
                          "writeWithMarks", {{u"setPellanStates"_s, 1}}, Marks{{u"T"_s, at(3)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadMarking, AFailedUndoThrowsWithTheMarksRemoved) {
    EngineRig rig;
    store(rig, notifications, {threadItem(u"T"_s, 10)});
    rig.github->acts[u"read T"_s] = {{ActionResult::failed(SourceFailure::other), nullptr}};
    // The marking reads twice; the undo's read is the third.
    rig.store->failingCall = {{u"pellanStates"_s, 3}};
    // The refusal triggers the undo, whose read of states fails, so StorageError escapes after the
    // marks are already removed.
    EXPECT_THROW(run(rig.engine.markThreadRead(u"T"_s, RefreshEngine::Shown(nothingToShow))),
                 StorageError);
    EXPECT_TRUE(marksOf(rig, notifications).isEmpty());
}

// ---- The shared marking with a batch source ----

QCoro::Task<BatchResult> reportThen(RefreshEngine* engine, QList<QString> reported,
                                    std::shared_ptr<RefreshEngine::MarkedMore> more,
                                    QSet<QString> marked, BatchResult result,
                                    std::stop_source* stop) {
    // Stands in for a source's batch send: it hands the reported keys to recordReadMarks as keys
    // the source marked, optionally requests a stop as if the call were cancelled, then returns
    // the given result.
    co_await engine->recordReadMarks(std::move(reported), linearInbox, std::move(more),
                                     std::move(marked));
    if (stop)
        stop->request_stop();
    co_return result;
}

// markInbox runs markItemsRead over the Linear inbox with every item chosen and the state test
// always true. The send is replaced by reportThen, and with cancel set it stops the same token
// that markItemsRead was given.
struct Marking {
    EngineRig rig;
    std::stop_source stop;

    std::optional<BatchResult> markInbox(QList<QString> reported, BatchResult result,
                                         bool cancel = false) {
        RefreshEngine::ItemTest every = [](const Item&) { return true; };
        RefreshEngine::StateTest always = [](const std::optional<PellanState>&) { return true; };
        std::stop_source* stopping = cancel ? &stop : nullptr;
        RefreshEngine::MarkSend send = [this, reported, result,
                                        stopping](std::shared_ptr<Source>,
                                                  std::shared_ptr<RefreshEngine::MarkedMore> more,
                                                  QSet<QString> marked) {
            return reportThen(&rig.engine, reported, std::move(more), std::move(marked), result,
                              stopping);
        };
        return run(rig.engine.markItemsRead(Pellan::linearInbox(), every, always,
                                            RefreshEngine::Shown(nothingToShow), send,
                                            stop.get_token()));
    }
};

TEST(ReadMarking, AFailureKeepsTheMarksOfWhatTheSourceReportsDone) {
    Marking m;
    store(m.rig, linearInbox,
          {linearItem(u"i1"_s, 10), linearItem(u"i2"_s, 20), linearItem(u"i3"_s, 30)});
    // The source reports i1 and i2 done, with 1 left.
    const BatchResult failed = BatchResult::failed(SourceFailure::other, {u"i1"_s, u"i2"_s}, 1);
    EXPECT_EQ(m.markInbox({}, failed), failed);

    // Marks for i1 and i2 stay with their items' dates, and i3 goes back to unread.
    EXPECT_EQ(marksOf(m.rig, linearInbox), (Marks{{u"i1"_s, at(10)}, {u"i2"_s, at(20)}}));
    EXPECT_EQ(itemsOf(m.rig.store->states(), linearInbox),
              (QList<Item>{linearItem(u"i1"_s, 10, false), linearItem(u"i2"_s, 20, false),
                           linearItem(u"i3"_s, 30)}));
}

TEST(ReadMarking, ReportedKeysMarkedFromTheListKeepTheirDatesAndTheRestGetTheClock) {
    Marking m;
    store(m.rig, linearInbox, {linearItem(u"A"_s, 10), linearItem(u"B"_s, 20, false)});
    // B is reported twice and C is not listed at all.
    EXPECT_EQ(m.markInbox({u"A"_s, u"B"_s, u"C"_s, u"B"_s}, BatchResult::succeeded()),
              BatchResult::succeeded());
    // A, listed unread, keeps its updated date of 10. B, listed but already read, and C, unlisted,
    // get the clock's at(1000), and the repeated B gives one mark.
    EXPECT_EQ(marksOf(m.rig, linearInbox),
              (Marks{{u"A"_s, at(10)}, {u"B"_s, at(1000)}, {u"C"_s, at(1000)}}));
}

TEST(ReadMarking, AFailureTakesBackTheReportedMarksToo) {
    Marking m;
    store(m.rig, linearInbox, {linearItem(u"A"_s, 10), linearItem(u"B"_s, 20, false)});
    // Failed with nothing done and 2 left, so even the marks the source reported are taken back.
    m.markInbox({u"A"_s, u"B"_s}, BatchResult::failed(SourceFailure::offline, {}, 2));
    // The linear-inbox entry stays in the marks map, now empty.
    EXPECT_TRUE(m.rig.engine.markedRead().contains(linearInbox));
    EXPECT_TRUE(marksOf(m.rig, linearInbox).isEmpty());
    // Linear called B unread when it reported it.
    EXPECT_EQ(itemsOf(m.rig.store->states(), linearInbox),
              (QList<Item>{linearItem(u"A"_s, 10), linearItem(u"B"_s, 20)}));
}

TEST(ReadMarking, ACancelledCallTakesNothingBack) {
    Marking m;
    store(m.rig, linearInbox, {linearItem(u"A"_s, 10)});
    // The stop is requested before the failure returns, so the mark and the read item stay.
    m.markInbox({u"A"_s}, BatchResult::failed(SourceFailure::other, {}, 1), true);
    EXPECT_EQ(marksOf(m.rig, linearInbox), (Marks{{u"A"_s, at(10)}}));
    EXPECT_EQ(itemsOf(m.rig.store->states(), linearInbox),
              QList<Item>{linearItem(u"A"_s, 10, false)});
}

TEST(ReadMarking, APellanWithoutItemKeysIsNeverMarked) {
    Marking m;
    RefreshEngine::ItemTest every = [](const Item&) { return true; };
    RefreshEngine::StateTest always = [](const std::optional<PellanState>&) { return true; };
    int sent = 0;
    RefreshEngine::MarkSend send = [&sent](std::shared_ptr<Source>,
                                           std::shared_ptr<RefreshEngine::MarkedMore>,
                                           QSet<QString>) -> QCoro::Task<BatchResult> {
        ++sent;
        return reportThen(nullptr, {}, nullptr, {}, BatchResult::succeeded(), nullptr);
    };
    int shown = 0;
    RefreshEngine::Shown counting = [&shown] {
        ++shown;
        return nothingToShow();
    };
    // The pull-requests Pellan has no item key, so markItemsRead returns nullopt without sending,
    // showing or touching the store at all.
    EXPECT_EQ(
        run(m.rig.engine.markItemsRead(Pellan::pullRequests(), every, always, counting, send, {})),
        std::nullopt);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(m.rig.store->log.isEmpty());
}

} // namespace readmarkingtest
