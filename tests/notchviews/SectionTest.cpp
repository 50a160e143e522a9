/*
 * Tests for PellanSection and UnreadsOnlySwitch. PellanSection draws a card's heading row, status
 * and warning lines, finished list, row list and bottom controls. Helpers build a full
 * notifications card and a full linear inbox card. Shown owns a CardWorld and a section shown at a
 * given width; set feeds a new card through setCard and lays it out again. The tests cover heading
 * order and placement, the commands clicks send (read through takeCalls and log.performed), spoken
 * text, which bottom control shows in each state, and when the row list is rebuilt. They also
 * cover the switch's hit areas, accessible actions, easing and sizing.
 */
#include "app/notch/NotchColours.h"
#include "app/notchviews/EmptyListMessage.h"
#include "app/notchviews/FinishedChip.h"
#include "app/notchviews/Hint.h"
#include "app/notchviews/LoadMoreButton.h"
#include "app/notchviews/PellanSection.h"
#include "app/notchviews/RecentlyFinishedList.h"
#include "app/notchviews/RowList.h"
#include "app/notchviews/RunStatusLine.h"
#include "app/notchviews/UnreadsOnlySwitch.h"
#include "tests/notchviews/CardFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Printers.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace sectiontest {

// Only pellan is set; every other field keeps its default, which the tests treat as not loaded.
PellanView notLoaded(const Pellan& pellan) {
    PellanView view;
    view.pellan = pellan;
    return view;
}

// The label is "Unread" when on and "All" when off; these are the segment names SwitchPress
// clicks.
UnreadsOnlyToggle toggle(bool on, UnreadsOnlyToggle::Look look) {
    return UnreadsOnlyToggle{on, on ? u"Unread"_s : u"All"_s, look};
}

// One finished row with the given unseen count and its label.
RecentlyFinishedView finishedView(int unseen) {
    RecentlyFinishedView finished;
    finished.unseen = unseen;
    finished.rows = {finishedRow()};
    finished.label = u"1 recently merged or closed"_s;
    return finished;
}

// The notifications card with every part of its heading: count, chip, warning, switch, Done
// all, Mark all as read and More actions.
PellanCard fullNotificationsCard(bool doneAllAsking = false, bool menuOpen = false) {
    // With menuOpen the heading menu comes from openMenu; otherwise it is built directly with
    // false and a confirmAllThreads command. doneAllAsking is passed straight through.
    PellanCard card = notificationsCard(
        menuOpen ? std::optional(openMenu(MoreActionsView::counting(u"Counting threads… 40"_s)))
                 : std::optional(HeadingMenu{MoreActionsView::counting(u"x"_s), false,
                                             NotchCommand::confirmAllThreads()}),
        doneAllAsking);
    card.view = loadedView(Pellan::notifications(), threadRows(3));
    card.view.recentlyFinished = finishedView(2);
    card.heading.count = u"3"_s;
    card.heading.warning = u"Notifications could not be fetched: offline"_s;
    card.heading.unreadsOnly = toggle(false, UnreadsOnlyToggle::Look::switchControl);
    return card;
}

PellanCard fullLinearCard() {
    PellanCard card = linearInboxCard(
        HeadingMenu{MoreActionsView::counting(u"x"_s), false, NotchCommand::confirmAllThreads()});
    card.view = loadedView(Pellan::linearInbox(), itemRows(2));
    card.heading.warning = u"Linear could not be reached"_s;
    card.heading.unreadsOnly = toggle(true, UnreadsOnlyToggle::Look::icon);
    return card;
}

struct Shown {
    // world is declared before section, so it is built first; the section takes world.services().
    explicit Shown(const PellanCard& card, int width = 420)
        : section(world.services(), card, nullptr, nullptr) {
        showAt(section, width);
    }
    void set(const PellanCard& card) {
        // Relayout after setCard so geometry checks see the new card's layout.
        section.setCard(card);
        relayout(section);
    }
    CardWorld world;
    PellanSection section;
};

QList<int> lefts(const QList<QWidget*>& widgets) {
    QList<int> out;
    for (QWidget* widget : widgets)
        out.append(widget->geometry().left());
    return out;
}

