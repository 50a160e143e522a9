// One table of store behaviours, run against the in-memory store and the file store alike.

#include "core/persistence/InMemoryStore.h"
#include "core/persistence/JSONFileStore.h"

#include "tests/persistence/Fixtures.h"
#include "tests/testsupport/Async.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pellans;
using pellans::test::date;
using pellans::test::run;

namespace storebehaviourtest {

using pellans::test::PrintTo;

// Everything a store keeps, read through its interfaces.
struct Snapshot {
    // Read with pellans(), so a new store gives the four fixed Pellans.
    QList<Pellan> pellans;
    PellanStates states;
    DismissedItems dismissed;
    SeenFinishedMap seen;
    // Absent while the migration has not run. An empty list means it ran and dropped nothing.
    std::optional<QList<QString>> dropped;
    DoneThreads done;
    std::optional<QDateTime> allDoneThrough;
    std::optional<AllThreadsRun> allThreadsRun;
    QSet<QString> unreadsOnly;
    SignInState signIn;
    LinearSignInState linearSignIn;
    std::optional<NotificationsPoll> poll;
    // Lets two whole snapshots be compared at once, which needs == on every member's type.
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Compares member by member, so that a failure names the member.
#define EXPECT_SAME(a, b)                                                                          \
    do {                                                                                           \
        const Snapshot& x = (a);                                                                   \
        const Snapshot& y = (b);                                                                   \
        EXPECT_TRUE(x.pellans == y.pellans) << "pellans";                                          \
        EXPECT_TRUE(x.states == y.states) << "states";                                             \
        EXPECT_TRUE(x.dismissed == y.dismissed) << "dismissed";                                    \
        EXPECT_TRUE(x.seen == y.seen) << "seen";                                                   \
        EXPECT_TRUE(x.dropped == y.dropped) << "dropped";                                          \
        EXPECT_TRUE(x.done == y.done) << "done";                                                   \
        EXPECT_TRUE(x.allDoneThrough == y.allDoneThrough) << "allDoneThrough";                     \
        EXPECT_TRUE(x.allThreadsRun == y.allThreadsRun) << "allThreadsRun";                        \
        EXPECT_TRUE(x.unreadsOnly == y.unreadsOnly) << "unreadsOnly";                              \
        EXPECT_TRUE(x.signIn == y.signIn) << "signIn";                                             \
        EXPECT_TRUE(x.linearSignIn == y.linearSignIn) << "linearSignIn";                           \
        EXPECT_TRUE(x.poll == y.poll) << "poll";                                                   \
    } while (false)

// A braced initializer runs its expressions left to right, so the twelve reads run one after
// another in the order of Snapshot's members. Each read finishes before the next starts.
Snapshot snapshot(Storage& store) {
    return Snapshot{run(store.pellans()),           run(store.pellanStates()),
                    run(store.dismissedItems()),    run(store.seenFinishedItems()),
                    run(store.droppedPellans()),    run(store.doneThreads()),
                    run(store.allDoneThrough()),    run(store.allThreadsRun()),
                    run(store.unreadsOnly()),       run(store.signInState()),
                    run(store.linearSignInState()), run(store.notificationsPoll())};
}

// One writing operation with a value different from the empty one, and how it shows in a
// snapshot.
struct Write {
    // Shown by SCOPED_TRACE when a check in the loop fails.
    const char* name;
    // Returns the store's task, so the caller's run drives the write.
    std::function<QCoro::Task<void>(Storage&)> write;
    // Makes on a snapshot taken before the write the same change the write should make to the
    // store.
    std::function<void(Snapshot&)> expect;
};

const std::vector<Write>& writes() {
    // Built once, on the first call. Each entry writes a value that differs from a new store's, so
    // a write that failed to land, or landed on the wrong member, shows in the comparison.
    static const std::vector<Write> table{
        {"pellans",
         [](Storage& s) {
             QList<Pellan> pellans = Pellan::all();
             // Changes both the order and one flag, so a store that kept only one of them fails.
             std::swap(pellans[0], pellans[2]);
             pellans[1].switchedOff = true;
             return s.setPellans(pellans);
         },
         [](Snapshot& e) {
             // The snapshot's list starts as Pellan::all(), so these same edits reproduce the
             // written list.
             std::swap(e.pellans[0], e.pellans[2]);
             e.pellans[1].switchedOff = true;
         }},
        {"pellanStates",
         [](Storage& s) {
             return s.setPellanStates({{u"issues"_s, test::fixtureState()}});
         },
         [](Snapshot& e) {
             e.states = {{u"issues"_s, test::fixtureState()}};
         }},
        {"dismissedItems",
         [](Storage& s) {
             return s.setDismissedItems(
                 {{test::fixtureItem(1).url,
                   DismissedItem::of(test::fixtureItem(1), date("2024-05-01T12:00:00Z"))}});
         },
         [](Snapshot& e) {
             e.dismissed = {
                 {test::fixtureItem(1).url,
                  DismissedItem::of(test::fixtureItem(1), date("2024-05-01T12:00:00Z"))}};
         }},
        {"seenFinishedItems",
         [](Storage& s) {
             return s.setSeenFinishedItems(
                 {{test::fixtureItem(2).url, date("2024-05-01T12:00:00Z")}});
         },
         [](Snapshot& e) {
             e.seen = {{test::fixtureItem(2).url, date("2024-05-01T12:00:00Z")}};
         }},
        {"droppedPellans", [](Storage& s) { return s.setDroppedPellans({u"Mine"_s}); },
         [](Snapshot& e) { e.dropped = QList<QString>{u"Mine"_s}; }},
        {"doneThreads",
         [](Storage& s) {
             return s.setDoneThreads({{u"77"_s, date("2024-05-01T09:00:00Z")}});
         },
         [](Snapshot& e) {
             e.done = {{u"77"_s, date("2024-05-01T09:00:00Z")}};
         }},
        {"allDoneThrough",
         [](Storage& s) { return s.setAllDoneThrough(date("2024-05-01T09:00:00Z")); },
         [](Snapshot& e) { e.allDoneThrough = date("2024-05-01T09:00:00Z"); }},
        {"allThreadsRun", [](Storage& s) { return s.setAllThreadsRun(test::fixtureRun()); },
         [](Snapshot& e) { e.allThreadsRun = test::fixtureRun(); }},
        {"unreadsOnly",
         [](Storage& s) {
             return s.setUnreadsOnly({u"notifications"_s, u"linear-inbox"_s});
         },
         [](Snapshot& e) {
             e.unreadsOnly = {u"notifications"_s, u"linear-inbox"_s};
         }},
        {"signInState",
         [](Storage& s) {
             // A signed-in status together with an error, so both parts are stored and compared.
             return s.setSignInState(
                 SignInState{SignInState::Status::signedIn(u"octocat"_s), SignInError::denied});
         },
         [](Snapshot& e) {
             e.signIn =
                 SignInState{SignInState::Status::signedIn(u"octocat"_s), SignInError::denied};
         }},
        {"linearSignInState",
         [](Storage& s) { return s.setLinearSignInState(test::fixtureLinearState()); },
         [](Snapshot& e) { e.linearSignIn = test::fixtureLinearState(); }},
        {"notificationsPoll",
         [](Storage& s) { return s.setNotificationsPoll(test::fixturePoll()); },
         [](Snapshot& e) { e.poll = test::fixturePoll(); }},
    };
    return table;
}

struct StoreKind {
    const char* name;
    // Takes the path of the test's temporary folder, which the in-memory kind ignores.
    std::function<std::unique_ptr<Storage>(const QString& directory)> make;
    // A store made afresh on the same folder reads what an earlier one wrote.
    bool persists;
};

// One QTemporaryDir lives with each test object, so every store made within a test shares that
// folder.
class StoreBehaviour : public ::testing::TestWithParam<StoreKind> {
protected:
    // Each call makes a new store. For a kind that persists, it reads whatever earlier stores in
    // the same test wrote.
    std::unique_ptr<Storage> makeStore() { return GetParam().make(directory_.path()); }
    QTemporaryDir directory_;
};

TEST_P(StoreBehaviour, NewStoreReadsEmptyMembers) {
    const auto store = makeStore();
    const Snapshot s = snapshot(*store);
    // The dropped list is left unchecked, because a new store of each kind may hold a different
    // value there.
    EXPECT_EQ(s.pellans, Pellan::all());
    EXPECT_TRUE(s.states.isEmpty());
    EXPECT_TRUE(s.dismissed.isEmpty());
    EXPECT_TRUE(s.seen.isEmpty());
    EXPECT_TRUE(s.done.isEmpty());
    EXPECT_EQ(s.allDoneThrough, std::nullopt);
    EXPECT_EQ(s.allThreadsRun, std::nullopt);
    EXPECT_TRUE(s.unreadsOnly.isEmpty());
    EXPECT_EQ(s.signIn, SignInState{});
    EXPECT_EQ(s.linearSignIn, LinearSignInState{});
    EXPECT_EQ(s.poll, std::nullopt);
}

// Each write replaces one member, a read gives it back, and every other member stays.
TEST_P(StoreBehaviour, EachWriteReplacesItsMemberAlone) {
    // For the file kind, each iteration's store reads what earlier iterations wrote, since the
    // folder is shared. The snapshot taken before the write absorbs that. EXPECT_SAME then shows
    // that only the written member changed.
    for (const Write& write : writes()) {
        SCOPED_TRACE(write.name);
        const auto store = makeStore();
        Snapshot expected = snapshot(*store);
        run(write.write(*store));
        write.expect(expected);
        EXPECT_SAME(snapshot(*store), expected);
    }
}

// All members written one after another, then read back, also by a store made afresh
// where the kind keeps them.
TEST_P(StoreBehaviour, KeepsEveryMemberTogether) {
    // All writes land on one store, and expected gathers their changes in the same order.
    const auto store = makeStore();
    Snapshot expected = snapshot(*store);
    for (const Write& write : writes()) {
        run(write.write(*store));
        write.expect(expected);
    }
    EXPECT_SAME(snapshot(*store), expected);
    // A new store on the same folder must read the file back to the same snapshot.
    if (GetParam().persists) {
        const auto again = makeStore();
        EXPECT_SAME(snapshot(*again), expected);
    }
}

// Every member is first set to a value, so each clear must take it away rather than find it
// already empty. Pellans, states, seen items and both sign-in states are not cleared.
TEST_P(StoreBehaviour, AbsentAndEmptyValuesClearTheirMembers) {
    const auto store = makeStore();
    for (const Write& write : writes())
        run(write.write(*store));
    run(store->setNotificationsPoll(std::nullopt));
    run(store->setAllDoneThrough(std::nullopt));
    run(store->setAllThreadsRun(std::nullopt));
    run(store->setDoneThreads({}));
    run(store->setUnreadsOnly({}));
    run(store->setDismissedItems({}));
    run(store->setDroppedPellans({}));
    const Snapshot s = snapshot(*store);
    EXPECT_EQ(s.poll, std::nullopt);
    EXPECT_EQ(s.allDoneThrough, std::nullopt);
    EXPECT_EQ(s.allThreadsRun, std::nullopt);
    EXPECT_TRUE(s.done.isEmpty());
    EXPECT_TRUE(s.unreadsOnly.isEmpty());
    EXPECT_TRUE(s.dismissed.isEmpty());
    // An empty list of dropped names is kept as a list: the migration ran.
    EXPECT_EQ(s.dropped, QList<QString>());
}

// The local map is changed after the write, and a read copy is changed after the read. A third
// read still gives the fixture state, so the store holds its own copy on both sides.
TEST_P(StoreBehaviour, ValuesAreCopiedInAndOut) {
    const auto store = makeStore();
    PellanStates states{{u"issues"_s, test::fixtureState()}};
    run(store->setPellanStates(states));
    states[u"issues"_s].items.clear();
    PellanStates read = run(store->pellanStates());
    read[u"issues"_s].pages = 9;
    EXPECT_EQ(run(store->pellanStates()), (PellanStates{{u"issues"_s, test::fixtureState()}}));
}

// The name lambda gives the instantiated tests the suffixes inMemory and jsonFile.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoreBehaviour,
    ::testing::Values(StoreKind{"inMemory",
                                [](const QString&) -> std::unique_ptr<Storage> {
                                    // No legacy list, so this store reads as already migrated.
                                    return std::make_unique<InMemoryStore>(
                                        Pellan::all(), PellanStates(), std::nullopt);
                                },
                                false},
                      StoreKind{"jsonFile",
                                [](const QString& directory) -> std::unique_ptr<Storage> {
                                    return std::make_unique<JSONFileStore>(directory +
                                                                           u"/Pellans"_s);
                                },
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Where the two differ ----

TEST(InMemoryStore, HandsBackThePellansAsSet) {
    // The in-memory store gives back exactly the list it was given, even two of the four Pellans.
    InMemoryStore store(Pellan::all(), {}, std::nullopt);
    const QList<Pellan> two{Pellan::issues(), Pellan::notifications()};
    run(store.setPellans(two));
    EXPECT_EQ(run(store.pellans()), two);
}

TEST(InMemoryStore, LegacyPellansDecideWhetherTheMigrationRan) {
    // Without a legacy list, the dropped list reads as empty and legacy Pellans as absent. An
    // empty legacy list gives the reverse, so the migration still runs.
    InMemoryStore migrated(Pellan::all(), {}, std::nullopt);
    EXPECT_EQ(run(migrated.droppedPellans()), QList<QString>());
    EXPECT_EQ(run(migrated.legacyPellans()), std::nullopt);
    InMemoryStore legacy(Pellan::all(), {}, QList<LegacyPellan>());
    EXPECT_EQ(run(legacy.droppedPellans()), std::nullopt);
    EXPECT_EQ(run(legacy.legacyPellans()), QList<LegacyPellan>());
}

// After failSeenFinishedWrites, each write throws SeenFinishedWriteFailed and leaves the earlier
// map in place. The attempt count includes the successful write before it: 1 + 3 = 4.
TEST(InMemoryStore, SeenFinishedWritesCanBeMadeToFail) {
    InMemoryStore store(Pellan::all(), {}, std::nullopt);
    const SeenFinishedMap before{{test::fixtureItem(1).url, date("2024-05-01T12:00:00Z")}};
    run(store.setSeenFinishedItems(before));
    store.failSeenFinishedWrites();
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(run(store.setSeenFinishedItems({})), SeenFinishedWriteFailed);
    EXPECT_EQ(store.seenFinishedWriteAttempts(), 4);
    EXPECT_EQ(run(store.seenFinishedItems()), before);
}

// Unlike the in-memory store, the file store always gives back all four Pellans: the two that were
// set first, in the order given, then the two missing ones.
TEST(JSONFileStore, HandsBackAllFourPellansArrangedAsSet) {
    QTemporaryDir directory;
    JSONFileStore store(directory.path());
    run(store.setPellans({Pellan::issues(), Pellan::notifications()}));
    const QList<Pellan> pellans = run(store.pellans());
    ASSERT_EQ(pellans.size(), 4);
    EXPECT_EQ(pellans[0].id, u"issues"_s);
    EXPECT_EQ(pellans[1].id, u"notifications"_s);
    EXPECT_EQ(pellans[2].id, u"pull-requests"_s);
    EXPECT_EQ(pellans[3].id, u"linear-inbox"_s);
    // A store made afresh reads the same from the file.
    EXPECT_EQ(run(JSONFileStore(directory.path()).pellans()), pellans);
}

} // namespace storebehaviourtest
