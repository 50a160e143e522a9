/*
 * Tests the menu layer that opens over a card's scroll area when a thread row's More actions
 * button is pressed. ThreadActionsLayer::placement is tested as a pure function of the button, the
 * menu size and the area. The other tests drive a TestCard: its FakeMenus records which row id is
 * open, and its CallLog records each action in order. Rows publish their buttons through
 * ThreadActionsAnchor; the layer places its menu beside the anchor of the open id and stays hidden
 * when that id has none. ThreadActionsAnchor's ordering rules are tested on their own.
 */
#include "app/notchviews/ThreadActionsLayer.h"
#include "app/notch/ClickOutsideMenu.h"
#include "app/notchviews/MenuSurface.h"
#include "tests/notchviews/MenuFixtures.h"
#include "tests/testsupport/Async.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace threadactionslayertest {

// Row ids run from "1" to count; odd ids pass true to threadRow and even ids pass false, so the
// rows alternate.
QList<ThreadRowView> manyThreads(int count) {
    QList<ThreadRowView> rows;
    for (int i = 1; i <= count; ++i)
        rows.append(threadRow(QString::number(i), i % 2 == 1));
    return rows;
}

// The button's rectangle and the menu's, in the layer.
QRectF buttonInLayer(TestCard& card, int index) {
    const QRectF rect = card.canvas->rowRect(index);
    // Dereferenced without a check, so the row at index must offer a More actions button.
    const QRectF button = *card.row(index)->moreActionsButton(rect.width(), card.world.environment);
    // The button is moved from row to canvas coordinates and mapped into the scroll area. It is
    // then mapped into the layer with mapFromParent, which treats the area as the layer's parent.
    // The top-left is rounded to whole pixels on the way.
    const QPoint topLeft =
        card.canvas->mapTo(card.area.get(), button.translated(rect.topLeft()).topLeft().toPoint());
    return QRectF(card.threadLayer->mapFromParent(topLeft), button.size());
}

TEST(ThreadActionsLayer, PlacesTheMenuBelowWhenItFitsElseAbove) {
    struct Case {
        const char* name;
        QRectF button;
        QSizeF menu;
        QRectF expected;
    };
    const QSizeF area(360, 300);
    // The area is 360 by 300. A button at x 300 that is 25 wide ends at 325, so a 120-wide menu
    // starts at 205, and below the button it starts at 50 + 25 + 4 = 79. At y 250, 279 + 30 = 309
    // passes 300 − 4 = 296, so the menu goes above, ending at 246 and starting at 216. At y 237 it
    // ends at exactly 296 and still goes below. At x 333 its right edge, 358, would pass 356, so
    // it is pulled back to 356. A 290-tall menu fits neither side and is held 4 from the top.
    const Case cases[] = {
        {"below, right edges aligned", {300, 50, 25, 25}, {120, 30}, {205, 79, 120, 30}},
        {"ends 4 above when below runs past H - 4",
         {300, 250, 25, 25},
         {120, 30},
         {205, 216, 120, 30}},
        {"exactly fits below", {300, 237, 25, 25}, {120, 30}, {205, 266, 120, 30}},
        {"2 from the right edge gets 4", {333, 50, 25, 25}, {120, 30}, {236, 79, 120, 30}},
        {"too tall for either side: top held at 4",
         {300, 20, 25, 25},
         {120, 290},
         {205, 4, 120, 290}},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThreadActionsLayer::placement(c.button, c.menu, area), c.expected);
    }
}