TEST(PellanSection, LaysOutTheLinearInboxHeadingWithItsButtonsAtBothEnds) {
    Shown shown(fullLinearCard());
    PellanSection& section = shown.section;
    ASSERT_NE(section.moreActionsButton(), nullptr);
    ASSERT_NE(section.unreadsButton(), nullptr);
    EXPECT_EQ(section.headingOrder(),
              (QList<QWidget*>{section.titleGroup(), section.warningMark(),
                               section.moreActionsButton(), section.unreadsButton()}));
    const QList<int> x = lefts(section.headingOrder());
    // The heading widgets run left to right in headingOrder's order.
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    // More actions follows the warning; the unreads-only button stands at the far end.
    EXPECT_EQ(section.moreActionsButton()->x(), section.warningMark()->geometry().right() + 1 + 6);
    // The unreads button's right edge sits at the section width minus reach.
    EXPECT_EQ(section.unreadsButton()->mapTo(&section, QPoint()).x() +
                  section.unreadsButton()->width(),
              section.width() - section.reach());
    // Its name reads "Show all" while its label reads "Show unreads only", and it reports "on".
    EXPECT_EQ(section.unreadsButton()->name(), u"Show all"_s);
    EXPECT_EQ(section.unreadsButton()->label(), u"Show unreads only"_s);
    EXPECT_TRUE(section.unreadsButton()->isOn());
    EXPECT_EQ(section.unreadsButton()->accessibleValue(), u"on"_s);
    EXPECT_EQ(section.unreadsSwitch(), nullptr);
}

TEST(PellanSection, LaysOutTheNotificationsHeadingWithTheSwitchAndItsActionsLast) {
    Shown shown(fullNotificationsCard());
    PellanSection& section = shown.section;
    ASSERT_NE(section.unreadsSwitch(), nullptr);
    EXPECT_EQ(section.headingOrder(),
              (QList<QWidget*>{section.titleGroup(), section.finishedChip(), section.warningMark(),
                               section.unreadsSwitch(), section.doneAllButton(),
                               section.markAllReadButton(), section.moreActionsButton()}));
    EXPECT_EQ(section.unreadsButton(), nullptr);
    // At 420 wide the switch has room for its full form.
    EXPECT_TRUE(section.unreadsSwitch()->isFull());
    QWidget* more = section.moreActionsButton();
    EXPECT_EQ(more->mapTo(&section, QPoint()).x() + more->width(),
              section.width() - section.reach());
    // Done all is mapped into the switch's parent so both x values share one coordinate system.
    EXPECT_LT(
        section.unreadsSwitch()->geometry().right(),
        section.doneAllButton()->mapTo(section.unreadsSwitch()->parentWidget(), QPoint()).x());
    EXPECT_EQ(section.doneAllButton()->label(), u"Mark every thread as Done"_s);
    EXPECT_EQ(section.markAllReadButton()->name(), u"Mark all as read"_s);
    EXPECT_EQ(section.markAllReadButton()->label(), u"Mark every thread as read"_s);
}

TEST(PellanSection, HeadingButtonsSendTheirCommands) {
    Shown shown(fullNotificationsCard());
    PellanSection& section = shown.section;
    shown.world.takeCalls();
    clickAt(*section.moreActionsButton(), section.moreActionsButton()->rect().center());
    clickAt(*section.doneAllButton(), section.doneAllButton()->rect().center());
    clickAt(*section.markAllReadButton(), section.markAllReadButton()->rect().center());
    // Clicks are logged in order. Done all performs countAllThreads(done), while Mark all as read
    // performs markAllThreadsRead directly.
    EXPECT_EQ(shown.world.takeCalls(),
              (QStringList{u"toggleMoreActions notifications"_s, u"perform 1"_s, u"perform 2"_s}));
    EXPECT_EQ(shown.world.log.performed,
              (QList<NotchCommand>{NotchCommand::countAllThreads(AllThreadsAction::done),
                                   NotchCommand::markAllThreadsRead()}));

    // A second Shown with its own world checks the linear card's unreads button.
    Shown linear(fullLinearCard());
    linear.world.takeCalls();
    clickAt(*linear.section.unreadsButton(), linear.section.unreadsButton()->rect().center());
    EXPECT_EQ(linear.world.takeCalls(), QStringList{u"toggleUnreadsOnly linear-inbox"_s});
}

