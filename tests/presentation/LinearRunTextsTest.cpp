/*
 * Checks the Linear inbox runs and the texts shown for them: the deletion choices and their raw
 * texts, how each step of a deletion run or an inbox-read run maps to asking, deleting and a
 * user-facing phase, value equality of runs, and the phrases built from them. Deletion runs feed
 * LinearDeletionRun::menuView, which yields the full four-item menu, a counting line while
 * finding, or a confirmation question. statusText yields a progress or end line only once the
 * deletion run stops asking. Inbox-read runs never ask, so their status line covers every step,
 * including finding.
 */
#include "core/presentation/LinearRunTexts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace linearruntextstest {

using DeletionStep = LinearDeletionRun::Step;

// Converts to std::string so gtest prints readable text when a phrase comparison fails.
std::string s(const QString& text) {
    return text.toStdString();
}

// Builds a found result with count notifications whose ids run "0", "1", … and all point at the
// one issue "issue"; the confirm question's number follows this count, so found(12) leads to "all
// 12".
LinearFound found(int count) {
    LinearFound found;
    for (int i = 0; i < count; ++i)
        found.notifications.append({QString::number(i), u"issue"_s});
    // issueIds holds one entry whatever the count, so only the notification count varies between
    // rows.
    found.issueIds = {u"issue"_s};
    return found;
}

// ---- Values ----

TEST(LinearDeletion, ReadsOnlyItsThreeTexts) {
    // enumCases lists the choices in declaration order: all, read, completed.
    EXPECT_EQ(enumCases<LinearDeletion>(),
              (std::array{LinearDeletion::deleteAll, LinearDeletion::deleteRead,
                          LinearDeletion::deleteCompleted}));
    EXPECT_EQ(enumFromText<LinearDeletion>(u"delete-read"), LinearDeletion::deleteRead);
    EXPECT_EQ(enumFromText<LinearDeletion>(u"delete-completed"), LinearDeletion::deleteCompleted);
    // Parsing is exact and case-sensitive: upper-case text and the empty text both give nullopt.
    EXPECT_EQ(enumFromText<LinearDeletion>(u"DELETE-ALL"), std::nullopt);
    EXPECT_EQ(enumFromText<LinearDeletion>(u""), std::nullopt);
}

TEST(LinearDeletionRun, PhasesFollowTheStep) {
    struct Row {
        DeletionStep step;
        bool asks;
        bool deletes;
        UserRunStep userStep;
    };
    // Finding and confirming both count as asking; only deleting reports deletes(); an ended run
    // does neither, with or without a failure and count.
    const Row rows[] = {
        {DeletionStep::finding(), true, false, UserRunStep::finding},
        {DeletionStep::confirming(found(2)), true, false, UserRunStep::asking},
        {DeletionStep::deleting(3, 1), false, true, UserRunStep::acting},
        {DeletionStep::ended(), false, false, UserRunStep::ended},
        {DeletionStep::ended(SourceFailure::offline, 3), false, false, UserRunStep::ended},
    };
    for (const Row& row : rows) {
        const LinearDeletionRun run{LinearDeletion::deleteRead, row.step};
        // The variant index of the step labels a failing row, since the rows differ by step case.
        EXPECT_EQ(run.asks(), row.asks) << row.step.value.index();
        EXPECT_EQ(run.deletes(), row.deletes) << row.step.value.index();
        EXPECT_EQ(run.userStep(), row.userStep) << row.step.value.index();
        // The choice given at construction comes back unchanged at every step.
        EXPECT_EQ(run.choice(), LinearDeletion::deleteRead);
    }
}

TEST(LinearInboxReadRun, NeverAsksAndAlwaysChoosesTheSame) {
    // The inbox-read run has only finding, marking and ended steps, mapped to finding, acting and
    // ended; it has no asking phase.
    EXPECT_EQ(LinearInboxReadRun::finding().userStep(), UserRunStep::finding);
    EXPECT_EQ(LinearInboxReadRun::marking(4).userStep(), UserRunStep::acting);
    EXPECT_EQ(LinearInboxReadRun::ended().userStep(), UserRunStep::ended);
    EXPECT_EQ(LinearInboxReadRun::ended(SourceFailure::other, 2).userStep(), UserRunStep::ended);
    // choice() is truthy at every step, whereas a deletion run's choice names a deletion kind.
    for (const auto& run : {LinearInboxReadRun::finding(), LinearInboxReadRun::marking(1),
                            LinearInboxReadRun::ended()})
        EXPECT_TRUE(run.choice());
}

