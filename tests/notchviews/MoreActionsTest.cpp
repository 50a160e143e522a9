/*
 * Tests the More actions layer and menu: placement under the heading button, entry sizing and
 * dividers, hover tints, commands sent to the model, the Done all guard, accessibility and focus,
 * fades, anchors, cross-fading groups and reduced motion. Most cases set a card on moreLayer and
 * advance the clock 0.2 s, past the sixth-of-a-second fade, before checking anything. Commands are
 * read back from the FakeMenus log in the TestCard, where "perform <n>" carries a command's
 * variant index and "dismissMenus" marks a press that only closed the menus.
 */
#include "app/notch/ClickOutsideMenu.h"
#include "app/notch/NotchColours.h"
#include "app/notchviews/MenuSurface.h"
#include "app/notchviews/MoreActionsLayer.h"
#include "app/notchviews/MoreActionsMenu.h"
#include "app/notchviews/Spinner.h"
#include "app/notchviews/ViewColours.h"
#include "core/presentation/LinearRunTexts.h"
#include "tests/notchviews/MenuFixtures.h"
#include "tests/testsupport/Async.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace moreactionstest {

using ConfirmedAction = MoreActionsView::ConfirmedAction;

MoreActionsView notificationsActions() {
    return MoreActionsView::actions({unsubscribeAllItem()});
}

MoreActionsView linearActions() {
    return LinearDeletionRun::menuView(std::nullopt);
}

MoreActionsView asking() {
    return MoreActionsView::confirm(ConfirmedAction::unsubscribe(),
                                    u"Unsubscribe from all 40 threads?"_s,
                                    u"Unsubscribe from 40 threads"_s);
}

// The menu's rectangle and a widget's, in the content's coordinates.
QRect inContent(TestCard& card, QWidget* widget) {
    // Maps the widget's origin into content coordinates and keeps its size, so the menu and the
    // buttons can be compared in one space.
    return QRect(widget->mapTo(card.content, QPoint(0, 0)), widget->size());
}

TEST(MoreActionsLayer, HangsUnderTheButtonOnTheButtonsSide) {
    // Runs once for each heading layout, because the button sits at opposite ends.
    for (const bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "Linear inbox" : "notifications");
        TestCard card(TextSize::standard, linear);
        card.setRows({threadRow(u"1"_s)});
        card.show();
        EXPECT_TRUE(card.moreLayer->isHidden());
        card.moreLayer->setCard(linear ? linearInboxCard(openMenu(linearActions()))
                                       : notificationsCard(openMenu(notificationsActions())));
        card.world.advance(0.2);
        ASSERT_FALSE(card.moreLayer->isHidden());
        EXPECT_EQ(card.moreLayer->geometry(), card.content->rect()) << "over the whole content";
        EXPECT_EQ(card.moreLayer->clickOutside()->geometry(), card.moreLayer->rect());
        const QRect button = inContent(card, card.moreButton);
        const QRect menu = inContent(card, card.moreLayer->menu());
        // QRect's bottom is inclusive, so + 1 is the first row under the button and + 4 the gap: a
        // button bottom of 27 gives a menu top of 32.
        EXPECT_EQ(menu.top(), button.bottom() + 1 + 4);
        if (linear) {
            EXPECT_EQ(menu.left(), button.left()) << "opens rightwards";
        } else {
            EXPECT_EQ(menu.right(), button.right()) << "opens leftwards";
        }
        // It lies in the content, so it scrolls along.
        EXPECT_EQ(card.moreLayer->parentWidget(), card.content);
    }
}