// With the menu open and Done all not asking, More actions reads on and expanded. Once Done all
// asks, the two swap: More actions reads collapsed and Done all expanded.
TEST(PellanSection, WhileDoneAllAsksTheMenuButtonReadsClosed) {
    Shown open(fullNotificationsCard(false, true));
    EXPECT_TRUE(open.section.moreActionsButton()->isOn());
    EXPECT_EQ(open.section.moreActionsButton()->accessibleValue(), u"expanded"_s);
    EXPECT_EQ(open.section.doneAllButton()->accessibleValue(), u"collapsed"_s);

    open.set(fullNotificationsCard(true, true));
    EXPECT_FALSE(open.section.moreActionsButton()->isOn());
    EXPECT_EQ(open.section.moreActionsButton()->accessibleValue(), u"collapsed"_s);
    EXPECT_TRUE(open.section.doneAllButton()->isOn());
    EXPECT_EQ(open.section.doneAllButton()->accessibleValue(), u"expanded"_s);
}

// The title group is one Heading element with no children; the count joins its name only when
// present. The interface is reused after set, relying on titleGroup staying the same widget.
TEST(PellanSection, SpeaksTheTitleWithItsCountAndShowsThePillOnlyWithACount) {
    PellanCard card = fullNotificationsCard();
    Shown shown(card);
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(shown.section.titleGroup());
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), u"Notifications, 3 items"_s);
    EXPECT_EQ(title->childCount(), 0);
    EXPECT_NE(shown.section.titleGroup()->pill(), nullptr);

    card.view = notLoaded(Pellan::notifications());
    card.heading.count.reset();
    shown.set(card);
    EXPECT_EQ(title->text(QAccessible::Name), u"Notifications"_s);
    EXPECT_EQ(shown.section.titleGroup()->pill(), nullptr);
}

// The warning mark is hidden from accessibility, and the line below repeats its text in the
// caption font size.
TEST(PellanSection, ShowsAWarningAsASilentTriangleAndAYellowLine) {
    Shown shown(fullNotificationsCard());
    WarningMark* mark = shown.section.warningMark();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->toolTip(), u"Notifications could not be fetched: offline"_s);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(mark)->state().invisible);
    QLabel* line = shown.section.warningLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), mark->toolTip());
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(0xff, 0xd6, 0x0a));
    EXPECT_EQ(line->font().pixelSize(),
              shown.world.world.environment.font(TypeScale::Role::caption).pixelSize());
}

// The chip alone shows no list; finishedOpen adds the list above the rows. Dropping
// recentlyFinished removes both chip and list.
TEST(PellanSection, ShowsTheFinishedListOnlyWhileItsChipIsOpen) {
    PellanCard card = fullNotificationsCard();
    Shown shown(card);
    ASSERT_NE(shown.section.finishedChip(), nullptr);
    EXPECT_EQ(shown.section.finishedList(), nullptr);
    card.heading.finishedOpen = true;
    shown.set(card);
    ASSERT_NE(shown.section.finishedList(), nullptr);
    EXPECT_LT(shown.section.finishedList()->y(), shown.section.rows()->y());
    card.view.recentlyFinished.reset();
    shown.set(card);
    EXPECT_EQ(shown.section.finishedChip(), nullptr);
    EXPECT_EQ(shown.section.finishedList(), nullptr);
}

// The status line sits between the title and the warning line; closing it performs the status's
// cancelAllThreads command.
TEST(PellanSection, ShowsTheRunStatusUnderTheHeadingAndClosesItThroughItsCommand) {
    PellanCard card = fullNotificationsCard();
    card.heading.status =
        HeadingStatus{u"Done for 40 threads"_s, true, NotchCommand::cancelAllThreads()};
    Shown shown(card);
    RunStatusLine* line = shown.section.statusLine();
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->y(), shown.section.titleGroup()->y());
    EXPECT_LT(line->y(), shown.section.warningLine()->y());
    shown.world.takeCalls();
    line->close();
    EXPECT_EQ(shown.world.log.performed.last(), NotchCommand::cancelAllThreads());
}

// Inputs are whether the view is loaded, its row count, an optional cut-off ending and an
// emptyList flag. The rest are expectations, with "" meaning no such widget.
struct BottomCase {
    const char* name;
    bool loaded;
    int rows;
    std::optional<CutOffNotice::Ending> ending;
    bool emptyList;
    // What shows: in the rows' place, and under them.
    const char* emptyHint;
    bool message;
    bool pill;
    const char* note;
    bool button;
};

using pellans::test::PrintTo;

class SectionBottom : public testing::TestWithParam<BottomCase> {};