TEST(LinearRuns, CompareByCaseAndEveryPayload) {
    EXPECT_EQ((LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::deleting(3, 1)}),
              (LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::deleting(3, 1)}));
    // deleting(3, 1) and deleting(3, 2) differ, so the progress count takes part in equality.
    EXPECT_NE((LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::deleting(3, 1)}),
              (LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::deleting(3, 2)}));
    // Same step, different choice: the choice is compared too.
    EXPECT_NE((LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::finding()}),
              (LinearDeletionRun{LinearDeletion::deleteRead, DeletionStep::finding()}));
    // An ended step with no count differs from one with count 0, so a missing count is not treated
    // as zero.
    EXPECT_NE(DeletionStep::ended(SourceFailure::other),
              DeletionStep::ended(SourceFailure::other, 0));
    // Confirming compares its found payload, here 1 against 2 notifications.
    EXPECT_NE(DeletionStep::confirming(found(1)), DeletionStep::confirming(found(2)));
    // A failure-free end differs from an offline end, and two marking counts differ.
    EXPECT_NE(LinearInboxReadRun::ended(), LinearInboxReadRun::ended(SourceFailure::offline));
    EXPECT_NE(LinearInboxReadRun::marking(1), LinearInboxReadRun::marking(2));
    EXPECT_NE(LinearInboxReadRun::finding(), LinearInboxReadRun::ended());
}

// ---- Texts ----

TEST(LinearRunTexts, NounOfEachDeletion) {
    struct Row {
        LinearDeletion deletion;
        std::optional<qint64> count;
        const char* phrase;
    };
    // Counts are singular only at 1; 0 stays plural as "0 notifications", while nullopt switches
    // to "No …". The read noun puts its qualifier before "notification(s)", the completed-issues
    // noun after it.
    const Row rows[] = {
        {LinearDeletion::deleteAll, 0, "0 notifications"},
        {LinearDeletion::deleteAll, 1, "1 notification"},
        {LinearDeletion::deleteAll, std::nullopt, "No notifications"},
        {LinearDeletion::deleteRead, 1, "1 read notification"},
        {LinearDeletion::deleteRead, 12, "12 read notifications"},
        {LinearDeletion::deleteRead, std::nullopt, "No read notifications"},
        {LinearDeletion::deleteCompleted, 1, "1 notification of completed issues"},
        {LinearDeletion::deleteCompleted, 5, "5 notifications of completed issues"},
        {LinearDeletion::deleteCompleted, std::nullopt, "No notifications of completed issues"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(s(noun(row.deletion, row.count)), row.phrase);
}

TEST(LinearRunTexts, MenuOffersEveryActionUnlessTheRunAsks) {
    struct Item {
        const char* text;
        MoreAction action;
        MoreActionsItem::Glyph glyph;
        bool divided;
        NotchCommand command;
        bool asks;
    };
    // The four rows in menu order: mark-read first, then the three deletions. Only "Delete all…"
    // sets divided, separating the deletions from mark-read; each deletion item asks and issues
    // findLinearDeletion for its own kind, while mark-read does not ask and has its own glyph.
    const Item expected[] = {
        {"Mark all as read", MoreAction::markLinearInboxRead(), MoreActionsItem::Glyph::trayCheck,
         false, NotchCommand::markLinearInboxRead(), false},
        {"Delete all…", MoreAction::deletion(LinearDeletion::deleteAll),
         MoreActionsItem::Glyph::trayX, true,
         NotchCommand::findLinearDeletion(LinearDeletion::deleteAll), true},
        {"Delete all read…", MoreAction::deletion(LinearDeletion::deleteRead),
         MoreActionsItem::Glyph::trayX, false,
         NotchCommand::findLinearDeletion(LinearDeletion::deleteRead), true},
        {"Delete all completed…", MoreAction::deletion(LinearDeletion::deleteCompleted),
         MoreActionsItem::Glyph::trayX, false,
         NotchCommand::findLinearDeletion(LinearDeletion::deleteCompleted), true},
    };
    // No run, a deleting run, and ended runs with or without a failure all stop asking, so each
    // must yield the same full menu.
    const std::optional<LinearDeletionRun> runs[] = {
        std::nullopt,
        LinearDeletionRun{LinearDeletion::deleteRead, DeletionStep::deleting(3, 1)},
        LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::ended()},
        LinearDeletionRun{LinearDeletion::deleteCompleted,
                          DeletionStep::ended(SourceFailure::offline, 2)},
    };
    for (const auto& run : runs) {
        const MoreActionsView view = LinearDeletionRun::menuView(run);
        ASSERT_TRUE(view.asActions());
        const QList<MoreActionsItem>& items = view.asActions()->items;
        ASSERT_EQ(items.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s(items[i].text), expected[i].text);
            EXPECT_EQ(items[i].action, expected[i].action) << i;
            EXPECT_EQ(items[i].glyph, expected[i].glyph) << i;
            // No item in this menu is flagged as danger.
            EXPECT_FALSE(items[i].danger) << i;
            EXPECT_EQ(items[i].divided, expected[i].divided) << i;
            EXPECT_EQ(items[i].command, expected[i].command) << i;
            EXPECT_EQ(items[i].asks, expected[i].asks) << i;
        }
        // A plain menu keeps focus on the menu list.
        EXPECT_EQ(view.focus(), MoreActionsView::Focus::menu);
    }
}

