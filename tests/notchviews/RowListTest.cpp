/*
 * Tests for RowList, which shows rows flat or grouped under day headings and animates rows that
 * leave. A leaving entry is marked retiring and fades at full height. On the tests' clock the fade
 * ends between 0.11 and 0.12 seconds; the entry then collapses as a closing gap and is dropped.
 * The Rows fixture owns a CardWorld whose clock advance moves, and reads the list back through
 * displayed, shown, rowRect and opacityOf. Other tests cover the empty content, reduced motion,
 * rows that come back mid-exit, thread menus, input and accessibility of leaving rows, and
 * repeated ids.
 */
#include "app/notchviews/RowList.h"
#include "tests/notchviews/CardFixtures.h"
#include "tests/testsupport/Async.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace rowlisttest {

using EntryId = RowList::EntryId;

EntryId row(int n) {
    return EntryId::ofRow(QString::number(n));
}

EntryId heading(DateGroup::Heading h) {
    return EntryId::ofHeading(h);
}

// Makes one row per id, in the given order, through itemRows(1, id); the tests then find these
// rows through row(id).
QList<RowView> rowsOf(std::initializer_list<int> ids) {
    QList<RowView> rows;
    for (int id : ids)
        rows.append(itemRows(1, id));
    return rows;
}

// A row list of item rows, shown 380 wide, with a clock the test moves.
struct Rows {
    // The empty content is set before any rows, so tests can follow when it appears and fades.
    Rows() {
        auto* empty = new QLabel(u"Nothing here right now."_s);
        list.setEmptyContent(empty);
    }

    // A nullopt group list gives the flat list; setGroups passes no rows and the groups instead.
    void set(std::initializer_list<int> ids) { list.setRows(rowsOf(ids), std::nullopt); }
    void setGroups(const QList<DateGroup>& groups) { list.setRows({}, groups); }
    void show() { showAt(list, 380); }
    void advance(double seconds) { card.world.advance(seconds); }

    // Searches displayed linearly and gives nullopt when the id is absent. Because of that,
    // divider, first and retiring read false for an entry that is gone.
    std::optional<RowList::Entry> displayed(const EntryId& id) const {
        for (const RowList::Entry& entry : list.displayed()) {
            if (entry.id == id)
                return entry;
        }
        return std::nullopt;
    }
    bool divider(const EntryId& id) const {
        const std::optional<RowList::Entry> entry = displayed(id);
        // std::get throws if the entry is a heading, so divider takes row ids only; first likewise
        // takes heading ids only.
        return entry && std::get<RowList::RowContent>(entry->content).divider;
    }
    bool first(const EntryId& id) const {
        const std::optional<RowList::Entry> entry = displayed(id);
        return entry && std::get<RowList::HeadingContent>(entry->content).first;
    }
    bool retiring(const EntryId& id) const {
        const std::optional<RowList::Entry> entry = displayed(id);
        return entry && entry->retiring;
    }
    bool shows(const EntryId& id) const { return displayed(id).has_value(); }
    // The height comes from rowRect, which includes a row's divider, as the first test checks.
    qreal height(const EntryId& id) const { return list.rowRect(list.indexOfEntry(id)).height(); }

    CardWorld card;
    // Declared after card, so card is built first; the list takes card's environment, actions and
    // menus.
    RowList list{card.world.environment, card.actions, &card.menus};
};

DateGroup group(DateGroup::Heading h, std::initializer_list<int> ids) {
    return DateGroup{h, rowsOf(ids)};
}

TEST(RowList, ListsRowsWithoutGroupsUnderDividersButTheFirst) {
    Rows rows;
    rows.set({1, 2, 3});
    rows.show();
    ASSERT_EQ(rows.list.displayed().size(), 3);
    EXPECT_FALSE(rows.divider(row(1)));
    EXPECT_TRUE(rows.divider(row(2)));
    EXPECT_TRUE(rows.divider(row(3)));
    // The divider is one point of the row's own height.
    EXPECT_EQ(rows.height(row(2)), rows.height(row(1)) + 1);
    EXPECT_FALSE(rows.list.isEmptyContentShown());
}