// Per the table, a load-more ending shows a button when rows are cut off or the list is empty
// without a message. With an empty message it becomes that message's pill instead. A note ending
// shows a bottom note only under rows.
TEST_P(SectionBottom, ShowsOneLoadMoreControlAtMost) {
    const BottomCase& c = GetParam();
    PellanView view = c.loaded ? loadedView(Pellan::notifications(), threadRows(c.rows))
                               : notLoaded(Pellan::notifications());
    if (c.ending)
        view.cutOffNotice = CutOffNotice{u"50+"_s, *c.ending};
    if (c.emptyList)
        view.emptyList = EmptyList{EmptyList::Mark::moreToLoad, u"No unread threads"_s,
                                   u"Older ones may be unread."_s};
    Shown shown(cardOf(view));
    PellanSection& section = shown.section;

    Hint* hint = section.emptyHint();
    // A missing hint or note is compared as an empty string, which matches "" in the table.
    EXPECT_EQ(hint ? hint->text() : QString(), QString::fromUtf8(c.emptyHint));
    EXPECT_EQ(section.emptyMessage() != nullptr, c.message);
    EXPECT_EQ(section.emptyMessage() && section.emptyMessage()->pill(), c.pill);
    Hint* note = section.bottomNote();
    EXPECT_EQ(note ? note->text() : QString(), QString::fromUtf8(c.note));
    EXPECT_EQ(section.loadMoreButton() != nullptr, c.button);
    if (section.loadMoreButton()) {
        EXPECT_GT(section.loadMoreButton()->y(), section.rows()->y());
        EXPECT_EQ(section.loadMoreButton()->accessibleDescription(),
                  u"Lists more of Notifications"_s);
    }
}

const CutOffNotice::Ending loadMore = CutOffNotice::LoadMore{};
const CutOffNotice::Ending note = CutOffNotice::Note{u"GitHub lists 1,000 at most."_s};