TEST(LinearRunTexts, MenuWhileTheRunFindsAndAsks) {
    // While finding, the menu becomes a counting line whose text does not depend on the deletion
    // kind, here deleteCompleted.
    const MoreActionsView finding = LinearDeletionRun::menuView(
        LinearDeletionRun{LinearDeletion::deleteCompleted, DeletionStep::finding()});
    EXPECT_EQ(finding, MoreActionsView::counting(u"Finding notifications…"_s));

    struct Row {
        LinearDeletion deletion;
        int count;
        const char* question;
        const char* button;
    };
    // The question puts "all" before the counts 12 and 2 but not before 1; the button drops both
    // "all" and the question mark.
    const Row rows[] = {
        {LinearDeletion::deleteAll, 1, "Delete 1 notification?", "Delete 1 notification"},
        {LinearDeletion::deleteRead, 12, "Delete all 12 read notifications?",
         "Delete 12 read notifications"},
        {LinearDeletion::deleteCompleted, 2, "Delete all 2 notifications of completed issues?",
         "Delete 2 notifications of completed issues"},
    };
    for (const Row& row : rows) {
        const MoreActionsView view = LinearDeletionRun::menuView(
            LinearDeletionRun{row.deletion, DeletionStep::confirming(found(row.count))});
        EXPECT_EQ(view, MoreActionsView::confirm(
                            MoreActionsView::ConfirmedAction::deletion(row.deletion),
                            QString::fromUtf8(row.question), QString::fromUtf8(row.button)))
            << row.question;
        // A confirmation moves focus to the question.
        EXPECT_EQ(view.focus(), MoreActionsView::Focus::question);
    }
}

// One expected status: text is nullptr when no line should show, and ended tells whether the line
// reports a finished run.
struct StatusRow {
    const char* text; // nullptr: no status line
    bool ended;
};

void expectStatus(const std::optional<RunStatusText>& status, const StatusRow& row) {
    if (!row.text) {
        // The streamed message is evaluated only when the check fails, which is exactly when
        // status holds a value, so the dereference there always has text to read.
        EXPECT_EQ(status, std::nullopt) << s(status->text);
        return;
    }
    // ASSERT returns from this helper on failure, so the lines below never read an empty status.
    ASSERT_TRUE(status) << row.text;
    EXPECT_EQ(s(status->text), row.text);
    EXPECT_EQ(status->ended, row.ended) << row.text;
}

