/*
 * Checks ItemRowView::make, which turns an Item into the fields of a list row, and the helpers it
 * uses for reasons, label colours, labels and workflow states. Items come from the gitHubItem and
 * linearItem fixtures and are changed one field at a time. make's second argument decides whether
 * a dismiss offer is built. The spoken label joins the visible pieces in a fixed order: unread
 * mark, title, reference, reason, status, labels, author piece, then time.
 */
#include "core/presentation/ItemRowView.h"

#include "tests/presentation/RowFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::gitHubItem;
using test::linearItem;
using test::rowNow;

namespace itemrowviewtest {

// A requested review becomes the status "Needs your review" in waiting tone. With passing CI and 5
// of 5 checks no checks text is shown, and with no labels the row has none. An unread flag is set
// but ignored for GitHub.
TEST(ItemRowView, PullRequestNeedingReview) {
    Item item = gitHubItem(ItemKind::pullRequest);
    item.reviewRequestedFromViewer = true;
    item.ciStatus = CiStatus::passing;
    item.checks = Checks{5, 5};
    item.unread = true;
    const ItemRowView row = ItemRowView::make(item, false, rowNow());
    EXPECT_EQ(row.id, item.url.text());
    EXPECT_EQ(row.url, item.url);
    EXPECT_EQ(row.reference, (RowReference{u"api#12"_s, u"octo/api#12"_s}));
    EXPECT_EQ(row.time, (RowTime{item.updatedAt, u"5m"_s, u"Updated"_s}));
    EXPECT_EQ(row.avatar, (RowAvatar{u"mona"_s, item.author->avatarUrl}));
    EXPECT_EQ(row.reason, std::nullopt);
    EXPECT_EQ(row.status, (RowStatus{u"Needs your review"_s, StatusTone::waiting, std::nullopt}));
    EXPECT_EQ(row.checks, std::nullopt);
    EXPECT_FALSE(row.signalsBelow);
    EXPECT_EQ(row.labels, std::nullopt);
    // GitHub rows never show an unread mark.
    EXPECT_FALSE(row.unread);
    EXPECT_EQ(row.dismiss, std::nullopt);
    EXPECT_EQ(row.spokenLabel, u"Speed up the parser, octo/api#12, Needs your review, opened by "
                               u"mona, updated 5m ago"_s);
}

// With the second argument true the offer is built, and with false it is absent. The title depends
// on the kind: pull requests and discussions share one text, issues another, Linear items a third.
// The label names the short reference.
TEST(ItemRowView, DismissOfferNamesWhatBringsTheItemBack) {
    struct Row {
        Item item;
        QString title;
        QString label;
    };
    const Row rows[] = {
        {gitHubItem(ItemKind::pullRequest),
         u"Dismiss until it gets new commits or a new review request"_s, u"Dismiss api#12"_s},
        {gitHubItem(ItemKind::discussion),
         u"Dismiss until it gets new commits or a new review request"_s, u"Dismiss api#12"_s},
        {gitHubItem(ItemKind::issue, ItemState::closed),
         u"Dismiss until it is newly assigned to you"_s, u"Dismiss api#12"_s},
        {linearItem(), u"Dismiss until it gets a new notification"_s, u"Dismiss ENG-7"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(ItemRowView::make(row.item, true, rowNow()).dismiss,
                  (RowDismiss{row.title, row.label}));
        EXPECT_EQ(ItemRowView::make(row.item, false, rowNow()).dismiss, std::nullopt);
    }
}

// A closed issue with a reason still has no status. Its checks still show, here as 1/2 from
// Checks{1, 2}, and the signals stay beside the title.
TEST(ItemRowView, IssuesHaveNoStatusEvenWhenClosed) {
    Item item = gitHubItem(ItemKind::issue, ItemState::closed);
    item.closeReason = CloseReason::completed;
    item.ciStatus = CiStatus::failing;
    item.checks = Checks{1, 2};
    const ItemRowView row = ItemRowView::make(item, false, rowNow());
    EXPECT_EQ(row.status, std::nullopt);
    EXPECT_EQ(row.checks->text, u"1/2"_s);
    EXPECT_FALSE(row.signalsBelow);
}

// linearReason matches type strings exactly, case included. It names the notifier only in texts
// that say what they did, so issueDue drops Ada. Unknown types read "New activity", or "<name>
// updated it" when a notifier is given.
TEST(ItemRowView, LinearReasons) {
    struct Row {
        QString type;
        std::optional<QString> notifier;
        ItemRowView::Reason expected;
    };
    const Row rows[] = {
        {u"issueAssignedToYou"_s, u"Ada"_s, {u"Ada assigned you"_s, u"Ada"_s}},
        {u"issueAssignedToYou"_s, std::nullopt, {u"Assigned to you"_s, std::nullopt}},
        {u"issueDue"_s, u"Ada"_s, {u"Due soon"_s, std::nullopt}},
        {u"triageResponsibilityIssueAddedToTriage"_s,
         u"Ada"_s,
         {u"Ada added it to your triage"_s, u"Ada"_s}},
        {u"issueSlaBreached"_s, std::nullopt, {u"SLA breached"_s, std::nullopt}},
        {u"somethingNew"_s, std::nullopt, {u"New activity"_s, std::nullopt}},
        {u"somethingNew"_s, u"Ada"_s, {u"Ada updated it"_s, u"Ada"_s}},
        // Types are matched exactly.
        {u"IssueAssignedToYou"_s, std::nullopt, {u"New activity"_s, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type.toStdString());
        EXPECT_EQ(linearReason(row.type, row.notifier), row.expected);
    }
}

// For a Linear notification the id is the thread id, and the status is the workflow state's name
// with its colour. A reason line moves the signals below the title, and labels are left out even
// though the item has one.
TEST(ItemRowView, LinearNotificationRow) {
    Item item = linearItem();
    item.reason = u"issueAssignedToYou"_s;
    item.notifier = Notifier{u"Ada"_s, Url(u"https://linear.app/a.png"_s)};
    item.workflowState = WorkflowState{u"In Progress"_s, u"#f2c94c"_s, u"started"_s};
    item.threadId = u"notification-1"_s;
    item.unread = true;
    item.labels = QList<Label>{{u"bug"_s, u"d73a4a"_s}};
    const ItemRowView row = ItemRowView::make(item, false, rowNow());
    EXPECT_EQ(row.id, u"notification-1"_s);
    EXPECT_EQ(row.reason, (ItemRowView::Reason{u"Ada assigned you"_s, u"Ada"_s}));
    EXPECT_EQ(row.status, (RowStatus{u"In Progress"_s, StatusTone::waiting, u"#f2c94c"_s}));
    EXPECT_TRUE(row.signalsBelow);
    EXPECT_EQ(row.labels, std::nullopt);
    EXPECT_TRUE(row.unread);
    EXPECT_EQ(row.time.label, u"Notified"_s);
    // The reason already names the notifier, so no "by" piece.
    EXPECT_EQ(row.spokenLabel,
              u"Unread, Fix the sync, ENG-7, Ada assigned you, In Progress, notified 5m ago"_s);

    // A reason without a verb leaves the notifier to the author piece.
    item.reason = u"issueDue"_s;
    // With unread unset, neither the row nor the spoken label is marked unread.
    item.unread.reset();
    const ItemRowView due = ItemRowView::make(item, false, rowNow());
    EXPECT_FALSE(due.unread);
    EXPECT_EQ(due.spokenLabel,
              u"Fix the sync, ENG-7, Due soon, In Progress, by Ada, notified 5m ago"_s);

    // No reason: no reason line, so the signals stay beside the title.
    item.reason.reset();
    const ItemRowView quiet = ItemRowView::make(item, false, rowNow());
    EXPECT_EQ(quiet.reason, std::nullopt);
    EXPECT_FALSE(quiet.signalsBelow);
}

// Only the first three labels are kept, in the row and in the spoken label. A label colour must be
// six hex digits without '#', which the row then prefixes: "ffffff" is kept, "#ffffff" and
// "12345g" get no colours. An empty list gives no labels at all rather than an empty list.
TEST(ItemRowView, FirstThreeLabelsOnly) {
    Item item = gitHubItem(ItemKind::pullRequest);
    item.labels = QList<Label>{{u"a"_s, u"ffffff"_s},
                               {u"b"_s, u"#ffffff"_s},
                               {u"c"_s, u"12345g"_s},
                               {u"d"_s, u"000000"_s},
                               {u"e"_s, u"000000"_s}};
    const ItemRowView row = ItemRowView::make(item, false, rowNow());
    const QList<RowLabel> expected{{u"a"_s, u"#ffffff"_s, u"#1f2328"_s},
                                   {u"b"_s, std::nullopt, std::nullopt},
                                   {u"c"_s, std::nullopt, std::nullopt}};
    EXPECT_EQ(row.labels, expected);
    EXPECT_EQ(
        row.spokenLabel,
        u"Speed up the parser, octo/api#12, Open, labels a, b, c, opened by mona, updated 5m ago"_s);
    // No labels at all yields nullopt, not an empty list.
    item.labels = QList<Label>{};
    EXPECT_EQ(ItemRowView::make(item, false, rowNow()).labels, std::nullopt);
}

// labelTextColor picks dark #1f2328 on light colours and white on dark ones. #999999 sits exactly
// at the cutoff and stays white, while #9a9a9a, just above it, turns dark. Parts that cannot be
// read as hex count as 0, so #zzzzzz and the short #ff both get white.
TEST(ItemRowView, LabelTextColourDecidedInWholeNumbers) {
    struct Row {
        QString color;
        QString text;
    };
    const Row rows[] = {
        {u"#ffffff"_s, u"#1f2328"_s},
        {u"#000000"_s, u"#ffffff"_s},
        // Luminance exactly 0.6 keeps white text on every compiler.
        {u"#999999"_s, u"#ffffff"_s},
        {u"#9a9a9a"_s, u"#1f2328"_s},
        {u"#FFFF00"_s, u"#1f2328"_s},
        // Unreadable pieces count as 0.
        {u"#zzzzzz"_s, u"#ffffff"_s},
        {u"#ff"_s, u"#ffffff"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.color.toStdString());
        EXPECT_EQ(labelTextColor(row.color), row.text);
    }
    // rowLabels also rejects a colour whose last character is not an ASCII hex digit, though the
    // other five are.
    Item item = gitHubItem(ItemKind::issue);
    item.labels = QList<Label>{{u"x"_s, u"99999\u0669"_s}};
    EXPECT_EQ(rowLabels(item), (QList<RowLabel>{{u"x"_s, std::nullopt, std::nullopt}}));
}

// workflowStatus is absent without a workflow state. The 'completed' type maps to merged tone. The
// colour is kept only as '#' and six ASCII hex digits: "5e6ad2" without '#' and a non-ASCII last
// character both give none, the reverse of the label rule. workflowTone matches the type exactly,
// so "Started" and other types are neutral.
TEST(ItemRowView, WorkflowStates) {
    Item item = linearItem();
    EXPECT_EQ(workflowStatus(item), std::nullopt);
    item.workflowState = WorkflowState{u"Done"_s, u"5e6ad2"_s, u"completed"_s};
    EXPECT_EQ(workflowStatus(item), (RowStatus{u"Done"_s, StatusTone::merged, std::nullopt}));
    item.workflowState->color = u"#5e6ad2"_s;
    EXPECT_EQ(workflowStatus(item)->color, u"#5e6ad2"_s);
    item.workflowState->color = u"#5e6ad\u0662"_s;
    EXPECT_EQ(workflowStatus(item)->color, std::nullopt);
    EXPECT_EQ(workflowTone(u"started"_s), StatusTone::waiting);
    EXPECT_EQ(workflowTone(u"Started"_s), StatusTone::neutral);
    EXPECT_EQ(workflowTone(u"backlog"_s), StatusTone::neutral);
}

} // namespace itemrowviewtest
