/*
 * Tests PellanCommands, which edits the stored Pellan list by moving Pellans within one source,
 * switching a whole source on or switching one Pellan. Each edit goes through a RecordingStore
 * that logs each load and save, can fail either with a StorageError, and can hold a load at a
 * Gate. The tests expect every edit to load the list once and save it once, even when nothing
 * changes. Checks read the result through InMemoryStore::pellans directly, so reading adds nothing
 * to the logged calls.
 */
#include "core/app/PellanCommands.h"
#include "core/persistence/InMemoryStore.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::Gate;
using pellans::test::run;

namespace pellancommandstest {

// An in-memory store that records the Pellan list's loads and saves, can fail either, and
// can hold a load at a gate.
class RecordingStore : public InMemoryStore {
public:
    // Seeds the list with no Pellan states and no legacy Pellans.
    explicit RecordingStore(QList<Pellan> pellans)
        : InMemoryStore(std::move(pellans), {}, std::nullopt) {}

    // The call is logged before the gate and the failure check, so a held or failing load still
    // shows up as "pellans".
    QCoro::Task<QList<Pellan>> pellans() override {
        calls.append(u"pellans"_s);
        if (loadGate)
            co_await loadGate->wait();
        if (failLoad)
            throw StorageError(u"the store is locked"_s);
        co_return co_await InMemoryStore::pellans();
    }

    // Logs before throwing and throws before the base class saves, so a failed save leaves the
    // stored list as it was.
    QCoro::Task<void> setPellans(QList<Pellan> pellans) override {
        calls.append(u"setPellans"_s);
        if (failSave)
            throw StorageError(u"the disk is full"_s);
        co_await InMemoryStore::setPellans(std::move(pellans));
    }