TEST(LinearRunTexts, DeletionStatusLine) {
    // No run, finding and confirming give no status line, as those steps show in the menu.
    // deleting(total, done) reads "Deleted done of total …", with the noun's number following
    // total: deleting(1, 0) gives "0 of 1 notification". A failure-free end says "No … to delete"
    // even with a count of 5. A failure with a count names what could not be deleted; without a
    // count it reads "Couldn’t read the Linear inbox".
    const std::pair<std::optional<LinearDeletionRun>, StatusRow> rows[] = {
        {std::nullopt, {nullptr, false}},
        {LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::finding()}, {nullptr, false}},
        {LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::confirming(found(3))},
         {nullptr, false}},
        {LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::deleting(1, 0)},
         {"Deleted 0 of 1 notification…", false}},
        {LinearDeletionRun{LinearDeletion::deleteRead, DeletionStep::deleting(40, 12)},
         {"Deleted 12 of 40 read notifications…", false}},
        {LinearDeletionRun{LinearDeletion::deleteCompleted, DeletionStep::ended(std::nullopt, 5)},
         {"No notifications of completed issues to delete", true}},
        {LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::ended()},
         {"No notifications to delete", true}},
        {LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::ended(SourceFailure::offline)},
         {"Couldn’t read the Linear inbox: offline", true}},
        {LinearDeletionRun{LinearDeletion::deleteRead,
                           DeletionStep::ended(SourceFailure::rateLimited, 20)},
         {"Couldn’t delete 20 read notifications: Linear’s rate limit, try again later", true}},
        {LinearDeletionRun{LinearDeletion::deleteCompleted,
                           DeletionStep::ended(SourceFailure::needsSignIn, 1)},
         {"Couldn’t delete 1 notification of completed issues: sign in to Linear again", true}},
        {LinearDeletionRun{LinearDeletion::deleteAll, DeletionStep::ended(SourceFailure::other, 0)},
         {"Couldn’t delete 0 notifications: Linear didn’t answer", true}},
    };
    for (const auto& [run, row] : rows)
        expectStatus(LinearDeletionRun::statusText(run), row);
}

TEST(LinearRunTexts, InboxReadStatusLine) {
    // Unlike deletion, finding already has a line, since this run never asks. marking(n) is
    // singular only at 1. A failure-free end ignores its count, and a failure without a count
    // names the whole inbox instead of a number. Each SourceFailure maps to the same reason phrase
    // as in the deletion lines.
    const std::pair<std::optional<LinearInboxReadRun>, StatusRow> rows[] = {
        {std::nullopt, {nullptr, false}},
        {LinearInboxReadRun::finding(), {"Finding unread notifications…", false}},
        {LinearInboxReadRun::marking(1), {"Marking 1 notification read…", false}},
        {LinearInboxReadRun::marking(0), {"Marking 0 notifications read…", false}},
        {LinearInboxReadRun::marking(30), {"Marking 30 notifications read…", false}},
        {LinearInboxReadRun::ended(), {"No unread notifications to mark read", true}},
        {LinearInboxReadRun::ended(std::nullopt, 4),
         {"No unread notifications to mark read", true}},
        {LinearInboxReadRun::ended(SourceFailure::other),
         {"Couldn’t mark the Linear inbox read: Linear didn’t answer", true}},
        {LinearInboxReadRun::ended(SourceFailure::needsSignIn, 3),
         {"Couldn’t mark 3 notifications read: sign in to Linear again", true}},
        {LinearInboxReadRun::ended(SourceFailure::offline, 1),
         {"Couldn’t mark 1 notification read: offline", true}},
        {LinearInboxReadRun::ended(SourceFailure::rateLimited),
         {"Couldn’t mark the Linear inbox read: Linear’s rate limit, try again later", true}},
    };
    for (const auto& [run, row] : rows)
        expectStatus(LinearInboxReadRun::statusText(run), row);
}

} // namespace linearruntextstest
