/*
 * Renders NotchCardView for a table of cells, text sizes and banner settings, and saves each
 * picture as a snapshot file. Each case holds a plain function that builds its cell, and the test
 * calls it only after the CardWorld's model has its warning, note and last-refresh times. The card
 * is first shown 700 high and then resized to its own reported content height, so the saved image
 * holds the whole card with no vertical scroll bar. A separate test advances the world's clock in
 * two steps to catch a leaving row at two points of its animation.
 */
#include "app/notchviews/NotchCardView.h"
#include "app/notchviews/PellanSection.h"
#include "app/notchviews/RowList.h"
#include "tests/notchviews/CardFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Printers.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace cardsnapshotstest {

// The notifications card with rows under two day headings, a count, the switch and its
// actions; cut off with more to load.
NotchCell groupedNotifications() {
    // Five thread rows: the first three go under today and the remaining two, rows.mid(3), under
    // yesterday, so the groups and the flat list hold the same rows.
    QList<RowView> rows = threadRows(5);
    PellanView view = loadedView(Pellan::notifications(), rows);
    view.dateGroups = QList<DateGroup>{DateGroup{DateGroup::Heading::today, rows.mid(0, 3)},
                                       DateGroup{DateGroup::Heading::yesterday, rows.mid(3)}};
    // The count is given as text, so "50+" shows as written; LoadMore picks the load-more kind of
    // notice, where pullRequests below uses the Note kind.
    view.cutOffNotice = CutOffNotice{u"50+"_s, CutOffNotice::LoadMore{}};
    return NotchCell::pellan(cardOf(view));
}

// Pull requests with three item rows, whose cut-off carries an explanatory Note instead of a
// load-more action.
NotchCell pullRequests() {
    PellanView view = loadedView(Pellan::pullRequests(), itemRows(3));
    view.cutOffNotice =
        CutOffNotice{u"1000+"_s, CutOffNotice::Note{u"GitHub's search stops at 1,000 results."_s}};
    return NotchCell::pellan(cardOf(view));
}

// An empty notifications list showing unread threads only: allDone picks the all-caught-up texts
// and any other mark the may-still-be-unread texts, and cutOff adds the same "50+" load-more
// notice as the grouped case.
NotchCell emptyNotifications(EmptyList::Mark mark, bool cutOff) {
    PellanView view = loadedView(Pellan::notifications(), {});
    view.unreadsOnly = true;
    view.emptyList = mark == EmptyList::Mark::allDone
                         ? EmptyList{mark, u"All caught up"_s, u"No notifications need you."_s}
                         : EmptyList{mark, u"No unread threads loaded"_s,
                                     u"Older threads may still be unread."_s};
    if (cutOff)
        view.cutOffNotice = CutOffNotice{u"50+"_s, CutOffNotice::LoadMore{}};
    return NotchCell::pellan(cardOf(view));
}

// A Linear inbox with two reason rows and a rate-limited failure; the linearWarning case also
// switches on the warning and note, so its picture shows how this card treats them.
NotchCell linearInbox() {
    QList<RowView> rows;
    rows.append(RowView(reasonRow(u"r1"_s)));
    rows.append(RowView(reasonRow(u"r2"_s)));
    PellanView view = loadedView(Pellan::linearInbox(), rows);
    view.failure = SourceFailure::rateLimited;
    return NotchCell::pellan(cardOf(view));
}

// One snapshot case: name is the file suffix and, with dashes made underscores, the test name;
// warning and note switch on the model's refresh warning and dropped note.
struct SnapshotCase {
    const char* name;
    NotchCell (*cell)();
    TextSize size;
    bool warning;
    bool note;
};

using pellans::test::PrintTo;

class CardSnapshot : public testing::TestWithParam<SnapshotCase> {};