TEST(ThreadActionsLayer, OpensBesideTheButtonMeasuredBeforeTheFirstPlacement) {
    TestCard card;
    card.setRows(manyThreads(3));
    card.show();
    // A little shorter than the rows: the last one's button sits near the area's bottom.
    card.area->resize(360, card.content->heightForWidth(360) - 20);
    settle();
    // No menu has been opened yet, so the layer starts hidden.
    EXPECT_TRUE(card.threadLayer->isHidden());

    // Near the bottom, the very first placement already ends 4 above the button: the menu
    // is measured before it is placed, so it never runs past the area's bottom.
    const int last = card.canvas->rowCount() - 1;
    // Row ids start at 1, so the last index opens id last + 1.
    card.click(card.canvas, card.moreActionsPoint(last));
    ASSERT_EQ(card.menus.open, QString::number(last + 1));
    ASSERT_FALSE(card.threadLayer->isHidden());
    // The layer covers exactly the viewport, and its click-outside catcher fills the whole layer.
    EXPECT_EQ(card.threadLayer->geometry(), card.area->viewport()->geometry());
    EXPECT_EQ(card.threadLayer->clickOutside()->geometry(), card.threadLayer->rect());
    const QRectF lower = buttonInLayer(card, last);
    QRect menu = card.threadLayer->menu()->geometry();
    // Guards the fixture: if the menu fit below, the checks that follow would not reach the upward
    // case.
    ASSERT_GT(lower.bottom() + 4 + menu.height(), card.threadLayer->height() - 4)
        << "the fixture's last button must sit too low for the menu below it";
    EXPECT_EQ(menu.y() + menu.height(), qRound(lower.top() - 4));
    EXPECT_LE(menu.y() + menu.height(), card.threadLayer->height() - 4);
    EXPECT_EQ(menu.x() + menu.width(), qRound(lower.right())) << "right edges aligned";

    // Near the top: 4 under the button.
    card.menus.dismissMenus();
    card.click(card.canvas, card.moreActionsPoint(0));
    ASSERT_EQ(card.menus.open, u"1"_s);
    const QRectF button = buttonInLayer(card, 0);
    menu = card.threadLayer->menu()->geometry();
    EXPECT_EQ(menu.top(), qRound(button.bottom() + 4));
    EXPECT_EQ(menu.x() + menu.width(), qRound(button.right()));
    // The menu's entry shows the row's unsubscribe offer by name.
    EXPECT_EQ(card.threadLayer->menu()->entry()->offer().name, u"Unsubscribe"_s);
    EXPECT_TRUE(card.canvas->rowState(u"1"_s).menuOpen) << "the row's cluster stays";
}

TEST(ThreadActionsLayer, EntryClosesTheMenusBeforeUnsubscribing) {
    TestCard card;
    card.setRows(manyThreads(2));
    card.show();
    card.click(card.canvas, card.moreActionsPoint(1));
    ASSERT_EQ(card.menus.open, u"2"_s);
    // Cleared so that only the calls the entry makes are compared.
    card.log.calls.clear();

    ThreadActionsEntry* entry = card.threadLayer->menu()->entry();
    EXPECT_EQ(entry->accessibleName(), u"Unsubscribe from api#2"_s);
    card.hover(entry, entry->rect().center());
    EXPECT_TRUE(entry->isHovered());
    card.click(entry, entry->rect().center());
    // Menus close first; then the unsubscribe runs with the row's thread id, t2 for row 2.
    EXPECT_EQ(card.log.calls, (QStringList{u"dismissMenus"_s, u"unsubscribe t2"_s}));
    EXPECT_TRUE(card.threadLayer->isHidden());
}

TEST(ThreadActionsLayer, ClickOutsideOnlyClosesTheMenu) {
    TestCard card;
    card.setRows(manyThreads(3));
    card.show();
    card.click(card.canvas, card.moreActionsPoint(0));
    ASSERT_EQ(card.menus.open, u"1"_s);
    card.log.calls.clear();

    // Another row's More actions button, under the layer: the menu closes, nothing opens.
    card.click(card.canvas, card.moreActionsPoint(2));
    // The press lands on the layer's click-outside catcher, which lies over the rows; it dismisses
    // the menus, and the row never sees the press.
    EXPECT_EQ(card.log.calls, QStringList{u"dismissMenus"_s});
    EXPECT_EQ(card.menus.open, std::nullopt);
    EXPECT_TRUE(card.threadLayer->isHidden());

    // The next press reaches the row itself.
    card.log.calls.clear();
    // With the layer hidden again, the same press reaches row 3 and opens its menu.
    card.click(card.canvas, card.moreActionsPoint(2));
    EXPECT_EQ(card.menus.open, u"3"_s);
    card.log.calls.clear();
    // Row 1's reference text, a part of a row other than its button, is also caught by the layer
    // while a menu is open.
    const QRectF content =
        card.row(1)->layout(card.canvas->rowRect(1).width(), card.world.environment).referenceRect;
    card.click(card.canvas, (content.center() + card.canvas->rowRect(1).topLeft()).toPoint());
    EXPECT_EQ(card.log.calls, QStringList{u"dismissMenus"_s}) << "another row does not open";
}

