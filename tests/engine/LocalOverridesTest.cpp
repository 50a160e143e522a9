/*
 * Tests RefreshEngine's two local overrides on a fetched list: read marks, which show an item read
 * until the source lists it updated after the mark, and deleted Linear issues, which stay hidden
 * until their issue changes. Each case fills the engine's map directly, calls applyReadMarks or
 * hideDeletedIssues with or without pruning, and checks both the list returned and what remains of
 * the map. Pruning drops entries the list proves outdated. Only deleted issues also drop unlisted
 * entries, and they keep those while a deletion is deleting.
 */
#include "core/engine/RefreshEngine.h"

#include "tests/engine/EngineFakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace localoverridestest {

const QString notifications = u"notifications"_s;
const QString linearInbox = u"linear-inbox"_s;

using Marks = QMap<QString, QDateTime>;

// ---- Read marks ----

struct MarkCase {
    const char* name;
    Item item;
    bool pruning;
    Item shown;
    bool markStays;
};

using pellans::test::PrintTo;

class ReadMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ReadMarks, ShowMarkedItemsReadUntilTheSourceCatchesUp) {
    const MarkCase& c = GetParam();
    EngineRig rig;
    // Thread T is marked read at 100, and each case is compared against that time.
    rig.engine.markedRead()[notifications] = {{u"T"_s, at(100)}};
    EXPECT_EQ(rig.engine.applyReadMarks({c.item}, notifications, c.pruning), QList<Item>{c.shown});
    EXPECT_EQ(rig.engine.markedRead()[notifications].contains(u"T"_s), c.markStays);
}