TEST(RowList, GroupsRowsUnderDayHeadingsSpacedTwoAboveTheFirstAndTenAboveOthers) {
    Rows rows;
    rows.setGroups(
        {group(DateGroup::Heading::today, {1, 2}), group(DateGroup::Heading::older, {3})});
    rows.show();
    const QList<RowList::Entry> entries = rows.list.displayed();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].id, heading(DateGroup::Heading::today));
    EXPECT_EQ(entries[3].id, heading(DateGroup::Heading::older));
    EXPECT_TRUE(rows.first(heading(DateGroup::Heading::today)));
    EXPECT_FALSE(rows.first(heading(DateGroup::Heading::older)));
    EXPECT_FALSE(rows.divider(row(1)));
    EXPECT_TRUE(rows.divider(row(2)));
    EXPECT_FALSE(rows.divider(row(3)));
    // The first heading has 2 above it and later ones 10, so the difference is 10 - 2 = 8.
    EXPECT_EQ(rows.height(heading(DateGroup::Heading::older)) -
                  rows.height(heading(DateGroup::Heading::today)),
              8);
    EXPECT_EQ(rows.list.painterAt(0)->accessibleLabel(), u"Today"_s);
}

// Timeline after row 2 leaves at t = 0. At 0.06 it is half faded at full height with no gaps. At
// 0.12 it is transparent and collapsing. At 0.17 it is part-collapsed. By 1.17 it is gone.
TEST(RowList, ALeavingRowFadesAtFullHeightThenCollapsesAndGoes) {
    Rows rows;
    rows.set({1, 2, 3});
    rows.show();
    const qreal whole = rows.height(row(2));
    rows.set({1, 3});
    ASSERT_TRUE(rows.retiring(row(2)));
    EXPECT_EQ(rows.list.shown().size(), 3);

    rows.advance(0.06);
    EXPECT_GT(rows.list.opacityOf(row(2)), 0);
    EXPECT_LT(rows.list.opacityOf(row(2)), 1);
    EXPECT_EQ(rows.height(row(2)), whole);
    EXPECT_TRUE(rows.list.closingGaps().isEmpty());
    // Row 1 stays above row 3 throughout, so row 3 never loses its divider.
    EXPECT_TRUE(rows.divider(row(3)));

    rows.advance(0.06);
    EXPECT_EQ(rows.list.opacityOf(row(2)), 0);
    EXPECT_TRUE(rows.list.closingGaps().contains(row(2)));
    rows.advance(0.05);
    EXPECT_LT(rows.height(row(2)), whole);
    EXPECT_GT(rows.height(row(2)), 0);
    // An earlier row of the list is still there: the row below keeps its divider.
    EXPECT_TRUE(rows.divider(row(3)));

    rows.advance(1);
    EXPECT_FALSE(rows.shows(row(2)));
    EXPECT_EQ(rows.list.shown().size(), 2);
    EXPECT_TRUE(rows.list.closingGaps().isEmpty());
    EXPECT_TRUE(rows.divider(row(3)));
}

// While row 1 only fades it is still first in its group, so row 2 keeps its divider until row 1
// starts to collapse between 0.11 and 0.12.
TEST(RowList, TheNextRowLosesItsDividerWhenTheFirstOfItsGroupBeginsToCollapse) {
    Rows rows;
    rows.setGroups({group(DateGroup::Heading::today, {1, 2})});
    rows.show();
    rows.setGroups({group(DateGroup::Heading::today, {2})});
    EXPECT_TRUE(rows.divider(row(2)));
    rows.advance(0.11);
    EXPECT_TRUE(rows.divider(row(2)));
    rows.advance(0.01);
    EXPECT_FALSE(rows.divider(row(2)));
}

// The today group's heading and row both retire. Once they start collapsing, older becomes the
// first heading.
TEST(RowList, TheNextHeadingBecomesFirstWhenTheTopGroupBeginsToCollapse) {
    Rows rows;
    rows.setGroups({group(DateGroup::Heading::today, {1}), group(DateGroup::Heading::older, {2})});
    rows.show();
    const qreal later = rows.height(heading(DateGroup::Heading::older));
    rows.setGroups({group(DateGroup::Heading::older, {2})});
    EXPECT_TRUE(rows.retiring(heading(DateGroup::Heading::today)));
    EXPECT_TRUE(rows.retiring(row(1)));
    rows.advance(0.06);
    EXPECT_FALSE(rows.first(heading(DateGroup::Heading::older)));
    rows.advance(0.06);
    EXPECT_TRUE(rows.first(heading(DateGroup::Heading::older)));
    // Becoming first cuts older's spacing from 10 to 2, so its height drops by 8.
    EXPECT_EQ(rows.height(heading(DateGroup::Heading::older)), later - 8);
    rows.advance(1);
    EXPECT_EQ(rows.list.shown().size(), 2);
}