TEST(ThreadActionsLayer, ForgetsTheOpenRowOnlyWhenItsAnchorLeaves) {
    TestCard card;
    card.setRows(manyThreads(3));
    card.show();

    // An open id this card never published shows nothing and resets nothing yet.
    card.menus.setThreadActionsOpen(u"elsewhere"_s);
    // No row published an anchor for that id, so the layer has nothing to place a menu beside.
    EXPECT_TRUE(card.threadLayer->isHidden());
    card.log.calls.clear();

    card.menus.setThreadActionsOpen(u"2"_s);
    EXPECT_FALSE(card.threadLayer->isHidden());
    card.log.calls.clear();
    // A refresh that keeps row 2 changes nothing.
    card.setRows(manyThreads(3));
    // setRows with the same ids keeps row 2's anchor, so the open id survives.
    EXPECT_EQ(card.menus.open, u"2"_s);
    // Row 2 goes: only the open row is forgotten; the other menus are left alone.
    QList<ThreadRowView> rows = manyThreads(3);
    // Dropping index 1 removes the row with id "2", the open one; the layer then asks for no row
    // to be open and hides.
    rows.removeAt(1);
    card.setRows(rows);
    EXPECT_EQ(card.log.calls, QStringList{u"threadActionsOpen none"_s});
    EXPECT_EQ(card.menus.open, std::nullopt);
    EXPECT_TRUE(card.threadLayer->isHidden());

    // A row that stops offering unsubscribe publishes no anchor either.
    card.menus.setThreadActionsOpen(u"1"_s);
    card.log.calls.clear();
    // Row 1 stays in the list but without offers or a thread id, so its anchor goes and the open
    // id is cleared the same way.
    rows[0].actions.clear();
    rows[0].threadId.reset();
    card.setRows(rows);
    EXPECT_EQ(card.log.calls, QStringList{u"threadActionsOpen none"_s});
}

TEST(ThreadActionsAnchor, LaterEntriesOfOneIdWin) {
    QWidget source;
    // Anchors are published as one table per publisher object. A later entry for the same id wins
    // within a table, and a later publisher's table wins across tables.
    ThreadActionsAnchor anchors;
    QObject first;
    QObject second;
    ThreadActionOffer offer{ThreadAction::unsubscribe, u"Unsubscribe"_s, u"a"_s};
    anchors.publish(&first, {{u"x"_s, {&source, QRectF(0, 0, 1, 1), offer, {}}},
                             {u"x"_s, {&source, QRectF(0, 10, 1, 1), offer, {}}}});
    EXPECT_EQ(anchors.find(u"x"_s)->bounds.y(), 10) << "within one table";
    anchors.publish(&second, {{u"x"_s, {&source, QRectF(0, 20, 1, 1), offer, {}}},
                              {u"y"_s, {&source, QRectF(0, 30, 1, 1), offer, {}}}});
    EXPECT_EQ(anchors.find(u"x"_s)->bounds.y(), 20) << "across tables";
    // A new table from the first publisher keeps its place in the order.
    anchors.publish(&first, {{u"x"_s, {&source, QRectF(0, 40, 1, 1), offer, {}}}});
    // Republishing from first replaces its table in place, so second's entry, published later,
    // still wins with 20; ids keep their first-seen order.
    EXPECT_EQ(anchors.find(u"x"_s)->bounds.y(), 20);
    EXPECT_EQ(anchors.ids(), (QStringList{u"x"_s, u"y"_s}));
    anchors.withdraw(&second);
    // Withdrawing second leaves first's newer entry at y 40 and drops y, which only second had.
    EXPECT_EQ(anchors.find(u"x"_s)->bounds.y(), 40);
    EXPECT_FALSE(anchors.find(u"y"_s));
}