// Updated at 100, not after the mark, T shows read and the mark stays. Updated at 101, it shows
// unread, and pruning drops the mark. An item the source already calls read drops the mark when
// pruning. Another thread, or an item with no thread key, is untouched and the mark stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadMarks,
    ::testing::Values(MarkCase{"updatedAtTheMark", threadItem(u"T"_s, 100, true), true,
                               threadItem(u"T"_s, 100, false), true},
                      MarkCase{"updatedAfterTheMark", threadItem(u"T"_s, 101, true), false,
                               threadItem(u"T"_s, 101, true), true},
                      MarkCase{"updatedAfterTheMarkPruning", threadItem(u"T"_s, 101, true), true,
                               threadItem(u"T"_s, 101, true), false},
                      MarkCase{"alreadyReadPruning", threadItem(u"T"_s, 50, false), true,
                               threadItem(u"T"_s, 50, false), false},
                      MarkCase{"alreadyReadWithoutPruning", threadItem(u"T"_s, 50, false), false,
                               threadItem(u"T"_s, 50, false), true},
                      MarkCase{"otherThread", threadItem(u"U"_s, 50, true), true,
                               threadItem(u"U"_s, 50, true), true},
                      MarkCase{"noThread", pullRequest(1), true, pullRequest(1), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadMarksOfAList, TheFirstItemOfAKeyThatIsNewerPrunesItsMark) {
    EngineRig rig;
    rig.engine.markedRead()[notifications] = {{u"T"_s, at(100)}};
    // The newer T at 200 comes first in the list, ahead of an older T at 50.
    const QList<Item> items{threadItem(u"T"_s, 200, true), threadItem(u"T"_s, 50, true)};
    // With pruning, the first T (200 > 100) removes the mark, so the later T at 50 stays unread.
    EXPECT_EQ(rig.engine.applyReadMarks(items, notifications, true), items);
    EXPECT_TRUE(rig.engine.markedRead()[notifications].isEmpty());

    // Without pruning the mark stays for the later, older item.
    rig.engine.markedRead()[notifications] = {{u"T"_s, at(100)}};
    // Without pruning, the mark survives the first T and makes the later T read, since 50 ≤ 100.
    EXPECT_EQ(rig.engine.applyReadMarks(items, notifications, false),
              (QList<Item>{threadItem(u"T"_s, 200, true), threadItem(u"T"_s, 50, false)}));
}

TEST(ReadMarksOfAList, WorkByTheKeyOfEachPellan) {
    EngineRig rig;
    // Linear items match marks by issue id, and notifications match by thread.
    rig.engine.markedRead()[linearInbox] = {{u"I"_s, at(100)}};
    rig.engine.markedRead()[u"pull-requests"_s] = {{u"https://github.com/o/r/pull/1"_s, at(100)}};
    EXPECT_EQ(rig.engine.applyReadMarks({linearItem(u"I"_s, 10)}, linearInbox, false),
              QList<Item>{linearItem(u"I"_s, 10, false)});
    // A Pellan without an item key has no marks to apply.
    Item unread = pullRequest(1);
    unread.unread = true;
    EXPECT_EQ(rig.engine.applyReadMarks({unread}, u"pull-requests"_s, true), QList<Item>{unread});
    // Marks of one Pellan never touch another's items.
    EXPECT_EQ(rig.engine.applyReadMarks({threadItem(u"I"_s, 10)}, notifications, true),
              QList<Item>{threadItem(u"I"_s, 10)});
}

// ---- Deleted Linear issues ----

LinearDeletionRun deletionIn(LinearDeletionRun::Step step) {
    return {LinearDeletion::deleteAll, std::move(step)};
}

struct HideCase {
    const char* name;
    std::optional<LinearDeletionRun> run;
    QList<Item> items;
    bool pruning;
    QList<Item> shown;
    RefreshEngine::DeletedIssues left;
};

class DeletedIssues : public ::testing::TestWithParam<HideCase> {};

// A and B are both recorded as deleted at 100.
TEST_P(DeletedIssues, StayHiddenUntilTheirIssueChanges) {
    const HideCase& c = GetParam();
    EngineRig rig;
    // set puts a deletion run in place, so cases can test pruning at each step.
    if (c.run)
        run(rig.engine.linearDelete()->set(*c.run));
    rig.engine.deletedIssues() = {{u"A"_s, at(100)}, {u"B"_s, at(100)}};
    EXPECT_EQ(rig.engine.hideDeletedIssues(c.items, c.pruning), c.shown);
    EXPECT_EQ(rig.engine.deletedIssues(), c.left);
}

const RefreshEngine::DeletedIssues both{{u"A"_s, at(100)}, {u"B"_s, at(100)}};
const RefreshEngine::DeletedIssues onlyA{{u"A"_s, at(100)}};
const RefreshEngine::DeletedIssues onlyB{{u"B"_s, at(100)}};

// A updated at 100 is hidden. At 101 it shows and keeps its entry, unless pruning also drops it
// along with unlisted B. Unlisted B survives pruning only while deleting(4, 1). A newer A always
// drops its entry. With pruning, a newer A listed first frees an older A behind it, while without
// pruning the older one stays hidden. An older A listed first is hidden, and the newer one after
// it still shows and drops the entry. An empty list with pruning clears the map.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeletedIssues,
    ::testing::Values(
        HideCase{"atTheDateHidden", std::nullopt, {linearItem(u"A"_s, 100)}, false, {}, both},
        HideCase{"laterShown",
                 std::nullopt,
                 {linearItem(u"A"_s, 101)},
                 false,
                 {linearItem(u"A"_s, 101)},
                 both},
        HideCase{"laterShownAndPrunedWithUnlisted",
                 std::nullopt,
                 {linearItem(u"A"_s, 101)},
                 true,
                 {linearItem(u"A"_s, 101)},
                 {}},
        HideCase{"unlistedPrunedOutsideADeletion",
                 deletionIn(LinearDeletionRun::Step::confirming({})),
                 {linearItem(u"A"_s, 50)},
                 true,
                 {},
                 onlyA},
        HideCase{"unlistedKeptWhileDeleting",
                 deletionIn(LinearDeletionRun::Step::deleting(4, 1)),
                 {linearItem(u"A"_s, 50)},
                 true,
                 {},
                 both},
        HideCase{"newerDroppedEvenWhileDeleting",
                 deletionIn(LinearDeletionRun::Step::deleting(4, 1)),
                 {linearItem(u"A"_s, 101)},
                 true,
                 {linearItem(u"A"_s, 101)},
                 onlyB},
        HideCase{"newerThenOlderBothShownWhenPruning",
                 deletionIn(LinearDeletionRun::Step::ended()),
                 {linearItem(u"A"_s, 101), linearItem(u"A"_s, 50)},
                 true,
                 {linearItem(u"A"_s, 101), linearItem(u"A"_s, 50)},
                 {}},
        HideCase{"newerThenOlderWithoutPruning",
                 std::nullopt,
                 {linearItem(u"A"_s, 101), linearItem(u"A"_s, 50)},
                 false,
                 {linearItem(u"A"_s, 101)},
                 both},
        HideCase{"olderThenNewerPruning",
                 deletionIn(LinearDeletionRun::Step::finding()),
                 {linearItem(u"A"_s, 50), linearItem(u"A"_s, 101)},
                 true,
                 {linearItem(u"A"_s, 101)},
                 {}},
        HideCase{"itemsWithoutIssueNeverHidden",
                 std::nullopt,
                 {pullRequest(1)},
                 false,
                 {pullRequest(1)},
                 both},
        HideCase{"emptyListPrunesEverything", std::nullopt, {}, true, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no deleted issues, both calls return the items unchanged and record nothing.
TEST(DeletedIssuesWithNone, LeaveTheItemsAlone) {
    EngineRig rig;
    const QList<Item> items{linearItem(u"A"_s, 1), pullRequest(2)};
    EXPECT_EQ(rig.engine.hideDeletedIssues(items, true), items);
    EXPECT_EQ(rig.engine.hideDeletedIssues(items, false), items);
    EXPECT_TRUE(rig.engine.deletedIssues().isEmpty());
}

} // namespace localoverridestest