// With rows 1 and 2 leaving, the empty content waits until both begin to collapse, then fades in
// from near 0 opacity.
TEST(RowList, ShowsTheEmptyContentOnceEveryLeavingEntryBeginsToCollapse) {
    Rows rows;
    rows.set({1, 2});
    rows.show();
    rows.set({});
    rows.advance(0.11);
    EXPECT_FALSE(rows.list.wantsEmptyContent());
    EXPECT_FALSE(rows.list.isEmptyContentShown());
    rows.advance(0.01);
    EXPECT_TRUE(rows.list.isEmptyContentShown());
    EXPECT_LT(rows.list.emptyContentOpacity(), 0.01);
    rows.advance(0.06);
    EXPECT_GT(rows.list.emptyContentOpacity(), 0);
    EXPECT_LT(rows.list.emptyContentOpacity(), 1);
    rows.advance(1);
    EXPECT_EQ(rows.list.emptyContentOpacity(), 1);
    EXPECT_TRUE(rows.list.shown().isEmpty());
    // The widget's visibility and position are checked only after a relayout.
    relayout(rows.list);
    EXPECT_TRUE(rows.list.emptyContent()->isVisible());
    EXPECT_EQ(rows.list.emptyContent()->y(), 0);

    // Rows again: the empty content fades out and gives its room back.
    rows.set({3});
    rows.advance(1);
    EXPECT_FALSE(rows.list.isEmptyContentShown());
    EXPECT_FALSE(rows.list.emptyContent()->isVisible());
}

// A list empty from the start skips the fade and sizes itself to the empty content.
TEST(RowList, AListWithNothingShowsItsEmptyContentAtOnce) {
    Rows rows;
    rows.set({});
    rows.show();
    EXPECT_TRUE(rows.list.isEmptyContentShown());
    EXPECT_EQ(rows.list.emptyContentOpacity(), 1);
    EXPECT_EQ(rows.list.height(), rows.list.emptyContent()->height());
}

class RowListReturn : public testing::TestWithParam<double> {};

// GetParam is how far into the exit the row comes back: 0.06 is mid-fade and 0.15 is mid-collapse.
// Either way it is whole at once, and the exit already under way finishes without removing it.
TEST_P(RowListReturn, ARowBackBeforeItWentIsWholeAtOnceAndStays) {
    Rows rows;
    rows.set({1, 2, 3});
    rows.show();
    const qreal whole = rows.height(row(2));
    rows.set({1, 3});
    rows.advance(GetParam());
    rows.set({1, 2, 3});
    EXPECT_FALSE(rows.retiring(row(2)));
    EXPECT_EQ(rows.list.opacityOf(row(2)), 1);
    EXPECT_EQ(rows.height(row(2)), whole);
    EXPECT_TRUE(rows.list.closingGaps().isEmpty());
    // The exit that was under way ends without taking the row.
    rows.advance(2);
    EXPECT_TRUE(rows.shows(row(2)));
    EXPECT_EQ(rows.height(row(2)), whole);
    EXPECT_EQ(rows.list.displayed().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(WhileFadingOrCollapsing, RowListReturn, testing::Values(0.06, 0.15));

// Under reduced motion the fade still runs, but at 0.12 the row is gone at once instead of
// collapsing.
TEST(RowList, UnderReducedMotionTheFadeStaysButTheCollapseIsImmediate) {
    Rows rows;
    rows.card.world.accessibility.setReduceMotion(true);
    rows.set({1, 2, 3});
    rows.show();
    rows.set({1, 3});
    rows.advance(0.11);
    EXPECT_TRUE(rows.shows(row(2)));
    EXPECT_GT(rows.list.opacityOf(row(2)), 0);
    rows.advance(0.01);
    EXPECT_FALSE(rows.shows(row(2)));
}

// Row 2 is mid-fade when set({4}) also sends rows 1 and 3 away at t = 0.06. Row 2's exit runs on,
// and the new leavers start 0.06 later.
TEST(RowList, ALaterUpdateStillWithoutALeavingRowLetsItsExitRunOn) {
    Rows rows;
    rows.set({1, 2, 3, 4});
    rows.show();
    rows.set({1, 3, 4});
    rows.advance(0.06);
    rows.set({4});
    // Every leaving entry keeps its place, as near as the new list allows.
    QList<EntryId> order;
    for (const RowList::Entry& entry : rows.list.shown())
        order.append(entry.id);
    EXPECT_EQ(order, (QList<EntryId>{row(1), row(2), row(3), row(4)}));
    // At 0.12, row 2 has faded out and collapses, while rows 1 and 3, 0.06 behind, are still
    // fading.
    rows.advance(0.06);
    // Row 2 started earlier and is collapsing; 1 and 3 are still fading.
    EXPECT_TRUE(rows.list.closingGaps().contains(row(2)));
    EXPECT_FALSE(rows.list.closingGaps().contains(row(1)));
    rows.advance(1);
    EXPECT_EQ(rows.list.shown().size(), 1);
}

TEST(RowList, AThreadMenuClosesWhenItsRowLeavesAndStaysWhenItStays) {
    Rows rows;
    // Thread 2's menu is open. Replacing the third thread by thread 9 keeps row 2, so no call is
    // made and the menu stays on it.
    rows.card.menus.open = u"2"_s;
    rows.list.setRows(threadRows(3), std::nullopt);
    rows.show();
    rows.card.takeCalls();
    rows.list.setRows(threadRows(3).mid(0, 2) + QList<RowView>{threadRows(1, 9)}, std::nullopt);
    EXPECT_TRUE(rows.card.takeCalls().isEmpty());
    EXPECT_EQ(rows.card.menus.open, u"2"_s);
    EXPECT_EQ(rows.list.menuRow(), u"2"_s);

    // A list without row 2 closes the menu with one threadActionsOpen call and clears menus.open.
    rows.list.setRows(threadRows(1), std::nullopt);
    EXPECT_EQ(rows.card.takeCalls(), QStringList{u"threadActionsOpen none"_s});
    EXPECT_EQ(rows.card.menus.open, std::nullopt);
}

// A click at the middle row's centre first opens it. Once the row is leaving, the same spot takes
// no hover or click, and the accessible tree lists only the two rows that stay.
TEST(RowList, ALeavingRowTakesNoClicksNoHoverAndIsNotSpoken) {
    Rows rows;
    rows.set({1, 2, 3});
    rows.show();
    const QPoint middle = rows.list.rowRect(1).center().toPoint();
    clickAt(rows.list, middle);
    EXPECT_EQ(rows.card.takeCalls(),
              QStringList{u"open https://github.com/octo/api/pull/2 none"_s});

    rows.set({1, 3});
    hoverAt(rows.list, middle + QPoint(0, 2));
    EXPECT_EQ(rows.list.hoveredRow(), std::nullopt);
    clickAt(rows.list, middle);
    EXPECT_TRUE(rows.card.takeCalls().isEmpty());

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows.list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), itemRow(u"1"_s).spokenLabel);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), itemRow(u"3"_s).spokenLabel);
}