TEST(MoreActionsMenu, EntriesSpanTheWidestAndDividedOnesHaveALineAbove) {
    ViewWorld world;
    QWidget host;
    host.resize(400, 300);
    auto* menu = new MoreActionsMenu(world.environment, &host);
    // The linearInbox actions provide four entries; only the first is marked divided here.
    QList<MoreActionsItem> items = linearActions().asActions()->items;
    items[0].divided = true;
    menu->setView(MoreActionsView::actions(items));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    menu->adjustSize();
    const QList<MenuItemButton*> entries = menu->entries();
    ASSERT_EQ(entries.size(), 4);
    QList<QWidget*> dividers;
    for (MenuDivider* divider : menu->findChildren<MenuDivider*>())
        dividers.append(divider);
    // The test expects two dividers, one above entry 0 and one between entries 0 and 1, compared
    // after sorting them by y.
    ASSERT_EQ(dividers.size(), 2) << "above the first entry too";
    std::sort(dividers.begin(), dividers.end(),
              [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    EXPECT_LT(dividers[0]->y(), entries[0]->y());
    EXPECT_GT(dividers[1]->y(), entries[0]->y());
    EXPECT_LT(dividers[1]->y(), entries[1]->y());
    EXPECT_EQ(dividers[0]->height(), 5) << "1 high with 2 above and below";
    int widest = 0;
    for (MenuItemButton* entry : entries)
        widest = std::max(widest, entry->sizeHint().width());
    for (MenuItemButton* entry : entries)
        EXPECT_EQ(entry->width(), widest) << entry->item().text.toStdString();
    // Every entry is stretched to the widest size hint, and the menu adds 3 of padding on each
    // side.
    EXPECT_EQ(menu->width(), widest + 6) << "3 of padding each side";
}

TEST(MoreActionsMenu, NoEntriesDrawOnlyTheChrome) {
    ViewWorld world;
    MoreActionsMenu menu(world.environment);
    menu.setView(MoreActionsView::actions({}));
    menu.adjustSize();
    // With no entries only the padding remains: 3 + 3 each way.
    EXPECT_EQ(menu.sizeHint(), QSize(6, 6));
    EXPECT_TRUE(menu.entries().isEmpty());
}

TEST(MoreActionsMenu, HoverTintsEntriesByDangerAndConfirmButtonsByAction) {
    TestCard card(TextSize::standard, true);
    card.show();
    const QList<MoreActionsItem> items{linearActions().asActions()->items.value(0),
                                       unsubscribeAllItem()};
    card.moreLayer->setCard(linearInboxCard(openMenu(MoreActionsView::actions(items))));
    card.world.advance(0.2);
    const QList<MenuItemButton*> entries = card.moreLayer->menu()->entries();
    ASSERT_EQ(entries.size(), 2);
    MenuItemButton* ordinary = entries[0];
    MenuItemButton* danger = entries[1];
    ASSERT_FALSE(ordinary->item().danger);
    ASSERT_TRUE(danger->item().danger);
    // An entry that is not hovered has a fully transparent fill.
    EXPECT_EQ(ordinary->fill().alpha(), 0);
    card.hover(danger, danger->rect().center());
    // The danger entry tints with the danger colour at 0.16 while the ordinary one stays clear,
    // and the reverse holds after the pointer moves on.
    EXPECT_EQ(danger->fill(), withOpacity(QColor(0xf8, 0x51, 0x49), 0.16));
    EXPECT_EQ(ordinary->fill().alpha(), 0);
    card.hover(ordinary, ordinary->rect().center());
    EXPECT_EQ(ordinary->fill(), withOpacity(Qt::white, 0.12));
    EXPECT_EQ(danger->fill().alpha(), 0);

    struct Case {
        const char* name;
        ConfirmedAction action;
        QColor colour;
    };
    const Case cases[] = {
        {"done", ConfirmedAction::done(), QColor(0x3f, 0xb9, 0x50)},
        {"unsubscribe", ConfirmedAction::unsubscribe(), QColor(0xf8, 0x51, 0x49)},
        {"delete", ConfirmedAction::deletion(LinearDeletion::deleteRead), QColor(0xf8, 0x51, 0x49)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card.moreLayer->setCard(
            linearInboxCard(openMenu(MoreActionsView::confirm(c.action, u"Sure?"_s, u"Go"_s))));
        card.world.advance(0.2);
        ConfirmButton* confirm = card.moreLayer->menu()->confirmButton();
        ASSERT_NE(confirm, nullptr);
        // Moving the pointer to the content's corner first makes sure each new confirm button is
        // checked un-hovered, at 0.85 of its action's colour.
        card.hover(card.content, QPoint(1, 1));
        EXPECT_EQ(confirm->fill(), withOpacity(c.colour, 0.85));
        card.hover(confirm, confirm->rect().center());
        // Hovered, the button fills with its action's full colour; done and the two destructive
        // actions use different colours.
        EXPECT_EQ(confirm->fill(), c.colour);
        EXPECT_EQ(confirm->accessibleName(), u"Go"_s);
    }
}

TEST(MoreActionsLayer, ChoicesGoToTheModel) {
    TestCard card;
    card.setRows({threadRow(u"1"_s)});
    card.show();
    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions())));
    card.world.advance(0.2);
    MenuItemButton* entry = card.moreLayer->menu()->entries().value(0);
    ASSERT_NE(entry, nullptr);
    card.click(entry, entry->rect().center());
    // Choosing the entry performs only its command, with no dismissMenus in between; the log's
    // index is that of the count-all-unsubscribe command checked below.
    EXPECT_EQ(card.log.calls, QStringList{u"perform 1"_s});
    EXPECT_EQ(card.log.performed.value(0),
              NotchCommand::countAllThreads(AllThreadsAction::unsubscribe));

    // The run counts, then asks: the confirmation performs the menu's own confirm command.
    card.moreLayer->setCard(
        notificationsCard(openMenu(MoreActionsView::counting(u"Counting threads… 12"_s))));
    card.moreLayer->setCard(notificationsCard(openMenu(asking())));
    card.world.advance(0.2);
    ConfirmButton* confirm = card.moreLayer->menu()->confirmButton();
    ASSERT_NE(confirm, nullptr);
    card.log.calls.clear();
    card.click(confirm, confirm->rect().center());
    EXPECT_EQ(card.log.calls, QStringList{u"perform 3"_s});
    EXPECT_EQ(card.log.performed.last(), NotchCommand::confirmAllThreads());

    // A press anywhere else on the card, a row included, only closes the menus.
    card.log.calls.clear();
    // A point 20 in from row 0's left at its middle, asserted to lie outside the menu, so the
    // press reaches the click-outside layer rather than an entry.
    const QRectF rowRect = card.canvas->rowRect(0);
    const QPoint onRow(int(rowRect.left()) + 20, int(rowRect.center().y()));
    ASSERT_FALSE(
        inContent(card, card.moreLayer->menu()).contains(card.canvas->mapTo(card.content, onRow)));
    card.click(card.canvas, onRow);
    EXPECT_EQ(card.log.calls, QStringList{u"dismissMenus"_s});
}

