/*
 * Checks how the all-threads run drives the more-actions view, and the equality rules of the view
 * and its items. AllThreadsRun::menuView returns a list holding only the unsubscribe-all entry
 * whenever the run is absent or no longer asks, a counting line while threads are counted, and a
 * confirmation question while confirming. The time zone argument formats the rate-limit pause
 * time. Focus moves to the question only when confirming.
 */
#include "core/presentation/MoreActionsView.h"
#include "core/model/AllThreadsRun.h"

#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace moreactionsviewtest {

using Step = AllThreadsRun::Step;
using ConfirmedAction = MoreActionsView::ConfirmedAction;

std::string s(const QString& text) {
    return text.toStdString();
}

// Builds count threads with ids "0", "1", … all sharing one timestamp; only the list length feeds
// the texts below.
QList<CountedThread> threads(int count) {
    QList<CountedThread> list;
    for (int i = 0; i < count; ++i)
        list.append({QString::number(i), test::date("2024-05-01T10:00:00Z"), true});
    return list;
}

TEST(MoreActionsView, UnsubscribeAllEntry) {
    // unsubscribeAllItem returns one shared instance, so two calls give the same address; unlike
    // the Linear items it is flagged danger, and it asks before counting threads for unsubscribe.
    const MoreActionsItem& item = unsubscribeAllItem();
    EXPECT_EQ(item.action, MoreAction::unsubscribeAll());
    EXPECT_EQ(s(item.text), "Unsubscribe all…");
    EXPECT_EQ(item.glyph, MoreActionsItem::Glyph::bellSlash);
    EXPECT_TRUE(item.danger);
    EXPECT_FALSE(item.divided);
    EXPECT_EQ(item.command, NotchCommand::countAllThreads(AllThreadsAction::unsubscribe));
    EXPECT_TRUE(item.asks);
    EXPECT_EQ(&unsubscribeAllItem(), &item);
}

TEST(MoreActionsView, AllThreadsMenuListsTheEntryUnlessTheRunAsks) {
    const MoreActionsView entries = MoreActionsView::actions({unsubscribeAllItem()});
    // A sending run, an ended run and an ended run with a failure all stop asking, so each yields
    // the same one-entry menu as no run.
    const std::optional<AllThreadsRun> runs[] = {
        std::nullopt,
        AllThreadsRun{AllThreadsAction::done, Step::sending({3, 1, 0, threads(2), {}, {}}), false},
        AllThreadsRun{AllThreadsAction::unsubscribe, Step::ended(3, 0), false},
        AllThreadsRun{AllThreadsAction::done, Step::ended(0, 0, SourceFailure::offline), true},
    };
    for (const auto& run : runs) {
        const MoreActionsView view = AllThreadsRun::menuView(run, QTimeZone::utc());
        EXPECT_EQ(view, entries);
        EXPECT_EQ(view.focus(), MoreActionsView::Focus::menu);
    }
}

TEST(MoreActionsView, AllThreadsMenuWhileCounting) {
    const QDateTime at1405 = test::date("2024-05-01T14:05:00Z");
    struct Row {
        qint64 counted;
        std::optional<QDateTime> pausedUntil;
        const char* line;
    };
    // A zero count is left out of the line, so 0 shows a bare "Counting threads…" while 1 shows
    // "1". A pause appends " · paused for GitHub’s rate limit until HH:MM" in the zone passed to
    // menuView, here UTC 14:05.
    const Row rows[] = {
        {0, {}, "Counting threads…"},
        {37, {}, "Counting threads… 37"},
        {1, {}, "Counting threads… 1"},
        {37, at1405, "Counting threads… 37 · paused for GitHub’s rate limit until 14:05"},
        {0, at1405, "Counting threads… · paused for GitHub’s rate limit until 14:05"},
    };
    for (const Row& row : rows) {
        const MoreActionsView view = AllThreadsRun::menuView(
            AllThreadsRun{AllThreadsAction::unsubscribe,
                          Step::counting(row.counted, row.pausedUntil), false},
            QTimeZone::utc());
        ASSERT_TRUE(view.asCounting()) << row.line;
        EXPECT_EQ(s(view.asCounting()->text), row.line);
        EXPECT_EQ(view.focus(), MoreActionsView::Focus::menu);
    }
}

TEST(MoreActionsView, AllThreadsMenuAsksForConfirmation) {
    struct Row {
        AllThreadsAction action;
        bool unreadOnly;
        int count;
        const char* question;
        const char* button;
        ConfirmedAction confirmed;
    };
    // unreadOnly inserts "unread" before "thread(s)". As in the Linear questions, "all" precedes
    // every count except 1, including 0, and the button drops it along with the question mark; the
    // confirmed action follows the run's action.
    const Row rows[] = {
        {AllThreadsAction::unsubscribe, false, 12, "Unsubscribe from all 12 threads?",
         "Unsubscribe from 12 threads", ConfirmedAction::unsubscribe()},
        {AllThreadsAction::done, true, 1, "Mark 1 unread thread Done?", "Mark 1 unread thread Done",
         ConfirmedAction::done()},
        {AllThreadsAction::done, false, 0, "Mark all 0 threads Done?", "Mark 0 threads Done",
         ConfirmedAction::done()},
        {AllThreadsAction::unsubscribe, true, 2, "Unsubscribe from all 2 unread threads?",
         "Unsubscribe from 2 unread threads", ConfirmedAction::unsubscribe()},
    };
    for (const Row& row : rows) {
        const MoreActionsView view = AllThreadsRun::menuView(
            AllThreadsRun{row.action, Step::confirming(threads(row.count)), row.unreadOnly},
            QTimeZone::utc());
        EXPECT_EQ(view, MoreActionsView::confirm(row.confirmed, QString::fromUtf8(row.question),
                                                 QString::fromUtf8(row.button)))
            << row.question;
        EXPECT_EQ(view.focus(), MoreActionsView::Focus::question);
    }
}

// Each pair differs in one field only, so equality must compare all of them: the divided flag, the
// confirmed deletion kind, the button text, the deletion kind of an action, and the view case.
TEST(MoreActionsView, EveryFieldCounts) {
    MoreActionsItem divided = unsubscribeAllItem();
    divided.divided = true;
    EXPECT_NE(MoreActionsView::actions({unsubscribeAllItem()}),
              MoreActionsView::actions({divided}));
    EXPECT_NE(MoreActionsView::confirm(ConfirmedAction::deletion(LinearDeletion::deleteAll), u"q"_s,
                                       u"c"_s),
              MoreActionsView::confirm(ConfirmedAction::deletion(LinearDeletion::deleteRead),
                                       u"q"_s, u"c"_s));
    EXPECT_NE(MoreActionsView::confirm(ConfirmedAction::done(), u"q"_s, u"c"_s),
              MoreActionsView::confirm(ConfirmedAction::done(), u"q"_s, u"d"_s));
    EXPECT_NE(MoreAction::deletion(LinearDeletion::deleteRead),
              MoreAction::deletion(LinearDeletion::deleteCompleted));
    EXPECT_NE(MoreActionsView::counting(u"x"_s), MoreActionsView::actions({}));
}

} // namespace moreactionsviewtest
