/*
 * Tests for RowCanvas, which stacks row painters top to bottom with a divider above every entry
 * flagged for one. Each test builds RowEntry lists, gives them to setRows, and reads the result
 * back. Geometry comes through rowRect, dividerRect, contentHeight and rowAt. Painter identity
 * comes through painterAt, which shows whether a row kept its painter or got a new one.
 */
#include "app/notchviews/RowCanvas.h"
#include "app/notchviews/FinishedRowPainter.h"
#include "app/notchviews/ItemRowPainter.h"
#include "tests/notchviews/ViewFixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace rowcanvastest {

// The divider flag is !out.empty() at push time, so the first entry gets false and every later one
// true: {a, b, c} gives false, true, true.
std::vector<RowEntry> entries(const QList<ItemRowView>& views) {
    std::vector<RowEntry> out;
    for (const ItemRowView& view : views)
        out.push_back({std::make_unique<ItemRowPainter>(view), !out.empty()});
    return out;
}

// Even i gives a reasonRow and odd i an itemRow, so both kinds mix. Each has its avatar URL
// cleared and " i" appended to its title; for example, i = 3 gives itemRow("3") with " 3" added.
QList<ItemRowView> manyRows(int count) {
    QList<ItemRowView> rows;
    for (int i = 0; i < count; ++i) {
        ItemRowView row = i % 2 ? itemRow(QString::number(i)) : reasonRow(QString::number(i));
        row.avatar.url.reset();
        row.title += u' ' + QString::number(i);
        rows.append(row);
    }
    return rows;
}

TEST(RowCanvas, StacksRowsAndDividersWithItsSpacing) {
    ViewWorld world;
    RowCanvas canvas(world.environment, world.actions);
    canvas.resize(400, 10);
    canvas.setSpacing(2);
    canvas.setRows(entries({itemRow(u"a"_s), itemRow(u"b"_s), itemRow(u"c"_s)}));
    EXPECT_FALSE(canvas.hasDivider(0));
    EXPECT_TRUE(canvas.hasDivider(1));
    EXPECT_DOUBLE_EQ(canvas.rowRect(0).top(), 0);
    // The spacing of 2 sits on both sides of the 1-high divider. If row 0 ends at b, the divider
    // spans b+2 to b+3 and row 1 starts at b+5.
    EXPECT_DOUBLE_EQ(canvas.dividerRect(1).top(), canvas.rowRect(0).bottom() + 2);
    EXPECT_DOUBLE_EQ(canvas.rowRect(1).top(), canvas.dividerRect(1).bottom() + 2);
    EXPECT_DOUBLE_EQ(canvas.dividerRect(1).height(), 1);
    // No spacing is added after the last row: the content ends at its bottom.
    EXPECT_DOUBLE_EQ(canvas.contentHeight(400), canvas.rowRect(2).bottom());
    // Rows stand in by the highlight's reach on both sides.
    EXPECT_DOUBLE_EQ(canvas.rowRect(0).left(), 7);
    EXPECT_DOUBLE_EQ(canvas.rowRect(0).width(), 400 - 14);
    EXPECT_EQ(canvas.rowAt(canvas.rowRect(2).center()), 2);
    // A point in the divider's band hits no row, so rowAt gives -1.
    EXPECT_EQ(canvas.rowAt(QPointF(10, canvas.dividerRect(1).center().y())), -1);
}

TEST(RowCanvas, KeepsMeasuredRowsThatDidNotChange) {
    ViewWorld world;
    RowCanvas canvas(world.environment, world.actions);
    canvas.resize(380, 10);
    QList<ItemRowView> rows = manyRows(1000);
    canvas.setRows(entries(rows));
    std::vector<RowPainter*> before;
    for (int i = 0; i < canvas.rowCount(); ++i)
        before.push_back(canvas.painterAt(i));

    // Only row 500 changes, so 999 of 1000 painters must be the same objects. Its longer wrapping
    // title changes the height, which is signalled exactly once.
    rows[500].title = u"A new title that is rather longer than the old one, so it wraps"_s;
    QSignalSpy heights(&canvas, &RowCanvas::contentHeightChanged);
    canvas.setRows(entries(rows));
    int kept = 0;
    for (int i = 0; i < canvas.rowCount(); ++i)
        kept += canvas.painterAt(i) == before[size_t(i)] ? 1 : 0;
    EXPECT_EQ(kept, 999);
    EXPECT_NE(canvas.painterAt(500), before[500]);
    EXPECT_EQ(heights.count(), 1);

    // A text size change measures every row again.
    const qreal standard = canvas.contentHeight(380);
    // A text size change in the environment remeasures the rows and emits contentHeightChanged a
    // second time.
    world.environment.setTextSize(TextSize::large);
    EXPECT_GT(canvas.contentHeight(380), standard);
    EXPECT_EQ(heights.count(), 2);
}

TEST(RowCanvas, HostsItemAndFinishedRowsSideBySide) {
    ViewWorld world;
    RowCanvas canvas(world.environment, world.actions);
    canvas.resize(380, 10);
    std::vector<RowEntry> rows;
    rows.push_back({std::make_unique<ItemRowPainter>(itemRow(u"x"_s)), false});
    rows.push_back({std::make_unique<FinishedRowPainter>(finishedRow(u"x"_s)), true});
    canvas.setRows(std::move(rows));
    ASSERT_EQ(canvas.rowCount(), 2);
    // Equal identities of different kinds never stand in for each other.
    std::vector<RowEntry> again;
    // This entry has the same identity "x" as the ItemRowPainter at index 0 but is a
    // FinishedRowPainter. The canvas must hold a new painter there of the finished kind.
    again.push_back({std::make_unique<FinishedRowPainter>(finishedRow(u"x"_s)), false});
    RowPainter* item = canvas.painterAt(0);
    canvas.setRows(std::move(again));
    EXPECT_NE(canvas.painterAt(0), item);
    EXPECT_NE(dynamic_cast<FinishedRowPainter*>(canvas.painterAt(0)), nullptr);
}

} // namespace rowcanvastest
