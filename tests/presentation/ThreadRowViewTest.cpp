/*
 * Checks how an Item becomes a notification thread row. The icon and status are chosen from kind,
 * state, close reason and the answered flag; for the other kind, the icon comes from subject type
 * and title. The tests also cover how a status is dropped when the icon label already holds it,
 * and how the icon label, spoken label, offered actions and reason text are put together. Most
 * cases start from the gitHubItem fixture and change only the fields under test, so the fixture's
 * title, repository and number appear in the expected labels. A parameterised suite pins
 * threadIcon and threadStatus together; the rest compare make's full output or single free
 * functions.
 */
#include "core/presentation/ThreadRowView.h"

#include "tests/presentation/RowFixtures.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::gitHubItem;
using test::rowNow;
using Name = NotificationIcon::Name;
using T = StatusTone;

namespace threadrowviewtest {

// One row of the icon table. It holds the item's kind and state, the two optional fields that
// refine closed issues and discussions, and the expected icon and optional status. name becomes
// the gtest case name.
struct IconCase {
    const char* name;
    ItemKind kind;
    ItemState state;
    std::optional<CloseReason> closeReason;
    std::optional<bool> answered;
    NotificationIcon icon;
    std::optional<RowStatus> status;
};

using pellans::test::PrintTo;

// Builds an expected status with its third field empty, as every status in the table has it.
RowStatus plain(const char16_t* text, StatusTone tone) {
    return RowStatus{QString::fromUtf16(text), tone, std::nullopt};
}

class ThreadIcons : public ::testing::TestWithParam<IconCase> {};

// Both optional fields are overwritten even when empty, so the case alone decides them whatever
// the fixture sets. Icon and status are checked on one item, so each case pins both.
TEST_P(ThreadIcons, IconAndStatusByKindAndState) {
    const IconCase& c = GetParam();
    Item item = gitHubItem(c.kind, c.state);
    item.closeReason = c.closeReason;
    item.answered = c.answered;
    EXPECT_EQ(threadIcon(item), c.icon);
    EXPECT_EQ(threadStatus(item), c.status);
}

using enum ItemKind;
using enum ItemState;

// The lambda turns each case's name into its test name. Some cases differ on purpose. The
// linearIssue kind takes the pull-request icon. An issue in draft state reads as an Open issue in
// the good tone. A closed issue with no reason keeps the merged-tone icon while its status is bad.
// A discussion answered but closed shows Closed. The other kind gets the bell and no status.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, ThreadIcons,
    ::testing::Values(IconCase{"openPullRequest",
                               pullRequest,
                               open,
                               {},
                               {},
                               {Name::gitPullRequest, T::good, u"Open pull request"_s},
                               plain(u"Open", T::neutral)},
                      IconCase{"draftPullRequest",
                               pullRequest,
                               draft,
                               {},
                               {},
                               {Name::gitPullRequestDraft, T::neutral, u"Draft pull request"_s},
                               plain(u"Not ready", T::neutral)},
                      IconCase{"mergedPullRequest",
                               pullRequest,
                               merged,
                               {},
                               {},
                               {Name::gitMerge, T::merged, u"Merged pull request"_s},
                               plain(u"Merged", T::merged)},
                      IconCase{"closedPullRequest",
                               pullRequest,
                               closed,
                               {},
                               {},
                               {Name::gitPullRequestClosed, T::bad, u"Closed pull request"_s},
                               plain(u"Closed", T::bad)},
                      IconCase{"linearIssueAsPullRequest",
                               linearIssue,
                               merged,
                               {},
                               {},
                               {Name::gitMerge, T::merged, u"Merged pull request"_s},
                               plain(u"Merged", T::merged)},
                      IconCase{"openIssue",
                               issue,
                               draft,
                               {},
                               {},
                               {Name::issueOpened, T::good, u"Open issue"_s},
                               plain(u"Open", T::good)},
                      IconCase{"completedIssue",
                               issue,
                               closed,
                               CloseReason::completed,
                               {},
                               {Name::issueClosed, T::merged, u"Completed issue"_s},
                               plain(u"Completed", T::merged)},
                      IconCase{"notPlannedIssue",
                               issue,
                               closed,
                               CloseReason::notPlanned,
                               {},
                               {Name::skip, T::neutral, u"Issue closed as not planned"_s},
                               plain(u"Not planned", T::neutral)},
                      IconCase{"duplicateIssue",
                               issue,
                               closed,
                               CloseReason::duplicate,
                               {},
                               {Name::skip, T::neutral, u"Issue closed as duplicate"_s},
                               plain(u"Duplicate", T::neutral)},
                      IconCase{"closedIssue",
                               issue,
                               closed,
                               {},
                               {},
                               {Name::issueClosed, T::merged, u"Closed issue"_s},
                               plain(u"Closed", T::bad)},
                      IconCase{"closedDiscussion",
                               discussion,
                               closed,
                               {},
                               true,
                               {Name::discussionClosed, T::neutral, u"Closed discussion"_s},
                               plain(u"Closed", T::neutral)},
                      IconCase{"answeredDiscussion",
                               discussion,
                               open,
                               {},
                               true,
                               {Name::discussionClosed, T::merged, u"Answered discussion"_s},
                               plain(u"Answered", T::merged)},
                      IconCase{"openDiscussion",
                               discussion,
                               open,
                               {},
                               false,
                               {Name::commentDiscussion, T::good, u"Open discussion"_s},
                               plain(u"Open", T::good)},
                      IconCase{"other",
                               other,
                               closed,
                               {},
                               {},
                               {Name::bell, T::neutral, u"Notification"_s},
                               std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// For the other kind the icon follows subjectType, and for CheckSuite and WorkflowRun also the
// title's words. The rows expect case to be ignored (FAILED, Succeeded), failure to win when both
// words appear, and words inside longer words, such as unfailed, not to count. A missing subject
// type falls back to the bell. threadIcon must agree with otherSubjectIcon on every row.
TEST(ThreadRowView, OtherSubjectIcons) {
    struct Row {
        std::optional<QString> subjectType;
        QString title;
        NotificationIcon icon;
    };
    const Row rows[] = {
        {u"Release"_s, u"v1.2"_s, {Name::tag, T::neutral, u"Release"_s}},
        {u"CheckSuite"_s,
         u"CI workflow run FAILED for main"_s,
         {Name::xCircle, T::bad, u"Failed CI run"_s}},
        {u"WorkflowRun"_s,
         u"Build succeeded, deploy failed"_s,
         {Name::xCircle, T::bad, u"Failed CI run"_s}},
        {u"WorkflowRun"_s,
         u"Build Succeeded"_s,
         {Name::checkCircle, T::good, u"Successful CI run"_s}},
        {u"WorkflowRun"_s, u"unfailed and unsucceeded"_s, {Name::play, T::neutral, u"CI run"_s}},
        {u"WorkflowRun"_s, u"Nightly"_s, {Name::play, T::neutral, u"CI run"_s}},
        {u"RepositoryVulnerabilityAlert"_s,
         u"x"_s,
         {Name::shield, T::neutral, u"Security alert"_s}},
        {u"Commit"_s, u"x"_s, {Name::gitCommit, T::neutral, u"Commit"_s}},
        {std::nullopt, u"x"_s, {Name::bell, T::neutral, u"Notification"_s}},
    };
    for (const Row& row : rows) {
        // Several rows share a subject type, so the title names the failing row.
        SCOPED_TRACE(row.title.toStdString());
        Item item = gitHubItem(ItemKind::other);
        item.subjectType = row.subjectType;
        item.title = row.title;
        EXPECT_EQ(otherSubjectIcon(item), row.icon);
        EXPECT_EQ(threadIcon(item), row.icon);
    }
}

// The status word already in the icon label is left out of the spoken label: Merged pull request
// is spoken once, with no Merged after it. The expected text also fixes the spoken order: title,
// icon label, repository reference, reason text, then the relative time.
TEST(ThreadRowView, StatusTheIconAlreadySaysIsDropped) {
    Item merged = gitHubItem(ItemKind::pullRequest, ItemState::merged);
    merged.threadId = u"7"_s;
    merged.reason = u"review_requested"_s;
    const ThreadRowView mergedRow = ThreadRowView::make(merged, rowNow());
    EXPECT_EQ(mergedRow.icon,
              (NotificationIcon{Name::gitMerge, T::merged, u"Merged pull request"_s}));
    EXPECT_EQ(mergedRow.spokenLabel,
              u"Speed up the parser, Merged pull request, octo/api#12, Review "
              u"requested, notified 5m ago"_s);

    // The icon label holds "not planned" in lower case; the status is still dropped.
    Item notPlanned = gitHubItem(ItemKind::issue, ItemState::closed);
    notPlanned.closeReason = CloseReason::notPlanned;
    EXPECT_EQ(ThreadRowView::make(notPlanned, rowNow()).icon.label,
              u"Issue closed as not planned"_s);

    // "Closed" is in "Closed issue": dropped, though its tone would differ from the icon's.
    Item closed = gitHubItem(ItemKind::issue, ItemState::closed);
    EXPECT_EQ(ThreadRowView::make(closed, rowNow()).icon,
              (NotificationIcon{Name::issueClosed, T::merged, u"Closed issue"_s}));
}

// Extra facts are joined onto the icon label with a middle dot after the state words: the viewer's
// review request, then checks passed out of the total. The pending ciStatus is not spelled out
// once counts exist. The spoken label repeats the same facts separated by commas, led by Unread
// when unread is true.
TEST(ThreadRowView, IconLabelCarriesStatusAndChecks) {
    Item item = gitHubItem(ItemKind::pullRequest);
    item.reviewRequestedFromViewer = true;
    item.ciStatus = CiStatus::pending;
    item.checks = Checks{2, 5};
    item.unread = true;
    item.threadId = u"7"_s;
    item.reason = u"review_requested"_s;
    const ThreadRowView row = ThreadRowView::make(item, rowNow());
    // The Open status is absent because the icon label already begins with it.
    EXPECT_EQ(row.icon.label, u"Open pull request · Needs your review · 2 of 5 checks passed"_s);
    EXPECT_EQ(row.icon.name, Name::gitPullRequest);
    EXPECT_EQ(row.spokenLabel,
              u"Unread, Speed up the parser, Open pull request, octo/api#12, Review requested, "
              u"Needs your review, 2 of 5 checks passed, notified 5m ago"_s);
    // RowTime pairs the item's updatedAt with a short relative text measured against rowNow and
    // the Notified caption.
    EXPECT_EQ(row.time, (RowTime{item.updatedAt, u"5m"_s, u"Notified"_s}));

    Item draft = gitHubItem(ItemKind::pullRequest, ItemState::draft);
    // Not ready does not occur in Draft pull request, so this status stays in the label.
    EXPECT_EQ(ThreadRowView::make(draft, rowNow()).icon.label, u"Draft pull request · Not ready"_s);
}

// read and unread are not opposites: with unread unset, both are false. Done and Unsubscribe are
// offered whenever there is a thread id, and Mark as read is added only when unread is true.
// Without a thread id, no action is offered and the row id falls back to the item's URL text.
TEST(ThreadRowView, MarksAndOffersFollowTheUnreadState) {
    Item item = gitHubItem(ItemKind::pullRequest);
    item.threadId = u"7"_s;
    // The owner avatar comes from repositoryOwner. The offers' texts use the repository name
    // without its owner, plus the number.
    item.repositoryOwner = Author{u"octo"_s, Url(u"https://avatars.githubusercontent.com/u/9"_s)};
    const QList<ThreadActionOffer> readOffers{
        {ThreadAction::done, u"Done"_s, u"Done api#12"_s},
        {ThreadAction::unsubscribe, u"Unsubscribe"_s, u"Unsubscribe from api#12"_s}};

    item.unread = false;
    ThreadRowView row = ThreadRowView::make(item, rowNow());
    EXPECT_TRUE(row.read);
    EXPECT_FALSE(row.unread);
    EXPECT_EQ(row.actions, readOffers);
    EXPECT_EQ(row.id, u"7"_s);
    EXPECT_EQ(row.threadId, u"7"_s);
    EXPECT_EQ(row.owner, (RowAvatar{u"octo"_s, item.repositoryOwner->avatarUrl}));

    item.unread = true;
    row = ThreadRowView::make(item, rowNow());
    EXPECT_TRUE(row.unread);
    EXPECT_FALSE(row.read);
    QList<ThreadActionOffer> unreadOffers = readOffers;
    // Mark as read comes after the two read offers, and the list comparison depends on that order.
    unreadOffers.append({ThreadAction::markRead, u"Mark as read"_s, u"Mark api#12 as read"_s});
    EXPECT_EQ(row.actions, unreadOffers);

    item.unread.reset();
    row = ThreadRowView::make(item, rowNow());
    EXPECT_FALSE(row.unread);
    EXPECT_FALSE(row.read);
    EXPECT_EQ(row.actions, readOffers);

    item.threadId.reset();
    item.unread = true;
    row = ThreadRowView::make(item, rowNow());
    EXPECT_TRUE(row.actions.isEmpty());
    EXPECT_EQ(row.id, item.url.text());
    EXPECT_EQ(row.threadId, std::nullopt);
}

// threadReason maps the notification reason string. author gives a text that depends on the kind,
// and a few known reasons get fixed texts. A reason it does not know, one in different case such
// as Mention, or no reason at all gives New activity.
TEST(ThreadRowView, Reasons) {
    struct Row {
        ItemKind kind;
        std::optional<QString> reason;
        QString text;
    };
    const Row rows[] = {
        {ItemKind::pullRequest, u"author"_s, u"Your pull request"_s},
        {ItemKind::issue, u"author"_s, u"Your issue"_s},
        {ItemKind::discussion, u"author"_s, u"Your discussion"_s},
        {ItemKind::other, u"author"_s, u"Yours"_s},
        {ItemKind::issue, u"team_mention"_s, u"Mentioned your team"_s},
        {ItemKind::other, u"ci_activity"_s, u"CI activity"_s},
        {ItemKind::pullRequest, u"approval_requested"_s, u"Approval requested"_s},
        {ItemKind::issue, u"Mention"_s, u"New activity"_s},
        {ItemKind::issue, u"invitation"_s, u"New activity"_s},
        {ItemKind::issue, std::nullopt, u"New activity"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        Item item = gitHubItem(row.kind);
        item.reason = row.reason;
        EXPECT_EQ(threadReason(item), row.text);
    }
}

} // namespace threadrowviewtest
