/*
 * Checks how NotchView::make turns an app state and the notch's memory into cells, a warning, a
 * dropped-pellans note, the menu-open flag and commands. Sign-in cells come first, then a message
 * cell or the switched-on pellan cards grouped GitHub before Linear; without a GitHub token only a
 * connect cell shows. The warning is dropped when sign-in cells already cover it. Commands ask to
 * view recently finished items for open lists that hold unseen ones, and the menu opens only for
 * an explicit open or a run that asks.
 */
#include "core/presentation/NotchView.h"

#include "core/presentation/AppState.h"

#include "tests/presentation/AppStateFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::AppStateInputs;
using test::storedState;

namespace notchviewtest {

const QTimeZone utc = QTimeZone::utc();

// Collects cell ids in display order so order checks compare one list.
QStringList cellIds(const NotchView& view) {
    QStringList ids;
    for (const NotchCell& cell : view.cells)
        ids.append(cell.id());
    return ids;
}

TEST(NotchView, NoAccountShowsOnlyTheConnectCell) {
    AppStateInputs inputs;
    inputs.hasGitHubToken = false;
    inputs.droppedPellans = QList<QString>{u"Mine"_s};
    NotchMemory memory;
    memory.moreActionsOpen = u"nothing"_s;
    // Even with a dropped pellan and an open menu in the inputs, the expected view holds only the
    // connect cell, with both optional parts empty and no commands.
    const NotchView view = NotchView::make(inputs.build(), memory, utc);
    EXPECT_EQ(view,
              (NotchView{{NotchCell::connectAccount()}, std::nullopt, std::nullopt, true, {}}));
    const NotchCell& cell = view.cells.first();
    EXPECT_EQ(cell.id(), u"connect-account"_s);
    EXPECT_EQ(cell.name(), u"Connect an account"_s);
    EXPECT_EQ(cell.accessibilityLabel(), u"Connect an account"_s);
    EXPECT_EQ(cell.accountMark(), std::nullopt);
}

TEST(NotchView, SignInCellsComeFirstAndTakeTheWarningsPlace) {
    AppStateInputs inputs;
    inputs.linearConnection = LinearConnection::apiKey;
    // needsSignIn on the issues pellan makes GitHub need sign-in, which puts sign-in-github before
    // every card.
    inputs.states.insert(Pellan::issues().id, storedState({}, SourceFailure::needsSignIn));
    NotchView view = NotchView::make(inputs.build(), {}, utc);
    EXPECT_EQ(cellIds(view), (QStringList{u"sign-in-github"_s, u"notifications"_s,
                                          u"pull-requests"_s, u"issues"_s, u"linear-inbox"_s}));
    EXPECT_EQ(view.cells.first().name(), u"Sign in to GitHub"_s);
    // The warning names GitHub, which the sign-in cell already covers.
    EXPECT_EQ(view.warning, std::nullopt);

    // Linear offline, GitHub needing sign-in: the warning for both stays.
    inputs.states.insert(Pellan::linearInbox().id, storedState({}, SourceFailure::offline));
    view = NotchView::make(inputs.build(), {}, utc);
    ASSERT_TRUE(view.warning);
    // With Linear also offline the warning spans both sources, so its source is nullopt and it is
    // kept.
    EXPECT_EQ(view.warning->source, std::nullopt);

    // Only Linear failing: its warning stays beside GitHub's sign-in.
    inputs.states.insert(Pellan::issues().id, storedState({}));
    view = NotchView::make(inputs.build(), {}, utc);
    ASSERT_TRUE(view.warning);
    EXPECT_EQ(view.warning->source, SourceName::linear);
    // No sign-in cell remains, so the first card leads the list.
    EXPECT_EQ(cellIds(view).first(), u"notifications"_s);

    inputs.states.insert(Pellan::issues().id, storedState({}, SourceFailure::needsSignIn));
    inputs.states.insert(Pellan::linearInbox().id, storedState({}, SourceFailure::needsSignIn));
    view = NotchView::make(inputs.build(), {}, utc);
    // Both sources needing sign-in give two sign-in cells, GitHub's before Linear's.
    EXPECT_EQ(cellIds(view).mid(0, 2), (QStringList{u"sign-in-github"_s, u"sign-in-linear"_s}));
    // A warning about both sources names neither, so it stays.
    ASSERT_TRUE(view.warning);
    EXPECT_EQ(view.warning->source, std::nullopt);
}

TEST(NotchView, MessageCellBeforeCardsAndCardsGroupedBySource) {
    AppStateInputs inputs;
    inputs.linearConnection = LinearConnection::oauth;
    // Input order puts Linear first, yet cards come out GitHub first while keeping input order
    // within a source; the switched-off pullRequests gets no card.
    inputs.pellans = {Pellan::linearInbox(), Pellan::notifications(), Pellan::issues(),
                      Pellan::pullRequests()};
    inputs.pellans[3].switchedOff = true;
    inputs.droppedPellans = QList<QString>{u"Mine"_s};
    NotchView view = NotchView::make(inputs.build(), {}, utc);
    EXPECT_EQ(cellIds(view), (QStringList{u"notifications"_s, u"issues"_s, u"linear-inbox"_s}));
    // The note is passed through unchanged from the built state.
    EXPECT_EQ(view.droppedNote, inputs.build().droppedPellansNote);

    for (Pellan& pellan : inputs.pellans)
        pellan.switchedOff = true;
    inputs.states.insert(Pellan::issues().id, storedState({}, SourceFailure::needsSignIn));
    view = NotchView::make(inputs.build(), {}, utc);
    // With every pellan off, a message cell replaces the cards, still after the sign-in cell.
    EXPECT_EQ(cellIds(view), (QStringList{u"sign-in-github"_s, u"message"_s}));
    EXPECT_EQ(view.cells[1].name(), u"Every Pellan is switched off. Switch one on in Settings."_s);
}

TEST(NotchView, CardLabelsAndMarks) {
    AppStateInputs inputs;
    inputs.linearConnection = LinearConnection::apiKey;
    // The renamed card's label is its name alone, with no ", GitHub" suffix, while the default
    // GitHub names get one and the Linear inbox label has none.
    inputs.pellans[2].name = u"My GITHUB issues"_s;
    const NotchView view = NotchView::make(inputs.build(), {}, utc);
    QStringList labels;
    for (const NotchCell& cell : view.cells)
        labels.append(cell.accessibilityLabel());
    EXPECT_EQ(labels, (QStringList{u"Notifications, GitHub"_s, u"Pull requests, GitHub"_s,
                                   u"My GITHUB issues"_s, u"Linear inbox"_s}));
    EXPECT_EQ(view.cells[3].accountMark(), SourceName::linear);
    ASSERT_NE(view.cells[0].asCard(), nullptr);
    // A card's heading equals PellanHeading::make on its own view, with {} and the same time zone.
    EXPECT_EQ(view.cells[0].asCard()->heading,
              PellanHeading::make(view.cells[0].asCard()->view, {}, utc));
}

TEST(NotchView, CommandsForUnfoldedListsWithUnseenItems) {
    AppStateInputs inputs;
    // Builds a merged pull-request item numbered n, at a URL ending in n, finished a minute before
    // rowNow.
    const auto finishedOf = [](int n) {
        return FinishedItem{Url(u"https://github.com/octo/api/pull/"_s + QString::number(n)),
                            u"octo/api"_s,
                            n,
                            u"Done"_s,
                            FinishedItem::State::merged,
                            test::rowNow().addSecs(-60),
                            std::nullopt};
    };
    PellanState pulls = storedState({});
    pulls.finished = {finishedOf(1), finishedOf(2)};
    PellanState issues = storedState({});
    issues.finished = {finishedOf(3)};
    inputs.states.insert(Pellan::pullRequests().id, pulls);
    inputs.states.insert(Pellan::issues().id, issues);
    // Marking the issues items seen leaves only the two pull-request items unseen.
    inputs.seenFinished = FinishedItem::recordSeen(issues.finished, {});
    NotchMemory memory;
    // Three lists are open: pull-requests has unseen items, issues has only seen ones and
    // notifications has none, so only pull-requests yields a command.
    memory.finishedOpen = {Pellan::pullRequests().id, Pellan::issues().id,
                           Pellan::notifications().id};
    EXPECT_EQ(NotchView::make(inputs.build(), memory, utc).commands,
              (QList<NotchCommand>{NotchCommand::viewRecentlyFinished(u"pull-requests"_s)}));
    memory.finishedOpen = {Pellan::issues().id};
    // With only the seen issues list open, no command is produced.
    EXPECT_TRUE(NotchView::make(inputs.build(), memory, utc).commands.isEmpty());
}

TEST(NotchView, MenuOpenFollowsTheMemory) {
    const AppState state = AppStateInputs().build();
    using Step = AllThreadsRun::Step;
    using DeletionStep = LinearDeletionRun::Step;
    const auto menuOpen = [&](const NotchMemory& memory) {
        return NotchView::make(state, memory, utc).menuOpen;
    };
    NotchMemory memory;
    EXPECT_FALSE(menuOpen(memory));
    // A sending all-threads run, an ended deletion and a finding inbox read: none asks, so the
    // menu stays closed.
    memory.allThreadsRun = AllThreadsRun{AllThreadsAction::done, Step::sending({}), false};
    memory.linearDeletion = LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::ended()};
    memory.linearInboxRead = LinearInboxReadRun::finding();
    EXPECT_FALSE(menuOpen(memory));
    // Ended and deleting steps do not ask either.
    memory.allThreadsRun->step = Step::ended(1, 0);
    memory.linearDeletion->step = DeletionStep::deleting(2, 1);
    EXPECT_FALSE(menuOpen(memory));
    // A confirming all-threads run asks, which opens the menu.
    memory.allThreadsRun->step = Step::confirming({});
    EXPECT_TRUE(menuOpen(memory));
    memory.allThreadsRun.reset();
    // A finding deletion asks too, so the menu stays open without the all-threads run.
    memory.linearDeletion->step = DeletionStep::finding();
    EXPECT_TRUE(menuOpen(memory));
    memory.linearDeletion.reset();
    // With no runs left, any moreActionsOpen text keeps the menu open.
    memory.moreActionsOpen = u"anything"_s;
    EXPECT_TRUE(menuOpen(memory));
}

} // namespace notchviewtest