TEST(MoreActionsLayer, DoneAllTakesNoClickWhileItAsks) {
    TestCard card;
    card.setRows({threadRow(u"1"_s)});
    card.show();
    int doneAllClicks = 0;
    QObject::connect(card.doneAllButton, &QAbstractButton::clicked, [&] { ++doneAllClicks; });
    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions()), true));
    card.world.advance(0.2);
    // While the card is asking, the guard covers Done all exactly and is hidden from
    // accessibility.
    ASSERT_FALSE(card.moreLayer->doneAllGuard()->isHidden());
    EXPECT_EQ(inContent(card, card.moreLayer->doneAllGuard()), inContent(card, card.doneAllButton));
    EXPECT_TRUE(
        QAccessible::queryAccessibleInterface(card.moreLayer->doneAllGuard())->state().invisible);

    card.click(card.doneAllButton, card.doneAllButton->rect().center());
    // The guard swallows the press: nothing is logged and the button emits no click.
    EXPECT_TRUE(card.log.calls.isEmpty()) << "neither the button nor the click-outside layer";
    EXPECT_EQ(doneAllClicks, 0);

    // Not asking: the click-outside layer takes the press.
    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions()), false));
    // The guard hides as soon as the card stops asking, with no clock advance needed.
    EXPECT_TRUE(card.moreLayer->doneAllGuard()->isHidden());
    card.click(card.doneAllButton, card.doneAllButton->rect().center());
    EXPECT_EQ(card.log.calls, QStringList{u"dismissMenus"_s});
    EXPECT_EQ(doneAllClicks, 0);
}

