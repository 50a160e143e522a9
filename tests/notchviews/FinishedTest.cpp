/*
 * Tests the recently finished views: the FinishedChip that shows the unseen count and toggles the
 * list, RecentlyFinishedList with its heading, divided rows and closing line, and
 * FinishedRowPainter's layout and hit areas. ViewWorld supplies the environment and an actions
 * object whose toggledFinished and opened lists record what the widgets asked for. finishedView
 * builds a view with a given number of rows and unseen count, and FinishedList lays such a list
 * out 360 wide at its own heightForWidth and shows it before each check.
 */
#include "app/notchviews/FinishedChip.h"
#include "app/notchviews/FinishedRowPainter.h"
#include "app/notchviews/HeadingLabel.h"
#include "app/notchviews/RecentlyFinishedList.h"
#include "app/notchviews/RowCanvas.h"
#include "app/notchviews/ViewColours.h"
#include "tests/notchviews/ViewFixtures.h"
#include "tests/testsupport/Async.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace finishedtest {

// Each row gets its own pull URL ending in its index; the label stays "3 recently finished"
// whatever the row count.
RecentlyFinishedView finishedView(int rows, qint64 unseen) {
    RecentlyFinishedView view;
    view.unseen = unseen;
    for (int i = 0; i < rows; ++i)
        view.rows.append(finishedRow(u"https://github.com/o/r/pull/"_s + QString::number(i)));
    view.label = u"3 recently finished"_s;
    return view;
}

// Only the Pellan is set; a chip click reports this Pellan's id.
PellanView pellanView() {
    PellanView view;
    view.pellan = Pellan::pullRequests();
    return view;
}

TEST(FinishedChip, TextColourAndBackgroundByUnseenAndOpen) {
    ViewWorld world;
    const QColor secondary = world.environment.style(ViewEnvironment::Level::secondary);
    // With unseen items the text takes 0xab7df8, the merged tone, and the background is always
    // 0.12; with none the text is secondary and the background shows only while the list is shown.
    const struct {
        qint64 unseen;
        bool shown;
        QString text;
        QColor colour;
        qreal background;
    } cases[] = {
        {0, false, u"✓"_s, secondary, 0},
        {0, true, u"✓"_s, secondary, 0.12},
        {3, false, u"3 ✓"_s, QColor(0xab, 0x7d, 0xf8), 0.12},
        {3, true, u"3 ✓"_s, QColor(0xab, 0x7d, 0xf8), 0.12},
    };
    for (const auto& c : cases) {
        FinishedChip chip(world.environment, world.actions);
        chip.setFinished(pellanView(), finishedView(3, c.unseen), c.shown);
        EXPECT_EQ(chip.text(), c.text);
        EXPECT_EQ(chip.textColour(), c.colour) << c.unseen << c.shown;
        EXPECT_DOUBLE_EQ(chip.backgroundOpacity(), c.background) << c.unseen << c.shown;
        EXPECT_EQ(chip.toolTip(), u"3 recently finished"_s);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chip);
        EXPECT_EQ(accessible->text(QAccessible::Name), u"3 recently finished"_s);
        // The value reads expanded or collapsed from the shown flag alone, not from the unseen
        // count.
        EXPECT_EQ(accessible->text(QAccessible::Value), c.shown ? u"expanded"_s : u"collapsed"_s);
    }
}

TEST(FinishedChip, ClickTogglesThePellansListInsideItsCapsule) {
    ViewWorld world;
    FinishedChip chip(world.environment, world.actions);
    chip.setFinished(pellanView(), finishedView(3, 2), false);
    chip.resize(chip.sizeHint());
    // The chip is at least 12 wide, wide enough to click its centre well clear of the corner.
    EXPECT_GE(chip.width(), 12);
    // The capsule's rounded corner is not part of the button.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(0, 1));
    EXPECT_TRUE(world.actions.toggledFinished.isEmpty());
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    settle();
    EXPECT_EQ(world.actions.toggledFinished, QList<QString>{Pellan::pullRequests().id});
}