    QList<QString> calls;
    bool failLoad = false;
    bool failSave = false;
    Gate* loadGate = nullptr;
};

// The calls one edit is expected to make, in order.
const QList<QString> loadThenSave{u"pellans"_s, u"setPellans"_s};

// Pellans named by letters: those whose id starts with "L" come from Linear.
QList<Pellan> pellansNamed(const QList<QString>& ids) {
    // Only id and source are set; for example {"G1", "L1", "G2"} gives github, linear, github.
    QList<Pellan> pellans;
    for (const QString& id : ids) {
        Pellan pellan;
        pellan.id = id;
        pellan.source = id.startsWith(u'L') ? SourceName::linear : SourceName::github;
        pellans.append(pellan);
    }
    return pellans;
}

QList<QString> idsOf(const QList<Pellan>& pellans) {
    QList<QString> ids;
    for (const Pellan& pellan : pellans)
        ids.append(pellan.id);
    return ids;
}

// Calls the base class's pellans() by qualified name, which skips the logging override, so
// checking a result leaves calls unchanged.
QList<QString> storedIds(RecordingStore& store) {
    return idsOf(run(store.InMemoryStore::pellans()));
}

// fromOffsets and toOffset count only the Pellans of `among`, and toOffset is a gap between them.
// With G1, L1, G2 and github, offset 0 is G1 and gap 2 is after G2. So G1 is taken out and put
// back after G2, giving L1, G2, G1. Moved Pellans keep their relative order: A B C D with {0, 3}
// to gap 2 (before C) gives B A D C.
struct MoveCase {
    const char* name;
    QList<QString> list;
    std::set<qint64> fromOffsets;
    qint64 toOffset;
    SourceName among;
    QList<QString> result;
};

using pellans::test::PrintTo;

class PellanMove : public ::testing::TestWithParam<MoveCase> {};

// Every case, including those that change nothing, is expected to load once and save once.
TEST_P(PellanMove, ReordersOneSourceAndSavesOnce) {
    const MoveCase& c = GetParam();
    auto store = std::make_shared<RecordingStore>(pellansNamed(c.list));
    run(PellanCommands(store).move(c.fromOffsets, c.toOffset, c.among));
    EXPECT_EQ(storedIds(*store), c.result);
    EXPECT_EQ(store->calls, loadThenSave);
}

const QList<QString> abc{u"A"_s, u"B"_s, u"C"_s};
const QList<QString> abcd{u"A"_s, u"B"_s, u"C"_s, u"D"_s};
const QList<QString> mixed{u"G1"_s, u"L1"_s, u"G2"_s};
constexpr SourceName github = SourceName::github;
constexpr SourceName linear = SourceName::linear;

// The third argument names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, PellanMove,
    ::testing::Values(
        MoveCase{"firstDown", abc, {0}, 2, github, {u"B"_s, u"A"_s, u"C"_s}},
        MoveCase{"lastUp", abc, {2}, 0, github, {u"C"_s, u"A"_s, u"B"_s}},
        MoveCase{"firstToEnd", abc, {0}, 3, github, {u"B"_s, u"C"_s, u"A"_s}},
        MoveCase{"firstPastEnd", abc, {0}, 99, github, {u"B"_s, u"C"_s, u"A"_s}},
        MoveCase{"ontoItself", abc, {1}, 1, github, abc},
        MoveCase{"ontoTheGapAfterItself", abc, {1}, 2, github, abc},
        MoveCase{"twoIntoTheirMiddle", abc, {0, 2}, 1, github, {u"A"_s, u"C"_s, u"B"_s}},
        MoveCase{"twoToEnd", abcd, {0, 2}, 4, github, {u"B"_s, u"D"_s, u"A"_s, u"C"_s}},
        MoveCase{"twoToStart", abcd, {1, 3}, 0, github, {u"B"_s, u"D"_s, u"A"_s, u"C"_s}},
        MoveCase{"twoAcrossOthers", abcd, {0, 3}, 2, github, {u"B"_s, u"A"_s, u"D"_s, u"C"_s}},
        MoveCase{"negativeDestinationIsZero", abc, {0}, -3, github, abc},
        MoveCase{"negativeDestinationMovesToStart", abc, {2}, -1, github, {u"C"_s, u"A"_s, u"B"_s}},
        MoveCase{"offsetPastTheSourceIgnored", abc, {5}, 0, github, abc},
        MoveCase{"onlyTheOffsetsInRangeMove", abc, {1, 5}, 0, github, {u"B"_s, u"A"_s, u"C"_s}},
        MoveCase{"negativeOffsetIgnored", abc, {-1, 1}, 0, github, {u"B"_s, u"A"_s, u"C"_s}},
        MoveCase{"noOffsets", abc, {}, 0, github, abc},
        MoveCase{"sourceWithoutPellans", abc, {0}, 0, linear, abc},
        MoveCase{"otherSourceBetween", mixed, {0}, 2, github, {u"L1"_s, u"G2"_s, u"G1"_s}},
        MoveCase{"otherSourceBetweenToStart", mixed, {1}, 0, github, {u"G2"_s, u"G1"_s, u"L1"_s}},
        MoveCase{"loneLinearStays", mixed, {0}, 0, linear, mixed}),
    [](const auto& info) { return std::string(info.param.name); });

// As the cases show, Pellan::all() lists notifications, pull-requests and issues from GitHub, then
// linear-inbox. Linear has only one Pellan, so moving it to gap 0 changes nothing.
TEST(PellanCommands, MovesTheFixedPellansWithinTheirSource) {
    struct Case {
        std::set<qint64> fromOffsets;
        qint64 toOffset;
        SourceName among;
        QList<QString> result;
    };
    const QList<Case> cases{
        {{2}, 0, github, {u"issues"_s, u"notifications"_s, u"pull-requests"_s, u"linear-inbox"_s}},
        {{0}, 3, github, {u"pull-requests"_s, u"issues"_s, u"notifications"_s, u"linear-inbox"_s}},
        {{0}, 0, linear, idsOf(Pellan::all())},
    };
    for (const Case& c : cases) {
        auto store = std::make_shared<RecordingStore>(Pellan::all());
        run(PellanCommands(store).move(c.fromOffsets, c.toOffset, c.among));
        EXPECT_EQ(storedIds(*store), c.result);
    }
}

// The whole moved Pellan is compared, so switchedOff must travel with it to the end.
TEST(PellanCommands, MovingKeepsTheSwitches) {
    QList<Pellan> pellans = pellansNamed(abc);
    pellans[0].switchedOff = true;
    auto store = std::make_shared<RecordingStore>(pellans);
    run(PellanCommands(store).move({0}, 3, github));
    const QList<Pellan> stored = run(store->InMemoryStore::pellans());
    EXPECT_EQ(stored.last(), pellans.first());
}