TEST(MoreActionsMenu, SpeaksWithoutEllipsesAndMovesFocusWithTheView) {
    TestCard card;
    card.show();
    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions())));
    MoreActionsMenu* menu = card.moreLayer->menu();
    EXPECT_EQ(menu->focused(), MoreActionsView::Focus::menu) << "focus moves in as it opens";
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), u"More actions"_s);
    EXPECT_TRUE(element->state().modal);

    card.moreLayer->setCard(
        notificationsCard(openMenu(MoreActionsView::counting(u"Counting threads… 40"_s))));
    // The spoken name drops the ellipsis: "Counting threads… 40" is read as "Counting threads 40".
    EXPECT_EQ(element->text(QAccessible::Name), u"Counting threads 40"_s);
    EXPECT_EQ(menu->focused(), MoreActionsView::Focus::menu);
    ASSERT_NE(menu->spinner(), nullptr);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(menu->spinner())->state().invisible);
    EXPECT_TRUE(menu->spinner()->isSpinning());
    const int phase = menu->spinner()->phase();
    menu->spinner()->step();
    // The phase wraps around the spinner's spoke count, e.g. on the last spoke a step goes back to
    // 0.
    EXPECT_EQ(menu->spinner()->phase(), (phase + 1) % Spinner::spokes);
    // The count moves on in place.
    card.moreLayer->setCard(
        notificationsCard(openMenu(MoreActionsView::counting(u"Counting threads… 41"_s))));
    // The same menu and label object shows the new count, so the menu pointer stays valid across
    // counting views.
    EXPECT_EQ(menu->countingText()->text(), u"Counting threads… 41"_s);

    card.moreLayer->setCard(notificationsCard(openMenu(asking())));
    // Focus moves to the question when it appears and back to the menu when actions return.
    EXPECT_EQ(menu->focused(), MoreActionsView::Focus::question);
    ASSERT_NE(menu->question(), nullptr);
    QAccessibleInterface* question = QAccessible::queryAccessibleInterface(menu->question());
    EXPECT_EQ(question->role(), QAccessible::Heading);
    EXPECT_EQ(question->text(QAccessible::Name), u"Unsubscribe from all 40 threads?"_s);
    EXPECT_EQ(element->text(QAccessible::Name), u"Unsubscribe from all 40 threads?"_s);

    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions())));
    EXPECT_EQ(menu->focused(), MoreActionsView::Focus::menu);

    // The escape action closes the menus.
    card.log.calls.clear();
    element->actionInterface()->doAction(menuEscapeAction());
    EXPECT_EQ(card.log.calls, QStringList{u"dismissMenus"_s});
}