INSTANTIATE_TEST_SUITE_P(
    Cases, SectionBottom,
    testing::Values(
        BottomCase{"rowsCutOff", true, 2, loadMore, false, "", false, false, "", true},
        BottomCase{"rowsEndingInANote", true, 2, note, false, "", false, false,
                   "GitHub lists 1,000 at most.", false},
        BottomCase{"emptyWithMessageCutOff", true, 0, loadMore, true, "", true, true, "", false},
        BottomCase{"emptyWithMessageAndNote", true, 0, note, true, "", true, false, "", false},
        BottomCase{"notLoaded", false, 0, std::nullopt, false, "Not loaded yet.", false, false, "",
                   false},
        BottomCase{"emptyWithoutMessage", true, 0, loadMore, false, "Nothing here right now.",
                   false, false, "", true},
        BottomCase{"rowsNotCutOff", true, 2, std::nullopt, false, "", false, false, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// New rows alone keep the same RowList, with the leaving row still animating inside it, so three
// rows are shown.
TEST(PellanSection, KeepsItsRowsUntilTheUnreadOnlyFilterFlips) {
    PellanCard card = fullNotificationsCard();
    Shown shown(card);
    const QPointer<RowList> rows = shown.section.rows();
    card.view.rows = threadRows(2);
    // items is given as many entries as rows.
    card.view.items = QList<Item>(2);
    shown.set(card);
    EXPECT_EQ(shown.section.rows(), rows.data());
    // The row that left is on its way out in the same list.
    EXPECT_EQ(rows->shown().size(), 3);

    // Flipping unreadsOnly destroys the list, so the QPointer nulls, and builds a new one holding
    // just the two rows.
    card.view.unreadsOnly = true;
    shown.set(card);
    EXPECT_TRUE(rows.isNull());
    ASSERT_NE(shown.section.rows(), nullptr);
    EXPECT_EQ(shown.section.rows()->shown().size(), 2);
}

struct SwitchCase {
    const char* name;
    bool full;
    bool on;
    const char* segment;
    bool flips;
};

class SwitchPress : public testing::TestWithParam<SwitchCase> {};

// In the full switch, clicking the chosen segment does nothing and clicking the other flips. The
// compact switch has a single segment that always flips.
TEST_P(SwitchPress, FlipsOnlyFromTheSegmentNotChosenUnlessCompact) {
    const SwitchCase& c = GetParam();
    CardWorld card;
    int flips = 0;
    QWidget host;
    auto* control = new UnreadsOnlySwitch(
        card.world.environment, toggle(c.on, UnreadsOnlyToggle::Look::switchControl),
        [&flips] { ++flips; }, &host);
    // The geometry is set directly, and the control's form follows the size it is given, as the
    // isFull check confirms.
    const QSize size = c.full ? control->fullSize() : control->compactSize();
    control->setGeometry(10, 10, size.width(), size.height());
    host.resize(size + QSize(20, 20));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(control->isFull(), c.full);
    const QString name = QString::fromUtf8(c.segment);
    for (const UnreadsOnlySwitch::Segment& segment : control->segments()) {
        if (segment.name == name)
            clickAt(*control, segment.rect.center().toPoint());
    }
    EXPECT_EQ(flips, c.flips ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwitchPress,
                         testing::Values(SwitchCase{"fullChosenAll", true, false, "All", false},
                                         SwitchCase{"fullOtherUnread", true, false, "Unread", true},
                                         SwitchCase{"fullChosenUnread", true, true, "Unread",
                                                    false},
                                         SwitchCase{"fullOtherAll", true, true, "All", true},
                                         SwitchCase{"compactOff", false, false, "Unread", true},
                                         SwitchCase{"compactOn", false, true, "Unread", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The switch is spoken as one element named "Show" with a value of All or Unread and no children.
// Increase moves towards Unread and decrease towards All; an action towards the current setting
// does nothing.
TEST(UnreadsOnlySwitch, IsOneAdjustableElementThatMovesOnlyTowardsTheOtherSetting) {
    CardWorld card;
    int flips = 0;
    UnreadsOnlySwitch control(card.world.environment,
                              toggle(false, UnreadsOnlyToggle::Look::switchControl),
                              [&flips] { ++flips; });
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&control);
    EXPECT_EQ(spoken->text(QAccessible::Name), u"Show"_s);
    EXPECT_EQ(spoken->text(QAccessible::Value), u"All"_s);
    EXPECT_EQ(spoken->childCount(), 0);
    QAccessibleActionInterface* actions = spoken->actionInterface();
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(flips, 0);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(flips, 1);

    control.setToggle(toggle(true, UnreadsOnlyToggle::Look::switchControl));
    EXPECT_EQ(spoken->text(QAccessible::Value), u"Unread"_s);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(flips, 1);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(flips, 2);
}

// The first setting shows at once as 1. A later flip starts from the old value and eases to 0,
// partway at 0.06 and done by 0.12.
TEST(UnreadsOnlySwitch, ShowsTheFirstSettingAtOnceAndEasesLaterFlips) {
    PellanCard card = fullNotificationsCard();
    card.heading.unreadsOnly = toggle(true, UnreadsOnlyToggle::Look::switchControl);
    Shown shown(card);
    UnreadsOnlySwitch* control = shown.section.unreadsSwitch();
    EXPECT_EQ(control->chosenUnread(), 1);
    card.heading.unreadsOnly = toggle(false, UnreadsOnlyToggle::Look::switchControl);
    shown.set(card);
    EXPECT_EQ(control->chosenUnread(), 1);
    shown.world.world.advance(0.06);
    EXPECT_GT(control->chosenUnread(), 0);
    EXPECT_LT(control->chosenUnread(), 1);
    shown.world.world.advance(0.06);
    EXPECT_EQ(control->chosenUnread(), 0);
}

// At 300 wide the heading is too narrow, so the compact switch shows its single Unread segment.
TEST(UnreadsOnlySwitch, HeadingTooNarrowForTheFullSwitchShowsTheCompactOne) {
    Shown wide(fullNotificationsCard(), 420);
    EXPECT_TRUE(wide.section.unreadsSwitch()->isFull());
    Shown narrow(fullNotificationsCard(), 300);
    EXPECT_FALSE(narrow.section.unreadsSwitch()->isFull());
    ASSERT_EQ(narrow.section.unreadsSwitch()->segments().size(), 1);
    EXPECT_EQ(narrow.section.unreadsSwitch()->segments().first().name, u"Unread"_s);
}

// The compact height is 22 at small text and 33 at extra large, and the full switch matches it.
TEST(UnreadsOnlySwitch, SizesItsSegmentsByTheTextSize) {
    for (const auto& [size, compact] :
         {std::pair{TextSize::small, 22}, std::pair{TextSize::extraLarge, 33}}) {
        CardWorld card(size);
        UnreadsOnlySwitch control(card.world.environment,
                                  toggle(false, UnreadsOnlyToggle::Look::switchControl), [] {});
        EXPECT_EQ(control.compactSize().height(), compact);
        // Each segment of the full switch is 4 less, in a padding of 2.
        EXPECT_EQ(control.fullSize().height(), compact);
    }
}

} // namespace sectiontest