QList<bool> switchesOf(const QList<Pellan>& pellans) {
    QList<bool> off;
    for (const Pellan& pellan : pellans)
        off.append(pellan.switchedOff);
    return off;
}

// Every Pellan starts off except the second. Switching on Linear clears only linear-inbox, and
// switching on GitHub then clears the rest, with the order untouched.
TEST(PellanCommands, SwitchOnAllTouchesOnlyTheSource) {
    QList<Pellan> pellans = Pellan::all();
    for (Pellan& pellan : pellans)
        pellan.switchedOff = true;
    pellans[1].switchedOff = false;
    auto store = std::make_shared<RecordingStore>(pellans);

    run(PellanCommands(store).switchOnAll(linear));
    const QList<Pellan> stored = run(store->InMemoryStore::pellans());
    EXPECT_EQ(switchesOf(stored), (QList<bool>{true, false, true, false}));
    EXPECT_EQ(idsOf(stored), idsOf(Pellan::all()));
    EXPECT_EQ(store->calls, loadThenSave);

    run(PellanCommands(store).switchOnAll(github));
    EXPECT_EQ(switchesOf(run(store->InMemoryStore::pellans())),
              (QList<bool>{false, false, false, false}));
}

// The id must match exactly. "Issues" differs only in case and "nowhere" matches nothing, yet each
// still loads and saves.
TEST(PellanCommands, SwitchesOnePellanByItsExactId) {
    auto store = std::make_shared<RecordingStore>(Pellan::all());
    run(PellanCommands(store).switchPellan(u"issues"_s, false));
    EXPECT_EQ(switchesOf(run(store->InMemoryStore::pellans())),
              (QList<bool>{false, false, true, false}));

    store->calls.clear();
    run(PellanCommands(store).switchPellan(u"Issues"_s, true));
    run(PellanCommands(store).switchPellan(u"nowhere"_s, true));
    EXPECT_EQ(switchesOf(run(store->InMemoryStore::pellans())),
              (QList<bool>{false, false, true, false}));
    // Nothing changed, and both edits saved all the same.
    EXPECT_EQ(store->calls, loadThenSave + loadThenSave);

    run(PellanCommands(store).switchPellan(u"issues"_s, true));
    EXPECT_EQ(switchesOf(run(store->InMemoryStore::pellans())),
              (QList<bool>{false, false, false, false}));
}

// Each kind of edit must rethrow the load's StorageError with its message intact and never reach
// setPellans.
TEST(PellanCommands, AFailedLoadSavesNothingAndReachesTheCaller) {
    auto store = std::make_shared<RecordingStore>(Pellan::all());
    store->failLoad = true;
    const QList<std::function<QCoro::Task<void>(PellanCommands)>> edits{
        [](PellanCommands commands) { return commands.switchOnAll(github); },
        [](PellanCommands commands) { return commands.switchPellan(u"issues"_s, false); },
        [](PellanCommands commands) { return commands.move({0}, 2, github); },
    };
    for (const auto& edit : edits) {
        store->calls.clear();
        try {
            run(edit(PellanCommands(store)));
            ADD_FAILURE() << "the edit did not fail";
        } catch (const StorageError& error) {
            EXPECT_EQ(error.message(), u"the store is locked"_s);
        }
        EXPECT_EQ(store->calls, QList<QString>{u"pellans"_s});
    }
}

// The save is attempted after a successful load, and its StorageError reaches the caller.
TEST(PellanCommands, AFailedSaveReachesTheCaller) {
    auto store = std::make_shared<RecordingStore>(Pellan::all());
    store->failSave = true;
    EXPECT_THROW(run(PellanCommands(store).move({0}, 2, github)), StorageError);
    EXPECT_EQ(store->calls, loadThenSave);
}

TEST(PellanCommands, AnEditOutlivesTheCommandsThatStartedIt) {
    auto store = std::make_shared<RecordingStore>(Pellan::all());
    Gate gate;
    store->loadGate = &gate;
    QCoro::Task<void> edit = PellanCommands(store).switchPellan(u"issues"_s, false);
    EXPECT_EQ(gate.waitingCount(), 1);
    gate.open();
    run(std::move(edit));
    EXPECT_EQ(switchesOf(run(store->InMemoryStore::pellans())),
              (QList<bool>{false, false, true, false}));
}

} // namespace pellancommandstest