TEST(MoreActionsLayer, FadesInAndOutOverASixthOfASecond) {
    TestCard card;
    card.show();
    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions())));
    MoreActionsMenu* menu = card.moreLayer->menu();
    // Opening starts fully transparent; 0.08 s is about half the fade, and 0.17 s in all passes
    // its end.
    EXPECT_EQ(menu->opacity(), 0);
    card.world.advance(0.08);
    EXPECT_GT(menu->opacity(), 0.2);
    EXPECT_LT(menu->opacity(), 0.8);
    card.world.advance(0.09);
    EXPECT_EQ(menu->opacity(), 1);

    // Closing: the layers under the menu go at once; the menu fades where it was, letting
    // clicks through, then goes.
    card.moreLayer->setCard(notificationsCard(std::nullopt));
    // On closing, the click-outside layer goes at once and the layer lets mouse events through,
    // while the menu keeps fading where it was.
    EXPECT_TRUE(card.moreLayer->clickOutside()->isHidden());
    EXPECT_TRUE(card.moreLayer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(menu->isHidden());
    card.world.advance(0.08);
    EXPECT_GT(menu->opacity(), 0.2);
    EXPECT_LT(menu->opacity(), 0.8);
    card.world.advance(0.09);
    EXPECT_TRUE(menu->isHidden());
    EXPECT_TRUE(card.moreLayer->isHidden());

    // A new group fades in within the open menu.
    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions())));
    card.world.advance(0.2);
    card.moreLayer->setCard(notificationsCard(openMenu(asking())));
    // Changing the view of an already open menu leaves the menu's own opacity at 1; only the group
    // inside it changes.
    EXPECT_EQ(menu->opacity(), 1);
    EXPECT_TRUE(card.moreLayer->menu()->confirmButton() != nullptr);
}

TEST(MoreActionsLayer, WithoutItsAnchorOnlyTheClickOutsideLayerShows) {
    TestCard card;
    card.show();
    // With the More actions anchor withdrawn the menu has nowhere to hang, yet the click-outside
    // layer and, since the card asks, the Done all guard still show.
    card.headingAnchors.withdraw(MoreActionsAnchors::Kind::moreActions, card.moreButton);
    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions()), true));
    EXPECT_FALSE(card.moreLayer->isHidden());
    EXPECT_FALSE(card.moreLayer->clickOutside()->isHidden());
    EXPECT_TRUE(card.moreLayer->menu()->isHidden());
    EXPECT_FALSE(card.moreLayer->doneAllGuard()->isHidden());

    // The first published anchor wins; a later one only fills an empty place.
    QWidget other(card.heading);
    other.setGeometry(0, 0, 10, 10);
    other.show();
    card.headingAnchors.publish(MoreActionsAnchors::Kind::moreActions, &other);
    card.headingAnchors.publish(MoreActionsAnchors::Kind::moreActions, card.moreButton);
    // The later publish of moreButton is ignored because the place is already filled by the first
    // one.
    EXPECT_EQ(card.headingAnchors.anchor(MoreActionsAnchors::Kind::moreActions), &other);
    // Once an anchor is in place again, the menu shows.
    EXPECT_FALSE(card.moreLayer->menu()->isHidden());
}

// How red the reddest pixel of a rectangle is (red above green): the danger entry's text.
int redness(const QImage& image, const QRect& rect) {
    // Renders hold two pixels per unit, so the rectangle is doubled. Each pixel scores red minus
    // green, e.g. (200, 80, 80) scores 120, and the highest score is returned.
    int most = 0;
    const QRect pixels(rect.topLeft() * 2, rect.size() * 2);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            most = std::max(most, c.red() - c.green());
        }
    }
    return most;
}