TEST(ThreadActionsLayer, MenuFollowsScrolling) {
    // Eight rows in a card given a 360 by 200 size, enough for the scroll bar to move by 20.
    TestCard card(TextSize::standard, false, QSize(360, 200));
    card.setRows(manyThreads(8));
    card.show();
    card.click(card.canvas, card.moreActionsPoint(1));
    ASSERT_FALSE(card.threadLayer->isHidden());
    const QRectF before = buttonInLayer(card, 1);
    card.area->verticalScrollBar()->setValue(20);
    const QRectF button = buttonInLayer(card, 1);
    // Scrolling by 20 moves the button up by 20 in the layer.
    ASSERT_EQ(button.top(), before.top() - 20);
    const QRect menu = card.threadLayer->menu()->geometry();
    // The menu is placed again from the moved button rather than left where it opened.
    EXPECT_EQ(QRectF(menu), ThreadActionsLayer::placement(button, QSizeF(menu.size()),
                                                          QSizeF(card.threadLayer->size())));
}

TEST(ThreadActionsLayer, FocusMovesToTheEntryAndEscapeCloses) {
    TestCard card;
    card.setRows(manyThreads(2));
    card.show();
    EXPECT_FALSE(card.threadLayer->menu()->focused());
    card.click(card.canvas, card.moreActionsPoint(0));
    // Opening the menu moves keyboard focus onto it.
    EXPECT_TRUE(card.threadLayer->menu()->focused());

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(card.threadLayer->menu());
    ASSERT_NE(menu, nullptr);
    // The menu reports itself as modal and offers the escape action to assistive tools, while the
    // click-outside catcher is hidden from them.
    EXPECT_TRUE(menu->state().modal);
    ASSERT_NE(menu->actionInterface(), nullptr);
    EXPECT_TRUE(menu->actionInterface()->actionNames().contains(menuEscapeAction()));
    QAccessibleInterface* clickOutside =
        QAccessible::queryAccessibleInterface(card.threadLayer->clickOutside());
    EXPECT_TRUE(clickOutside->state().invisible);

    card.log.calls.clear();
    menu->actionInterface()->doAction(menuEscapeAction());
    // Escape through accessibility has the same effect as a click outside: a single dismissMenus
    // and a hidden layer.
    EXPECT_EQ(card.log.calls, QStringList{u"dismissMenus"_s});
    EXPECT_TRUE(card.threadLayer->isHidden());
}

TEST(ThreadActionsLayer, ALongEntryWrapsWithinTheRoomToTheContentsPadding) {
    TestCard card;
    QList<ThreadRowView> rows = manyThreads(2);
    // Only row 1's unsubscribe offer gets the long name.
    for (ThreadActionOffer& offer : rows[0].actions) {
        if (offer.action == ThreadAction::unsubscribe)
            offer.name = u"Unsubscribe from every notification of this long discussion"_s;
    }
    card.setRows(rows);
    card.show();
    card.click(card.canvas, card.moreActionsPoint(0));
    ASSERT_FALSE(card.threadLayer->isHidden());
    const QRect menu = card.threadLayer->menu()->geometry();
    const QRectF button = buttonInLayer(card, 0);
    EXPECT_EQ(menu.x() + menu.width(), qRound(button.right())) << "right edges aligned";
    // The menu widens leftwards from the button's right edge until it reaches x 10, the room the
    // content's padding leaves.
    EXPECT_EQ(menu.left(), 10) << "as wide as the room to the content's left padding";
    ThreadActionsEntry* entry = card.threadLayer->menu()->entry();
    // The entry is narrower than it would like, so its text wraps and it grows taller than its
    // single-line size.
    EXPECT_GT(entry->sizeHint().width(), entry->width());
    EXPECT_GT(entry->height(), entry->sizeHint().height()) << "wrapped onto more lines";
    EXPECT_EQ(menu.top(), qRound(button.bottom() + 4));
}

} // namespace threadactionslayertest