TEST_P(CardSnapshot, SavesTheCard) {
    const SnapshotCase& c = GetParam();
    // The case's text size scales both the fonts and the card width below.
    CardWorld world(c.size);
    if (c.warning) {
        RefreshWarning warning;
        warning.text = u"GitHub is offline"_s;
        warning.hint = u"Pellans could not reach GitHub."_s;
        warning.url = Url(u"https://github.com/notifications"_s);
        world.model.warning = warning;
    }
    if (c.note) {
        world.model.note =
            u"Pellans are fixed now: Notifications, Pull requests, Issues and the Linear inbox. "
            "Gone: Team reviews."_s;
    }
    // Ages come from the model's clock, not the wall clock, so the last-fetch text is the same on
    // every run.
    world.model.lastRefresh.insert(SourceName::github, world.model.clock.addSecs(-180));
    world.model.lastRefresh.insert(SourceName::linear, world.model.clock.addSecs(-30));
    // The cell is built only now, after the model is complete, so the card is laid out against its
    // final state.
    NotchCardView card(world.services(), c.cell());
    // As wide as the Notch makes its cards: 380 at 100 %.
    const int width = int(world.world.environment.scaled(380));
    // 700 is only a first height to lay out in; the real height is read from contentHeight once
    // the card has settled.
    card.resize(width, 700);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    settle();
    // contentHeight is fractional, so it is rounded up: 512.3 becomes 513 rather than 512, and no
    // part of the content is cut off.
    const int height = int(std::ceil(card.contentHeight()));
    card.resize(width, height);
    settle();
    // A visible bar would mean the resize did not fit the content and the saved picture is
    // clipped.
    EXPECT_FALSE(card.scrollArea()->verticalScrollBar()->isVisible());
    // saveSnapshot returns the path it wrote; the file name keeps the dashed case name, e.g.
    // "card-rows-standard".
    const QString path = saveSnapshot(renderOnNotch(card), u"card-"_s + QString::fromUtf8(c.name));
    EXPECT_TRUE(QFileInfo::exists(path));
}

NotchCell signInGitHub() {
    return NotchCell::signIn(SourceName::github);
}
NotchCell signInLinear() {
    return NotchCell::signIn(SourceName::linear);
}
NotchCell connectAccount() {
    return NotchCell::connectAccount();
}
NotchCell message() {
    return NotchCell::message(u"Switch on a Pellan in Settings to see it here."_s);
}
NotchCell allDone() {
    return emptyNotifications(EmptyList::Mark::allDone, false);
}
NotchCell moreToLoad() {
    return emptyNotifications(EmptyList::Mark::moreToLoad, true);
}

// Twelve cases; the three rows- cases differ only in text size, and emptyMoreToLoad is the one
// case at the large size.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardSnapshot,
    testing::Values(
        SnapshotCase{"rows-standard", groupedNotifications, TextSize::standard, false, false},
        SnapshotCase{"rows-extraLarge", groupedNotifications, TextSize::extraLarge, false, false},
        SnapshotCase{"rows-small", groupedNotifications, TextSize::small, false, false},
        SnapshotCase{"cutOffNote", pullRequests, TextSize::standard, false, false},
        SnapshotCase{"warningAndNote", groupedNotifications, TextSize::standard, true, true},
        SnapshotCase{"linearWarning", linearInbox, TextSize::standard, true, true},
        SnapshotCase{"emptyAllDone", allDone, TextSize::standard, false, false},
        SnapshotCase{"emptyMoreToLoad", moreToLoad, TextSize::large, false, false},
        SnapshotCase{"signInGitHub", signInGitHub, TextSize::standard, false, false},
        SnapshotCase{"signInLinear", signInLinear, TextSize::standard, false, false},
        SnapshotCase{"connectAccount", connectAccount, TextSize::standard, false, false},
        SnapshotCase{"message", message, TextSize::standard, false, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names may not hold '-', so "rows-standard" is registered as "rows_standard".
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A row on its way out, half collapsed, and the rows below moved up.
TEST(CardSnapshot, SavesARowLeaving) {
    CardWorld world;
    NotchCardView card(world.services(),
                       NotchCell::pellan(cardOf(loadedView(Pellan::pullRequests(), itemRows(3)))));
    card.resize(437, 500);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    settle();
    // The same Pellan with a different set of rows: the section is updated in place, so the row
    // that is gone animates out instead of the card being rebuilt.
    card.setCell(NotchCell::pellan(
        cardOf(loadedView(Pellan::pullRequests(), itemRows(1) + itemRows(1, 3)))));
    // Time moves only when the world is advanced: 0.06 catches the row fading, and a further 0.1,
    // 0.16 in all, catches it collapsing.
    world.world.advance(0.06);
    settle();
    saveSnapshot(renderOnNotch(card), u"card-rowFading"_s);
    world.world.advance(0.1);
    settle();
    saveSnapshot(renderOnNotch(card), u"card-rowCollapsing"_s);
}

} // namespace cardsnapshotstest