TEST(MoreActionsMenu, ANewGroupCrossFadesWithTheOldAndTheSizeEases) {
    TestCard card;
    card.setRows({threadRow(u"1"_s), threadRow(u"2"_s)});
    card.show();
    // The red "Unsubscribe all…" entry, then the question with its green button.
    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions())));
    card.world.advance(0.2);
    MoreActionsMenu* menu = card.moreLayer->menu();
    FadingGroup* before = menu->group();
    ASSERT_NE(before, nullptr);
    const QRect small = inContent(card, menu);
    // The rectangle is taken in the area's coordinates because the whole area is what gets
    // rendered.
    const QRect area(menu->mapTo(card.area.get(), QPoint(0, 0)), menu->size());
    const int fullRed = redness(renderOnNotch(*card.area), area);
    ASSERT_GT(fullRed, 60);

    card.moreLayer->setCard(notificationsCard(openMenu(MoreActionsView::confirm(
        ConfirmedAction::done(), u"Mark all 40 threads done?"_s, u"Mark 40 threads done"_s))));
    FadingGroup* after = menu->group();
    ASSERT_NE(after, before);
    const QSize target = menu->sizeHint();
    ASSERT_GT(target.height(), small.height());
    // The new group starts at the old size and eases towards the new size hint.
    EXPECT_EQ(menu->size(), small.size()) << "the size starts from the old one";

    // Halfway: both groups drawn, the old fading out as the new fades in, the size between.
    card.world.advance(0.08);
    EXPECT_EQ(menu->leavingGroups(), QList<FadingGroup*>{before});
    EXPECT_TRUE(before->isVisible());
    EXPECT_GT(before->fade(), 0.2);
    EXPECT_LT(before->fade(), 0.8);
    // Halfway through, the two groups' fades add up to 1: the old one fades out exactly as the new
    // one fades in.
    EXPECT_NEAR(before->fade() + after->fade(), 1, 1e-9);
    MenuItemButton* leaving = before->findChild<MenuItemButton*>();
    ASSERT_NE(leaving, nullptr);
    EXPECT_DOUBLE_EQ(menuOpacity(leaving), before->fade());
    const QImage half = renderOnNotch(*card.area);
    saveSnapshot(half, u"more-actions-crossfade"_s);
    const int halfRed = redness(half, area);
    // The red from the old entry lies between a fifth and four fifths of its full value, showing
    // it is drawn at partial opacity.
    EXPECT_GT(halfRed, fullRed / 5) << "the old entry is still drawn";
    EXPECT_LT(halfRed, fullRed * 4 / 5) << "at partial opacity";
    EXPECT_GT(menu->height(), small.height());
    EXPECT_LT(menu->height(), target.height());
    EXPECT_EQ(inContent(card, menu).right(), inContent(card, card.moreButton).right())
        << "still hanging from the button's right edge";
    EXPECT_EQ(inContent(card, menu).top(), small.top());

    // The old group takes no click on its way out: the new group's button or nothing does.
    card.log.calls.clear();
    // A raw click instead of card.click, whose half-second hover would end the cross-fade before
    // the press arrives.
    QTest::mouseClick(card.area->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      leaving->mapTo(card.area.get(), leaving->rect().center()));
    // The old entry's command must not be performed by a press on where it is still drawn.
    EXPECT_FALSE(card.log.calls.contains(u"perform 1"_s));

    card.world.advance(0.09);
    EXPECT_TRUE(menu->leavingGroups().isEmpty());
    EXPECT_TRUE(before->isHidden());
    EXPECT_EQ(after->fade(), 1);
    EXPECT_EQ(menu->size(), target);
    settle();
    // After the fade and settle, almost no red remains where the old entry was.
    EXPECT_LT(redness(renderOnNotch(*card.area), area), 30) << "the old group is gone";
}

TEST(MoreActionsMenu, UnderReducedMotionAGroupChangesAtOnce) {
    TestCard card;
    card.show();
    card.world.accessibility.setReduceMotion(true);
    card.moreLayer->setCard(notificationsCard(openMenu(notificationsActions())));
    card.world.advance(0.2);
    MoreActionsMenu* menu = card.moreLayer->menu();
    // QPointer because the old group may be deleted as soon as it is replaced, which the check
    // below allows.
    QPointer<FadingGroup> before = menu->group();
    card.moreLayer->setCard(notificationsCard(openMenu(asking())));
    // With reduced motion there is no leaving group and no easing: the new group is fully shown
    // and the menu is already at its size hint.
    EXPECT_TRUE(menu->leavingGroups().isEmpty());
    EXPECT_TRUE(!before || before->isHidden());
    EXPECT_EQ(menu->group()->fade(), 1);
    EXPECT_EQ(menu->size(), menu->sizeHint());
}

} // namespace moreactionstest
