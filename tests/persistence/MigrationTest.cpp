/*
 * Checks migrateToFixedPellans against a RecordingStore. RecordingStore is an InMemoryStore that
 * logs each storage call by name and can throw a StorageError at one chosen call. Each test builds
 * a store from legacy Pellans and states and runs the migration to completion through run. It then
 * checks the logged call sequence and reads the results. Those reads go through qualified
 * InMemoryStore:: calls, which skip the overrides, so they neither add to the log nor trip the
 * failure. fullRun is the sequence a complete migration makes, and the failure test fails each of
 * its steps in turn.
 */
#include "core/persistence/Migration.h"
#include "core/persistence/InMemoryStore.h"

#include "tests/persistence/Fixtures.h"
#include "tests/testsupport/Async.h"

#include <gtest/gtest.h>

using namespace pellans;
using pellans::test::run;

namespace migrationtest {

// An in-memory store that records the migration's calls and can fail one of them.
class RecordingStore : public InMemoryStore {
public:
    // The current Pellans always start as Pellan::all(). A legacy list of nullopt makes a store
    // whose migration already ran, and any list, even an empty one, makes a store still to be
    // migrated.
    RecordingStore(std::optional<QList<LegacyPellan>> legacy, PellanStates states = {})
        : InMemoryStore(Pellan::all(), std::move(states), std::move(legacy)) {}

    // Every overridden call's name, in the order the migration made it, including a call that
    // threw.
    QStringList calls;
    // Cleared by record once it has thrown, so a later run on the same store goes through.
    QString failing; // the call that fails once