// A RecentlyFinishedList of the given number of rows, none unseen, 360 wide at its own height and
// shown, so mouse and accessibility queries reach it.
struct FinishedList {
    explicit FinishedList(int rows, TextSize size = TextSize::standard)
        : world(size)
        , list(world.environment, world.actions) {
        list.setFinished(finishedView(rows, 0));
        list.resize(360, list.heightForWidth(360));
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    ViewWorld world;
    RecentlyFinishedList list;
};

TEST(RecentlyFinishedList, DividersOnlyBetweenRowsAndAlwaysTheClosingLine) {
    for (const int count : {0, 1, 3}) {
        FinishedList f(count);
        RowCanvas& rows = *f.list.rows();
        ASSERT_EQ(rows.rowCount(), count);
        int dividers = 0;
        for (int i = 0; i < count; ++i)
            dividers += rows.hasDivider(i) ? 1 : 0;
        // n rows have n - 1 dividers: none for 0 or 1 row, 2 for 3 rows.
        EXPECT_EQ(dividers, std::max(count - 1, 0)) << count << " rows";
        const QRectF line = f.list.closingLine();
        EXPECT_DOUBLE_EQ(line.height(), 1);
        EXPECT_DOUBLE_EQ(line.bottom(), f.list.heightForWidth(360));
        // With no rows the gap is measured from the heading's bottom instead.
        const qreal above =
            count > 0 ? rows.geometry().bottom() + 1 : f.list.heading()->geometry().bottom() + 1;
        EXPECT_DOUBLE_EQ(line.top() - above, 2 + 4) << "spacing and padding above the line";
    }
}

TEST(RecentlyFinishedList, HeadingIsAnnouncedAsAHeading) {
    FinishedList f(2);
    HeadingLabel* heading = f.list.heading();
    EXPECT_EQ(heading->text(), u"Recently finished"_s);
    EXPECT_EQ(heading->font().pixelSize(), 13) << "rowDetail at the standard size";
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(heading);
    EXPECT_EQ(accessible->role(), QAccessible::Heading);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Recently finished"_s);
    // The heading lines up with the rows' text, inside the highlight's reach.
    EXPECT_EQ(heading->x(), int(f.list.rows()->reach()));
}

TEST(FinishedRow, ClickOpensAndHoverHighlights) {
    FinishedList f(3);
    RowCanvas& rows = *f.list.rows();
    // The cast relies on the list painting its rows with FinishedRowPainter.
    auto& row = *static_cast<FinishedRowPainter*>(rows.painterAt(1));
    const auto& l = row.layout(rows.rowRect(1).width(), f.world.environment);
    // The centre of the second row's main area, in the canvas's coordinates.
    const QPoint inside = (rows.rowRect(1).topLeft() + l.main.center()).toPoint();

    QTest::mouseMove(f.list.windowHandle(), rows.mapTo(&f.list, inside));
    EXPECT_EQ(rows.hoveredRow(), row.id());
    EXPECT_TRUE(rows.rowState(row.id()).overMain());
    QTest::mouseClick(&rows, Qt::LeftButton, {}, inside);
    QTest::mouseClick(&rows, Qt::LeftButton, {}, inside);
    // Each click opens again, and the recorded open carries the row's url with no thread id.
    ASSERT_EQ(f.world.actions.opened.size(), 2) << "a second click starts a second open";
    EXPECT_EQ(f.world.actions.opened[0].url, row.row().url);
    EXPECT_EQ(f.world.actions.opened[0].threadId, std::nullopt);

    // The highlight's padding above the label is no part of the button.
    const QPoint padding = (rows.rowRect(1).topLeft() + QPointF(l.main.center().x(), 2)).toPoint();
    QTest::mouseMove(f.list.windowHandle(), rows.mapTo(&f.list, padding));
    EXPECT_EQ(rows.hoveredRow(), std::nullopt);
    QTest::mouseClick(&rows, Qt::LeftButton, {}, padding);
    EXPECT_EQ(f.world.actions.opened.size(), 2);

    // The canvas exposes each row as an accessible child whose only action is press.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&rows)->child(0);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Ship the new badge, merged 3 hours ago"_s);
    EXPECT_EQ(accessible->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
}

TEST(FinishedRow, StatusKeepsItsGapAndTheLineItsTrailingPadding) {
    ViewWorld world;
    FinishedRowView view = finishedRow();
    // A long reference must be cut with an ellipsis at 300 wide rather than push the status aside.
    view.reference = {u"a-repository-with-a-very-long-name-indeed#123456"_s, u"octo/x#123456"_s};
    view.status.text = u"Closed"_s;
    FinishedRowPainter row(view);
    const auto& l = row.layout(300, world.environment);
    EXPECT_TRUE(l.referenceAndAge.reference.endsWith(u"…"_s));
    // At least a 12 gap between reference and status, with 0.01 allowed for rounding.
    EXPECT_GE(l.status.rect.left() - l.referenceAndAge.rect.right(), 12 - 0.01);
    // The status ends 21 before the right edge, the line's trailing padding, and shares the
    // reference's top, so both sit on one line.
    EXPECT_NEAR(l.status.rect.right(), 300 - 21, 0.01);
    EXPECT_DOUBLE_EQ(l.status.rect.top(), l.referenceAndAge.rect.top()) << "one line";
}

} // namespace finishedtest