// A day heading is its own accessible child with the Heading role, followed by its row as a
// Button.
TEST(RowList, DayHeadingsAreSpokenAsHeadings) {
    Rows rows;
    rows.setGroups({group(DateGroup::Heading::yesterday, {1})});
    rows.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows.list);
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->role(), QAccessible::Heading);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), u"Yesterday"_s);
    EXPECT_EQ(list->child(1)->role(), QAccessible::Button);
}

// A QtMessageHandler is a plain function pointer and cannot capture, so the target list is global.
// It is null outside the test, so warnings then go uncollected.
QStringList* capturedWarnings = nullptr;

void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && capturedWarnings)
        capturedWarnings->append(message);
}

// Id 1 appears twice. The first occurrence wins and the copy is dropped, so row 2 still has a row
// above it and keeps its divider.
TEST(RowList, ARepeatedRowIdShowsTheFirstRowOnceAndIsLoggedOnce) {
    Rows rows;
    QList<RowView> list = rowsOf({1, 2});
    ItemRowView again = itemRow(u"1"_s);
    again.title = u"The same item read again"_s;
    list.insert(1, RowView(again));

    QStringList warnings;
    capturedWarnings = &warnings;
    const QtMessageHandler before = qInstallMessageHandler(captureWarning);
    rows.list.setRows(list, std::nullopt);
    // Both calls carry the repeated id, yet only one warning is expected.
    rows.list.setRows(list + rowsOf({3}), std::nullopt);
    // The previous handler is restored before any assertion, so a failing ASSERT cannot return
    // with captureWarning still installed.
    qInstallMessageHandler(before);
    capturedWarnings = nullptr;

    const QList<RowList::Entry> entries = rows.list.displayed();
    ASSERT_EQ(entries.size(), 3);
    const RowView& first = std::get<RowList::RowContent>(entries[0].content).row;
    EXPECT_EQ(first.asItem()->title, itemRow(u"1"_s).title);
    EXPECT_TRUE(rows.divider(row(2)));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(u"1"_s));
}

} // namespace rowlisttest