    // Each override records first, so when record throws the base call never runs and that step
    // writes nothing.
    QCoro::Task<std::optional<QList<QString>>> droppedPellans() override {
        record(u"droppedPellans"_s);
        return InMemoryStore::droppedPellans();
    }
    QCoro::Task<std::optional<QList<LegacyPellan>>> legacyPellans() override {
        record(u"legacyPellans"_s);
        return InMemoryStore::legacyPellans();
    }
    QCoro::Task<void> setPellans(QList<Pellan> pellans) override {
        record(u"setPellans"_s);
        return InMemoryStore::setPellans(std::move(pellans));
    }
    QCoro::Task<PellanStates> pellanStates() override {
        record(u"pellanStates"_s);
        return InMemoryStore::pellanStates();
    }
    QCoro::Task<void> setPellanStates(PellanStates states) override {
        record(u"setPellanStates"_s);
        return InMemoryStore::setPellanStates(std::move(states));
    }
    QCoro::Task<void> setDroppedPellans(QList<QString> names) override {
        record(u"setDroppedPellans"_s);
        return InMemoryStore::setDroppedPellans(std::move(names));
    }

private:
    // Appends before comparing, so the failing call still shows in calls. Clears failing before
    // throwing, so only the first matching call fails.
    void record(const QString& call) {
        calls.append(call);
        if (call == failing) {
            failing.clear();
            throw StorageError(call + u" failed"_s);
        }
    }
};

// Every legacy Pellan gets the query "is:open" and leaves the other optional members absent. The
// preset and the id decide where it goes in the migration.
LegacyPellan legacy(QString id, QString name, std::optional<QString> preset,
                    std::optional<bool> switchedOff = std::nullopt) {
    return LegacyPellan{std::move(id),     std::move(name), u"is:open"_s, std::nullopt,
                        std::move(preset), switchedOff,     std::nullopt, std::nullopt};
}

// Only pages is set, so a page count tags each state and shows where it moved.
PellanState stateWithPages(qint64 pages) {
    PellanState state;
    state.pages = pages;
    return state;
}

// Keeps the list's order. With onlySwitchedOff, it keeps only the Pellans whose switchedOff is
// true.
QStringList ids(const QList<Pellan>& pellans, bool onlySwitchedOff = false) {
    QStringList result;
    for (const Pellan& pellan : pellans) {
        if (!onlySwitchedOff || pellan.switchedOff)
            result.append(pellan.id);
    }
    return result;
}

// Later tests compare whole runs with this list, and the failure test compares with its prefixes.
const QStringList fullRun{u"droppedPellans"_s, u"legacyPellans"_s,   u"setPellans"_s,
                          u"pellanStates"_s,   u"setPellanStates"_s, u"setDroppedPellans"_s};

TEST(Migration, AMigratedStoreIsOnlyAsked) {
    // With no legacy list, the first call shows the migration already ran, and nothing else is
    // read or written.
    auto store = std::make_shared<RecordingStore>(std::nullopt);
    run(migrateToFixedPellans(store));
    EXPECT_EQ(store->calls, QStringList{u"droppedPellans"_s});
}

// (A store whose legacy Pellans are absent is a new install: see the file store's tests.)
TEST(Migration, WithAnEmptyLegacyListItOnlyRecordsNothingDropped) {
    // With an empty legacy list, nothing is written but an empty dropped list, which marks the
    // migration as done.
    auto store = std::make_shared<RecordingStore>(QList<LegacyPellan>());
    run(migrateToFixedPellans(store));
    EXPECT_EQ(store->calls,
              (QStringList{u"droppedPellans"_s, u"legacyPellans"_s, u"setDroppedPellans"_s}));
    EXPECT_EQ(run(store->InMemoryStore::droppedPellans()), QList<QString>());
}

TEST(Migration, CarriesOverMatchingPellansAndDropsTheRest) {
    // r (inbox) becomes pull-requests and carries its switchedOff, and i (issues-assigned-to-me)
    // becomes issues. linear-inbox keeps its id. m repeats the inbox preset, and x and y have no
    // matching preset, so those three are dropped. The state under notifications is not carried
    // over.
    auto store = std::make_shared<RecordingStore>(
        QList<LegacyPellan>{
            legacy(u"r"_s, u"Review"_s, u"inbox"_s, true), legacy(u"m"_s, u"Mine"_s, u"inbox"_s),
            legacy(u"i"_s, u"Assigned"_s, u"issues-assigned-to-me"_s),
            legacy(u"linear-inbox"_s, u"Linear"_s, std::nullopt),
            legacy(u"x"_s, u"Custom"_s, u"custom"_s), legacy(u"y"_s, u"Bare"_s, std::nullopt)},
        PellanStates{{u"r"_s, stateWithPages(2)},
                     {u"m"_s, stateWithPages(3)},
                     {u"i"_s, stateWithPages(4)},
                     {u"linear-inbox"_s, stateWithPages(5)},
                     {u"notifications"_s, stateWithPages(6)}});
    run(migrateToFixedPellans(store));

    EXPECT_EQ(store->calls, fullRun);
    const QList<Pellan> pellans = run(store->InMemoryStore::pellans());
    // Notifications comes first, the GitHub Pellans follow in legacy order, and the Linear inbox
    // comes last. The next test shows the same arrangement with the legacy order reversed.
    EXPECT_EQ(ids(pellans), (QStringList{u"notifications"_s, u"pull-requests"_s, u"issues"_s,
                                         u"linear-inbox"_s}));
    EXPECT_EQ(ids(pellans, true), QStringList{u"pull-requests"_s});
    // Pages 2, 4 and 5 follow r, i and linear-inbox. Pages 3 (m) and 6 (notifications) are gone.
    EXPECT_EQ(run(store->InMemoryStore::pellanStates()),
              (PellanStates{{u"pull-requests"_s, stateWithPages(2)},
                            {u"issues"_s, stateWithPages(4)},
                            {u"linear-inbox"_s, stateWithPages(5)}}));
    // Dropped Pellans are reported by name, not id, in legacy order.
    EXPECT_EQ(run(store->InMemoryStore::droppedPellans()),
              (QList<QString>{u"Mine"_s, u"Custom"_s, u"Bare"_s}));
}

TEST(Migration, KeepsTheLegacyOrderWithinGitHub) {
    // Here i comes before r, so issues comes before pull-requests. An explicit switchedOff of
    // false leaves every Pellan switched on.
    auto store = std::make_shared<RecordingStore>(
        QList<LegacyPellan>{legacy(u"i"_s, u"Assigned"_s, u"issues-assigned-to-me"_s, false),
                            legacy(u"r"_s, u"Review"_s, u"inbox"_s)});
    run(migrateToFixedPellans(store));
    EXPECT_EQ(
        ids(run(store->InMemoryStore::pellans())),
        (QStringList{u"notifications"_s, u"issues"_s, u"pull-requests"_s, u"linear-inbox"_s}));
    EXPECT_EQ(run(store->InMemoryStore::droppedPellans()), QList<QString>());
}

TEST(Migration, AFailingCallEndsTheRunWithItsFailure) {
    // Fails call number failing, counting from 0. The log must end at that call, and the dropped
    // list must stay absent, so the migration still counts as not run.
    for (qsizetype failing = 0; failing < fullRun.size(); ++failing) {
        SCOPED_TRACE(fullRun[failing].toStdString());
        auto store = std::make_shared<RecordingStore>(
            QList<LegacyPellan>{legacy(u"r"_s, u"Review"_s, u"inbox"_s)});
        store->failing = fullRun[failing];
        EXPECT_THROW(run(migrateToFixedPellans(store)), StorageError);
        EXPECT_EQ(store->calls, fullRun.first(failing + 1));
        EXPECT_EQ(run(store->InMemoryStore::droppedPellans()), std::nullopt);
    }
}

// A run that fails after moving the states runs again at the next start; the states it
// moved must survive that second run.
TEST(Migration, ARunAgainAfterAFailureKeepsTheStatesAlreadyMoved) {
    auto store = std::make_shared<RecordingStore>(
        QList<LegacyPellan>{legacy(u"r"_s, u"Review"_s, u"inbox"_s),
                            legacy(u"i"_s, u"Assigned"_s, u"issues-assigned-to-me"_s),
                            legacy(u"m"_s, u"Mine"_s, u"inbox"_s)},
        PellanStates{{u"r"_s, stateWithPages(2)}, {u"i"_s, stateWithPages(4)}});
    // Fails the last step, so the Pellans and the moved states are already written.
    store->failing = u"setDroppedPellans"_s;
    EXPECT_THROW(run(migrateToFixedPellans(store)), StorageError);
    const PellanStates moved{{u"pull-requests"_s, stateWithPages(2)},
                             {u"issues"_s, stateWithPages(4)}};
    EXPECT_EQ(run(store->InMemoryStore::pellanStates()), moved);

    // failing was cleared when it threw, so this second run goes through all six calls.
    store->calls.clear();
    run(migrateToFixedPellans(store));
    EXPECT_EQ(store->calls, fullRun);
    EXPECT_EQ(run(store->InMemoryStore::pellanStates()), moved);
    // The second run still drops m by name, as the first would have.
    EXPECT_EQ(run(store->InMemoryStore::droppedPellans()), QList<QString>{u"Mine"_s});
}

// A state under a fixed id that is also a legacy Pellan's id is that legacy Pellan's: it goes
// where that one goes, or is dropped with it; it never lands in the fixed Pellan of that id.
TEST(Migration, AStateUnderALegacyIdGoesWithThatLegacyPellan) {
    // presetOfIssues decides where the legacy Pellan with id issues goes, and after is the state
    // map expected once the migration has run.
    struct Case {
        const char* name;
        std::optional<QString> presetOfIssues; // the preset of the legacy Pellan "issues"
        PellanStates after;
    };
    const Case cases[] = {
        {"mappedElsewhere", u"inbox"_s, PellanStates{{u"pull-requests"_s, stateWithPages(7)}}},
        {"dropped", std::nullopt, PellanStates{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<RecordingStore>(
            QList<LegacyPellan>{legacy(u"issues"_s, u"Inbox"_s, c.presetOfIssues),
                                legacy(u"x"_s, u"Assigned"_s, u"issues-assigned-to-me"_s)},
            PellanStates{{u"issues"_s, stateWithPages(7)}});
        run(migrateToFixedPellans(store));
        const PellanStates states = run(store->InMemoryStore::pellanStates());
        EXPECT_FALSE(states.contains(u"issues"_s)) << "the Issues Pellan took another's state";
        EXPECT_EQ(states, c.after);
    }
}

// Both an absent and an empty list give no note. Otherwise the names follow a fixed prefix, joined
// by commas, with "and" before the last and a period at the end.
TEST(DroppedPellansNote, NamesTheDroppedPellans) {
    const QString prefix =
        u"Pellans are fixed now: Notifications, Pull requests, Issues and the Linear inbox. Gone: "_s;
    EXPECT_EQ(droppedPellansNote(std::nullopt), std::nullopt);
    EXPECT_EQ(droppedPellansNote(QList<QString>()), std::nullopt);
    EXPECT_EQ(droppedPellansNote(QList<QString>{u"A"_s}), prefix + u"A."_s);
    EXPECT_EQ(droppedPellansNote(QList<QString>{u"A"_s, u"B"_s}), prefix + u"A and B."_s);
    EXPECT_EQ(droppedPellansNote(QList<QString>{u"A"_s, u"B"_s, u"C"_s}),
              prefix + u"A, B and C."_s);
}

} // namespace migrationtest
