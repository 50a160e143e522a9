/*
 * Checks DismissedItem, the snapshot kept for an item the user dismissed, held in a DismissedItems
 * map keyed by URL. of() records the fields that can bring an item back. refresh() compares each
 * listed item with its entry, dropping entries whose item changed and those left unlisted for
 * thirty days, and filter() hides the map's URLs from a list. afterRefresh runs one
 * dismiss-then-refresh cycle, and the JSON test checks that only present fields are stored.
 */
#include "core/model/DismissedItem.h"

#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::date;
using pellans::test::json;

namespace dismisseditemtest {

const QDateTime dismissedAt = date("2024-05-01T12:00:00Z");
// One day after dismissedAt. It is the refresh time, which an entry that survives stores as its
// seenAt.
const QDateTime later = date("2024-05-02T12:00:00Z");

// Only the URL varies. The head commit, review and assignment fields keep Item's defaults unless a
// test sets them.
Item pullRequest(QString path = u"o/r/pull/1"_s) {
    Item item;
    item.kind = ItemKind::pullRequest;
    item.url = Url(u"https://github.com/"_s + path);
    item.repository = u"o/r"_s;
    item.title = u"A change"_s;
    item.updatedAt = date("2024-05-01T10:00:00Z");
    return item;
}

// A Linear issue's snapshot holds its updatedAt, so that time is what later refreshes compare.
Item linearIssue(QDateTime updatedAt) {
    Item item;
    item.kind = ItemKind::linearIssue;
    item.url = Url(u"https://linear.app/t/issue/T-1"_s);
    item.repository = u"T"_s;
    item.title = u"Issue"_s;
    item.updatedAt = std::move(updatedAt);
    return item;
}

// Dismisses the item at `dismissedAt`, then refreshes with the listed item at `later`;
// answers the entry left for the item's URL.
std::optional<DismissedItem> afterRefresh(const Item& dismissed, const Item& listed) {
    const DismissedItems map{{dismissed.url, DismissedItem::of(dismissed, dismissedAt)}};
    const DismissedItems result = DismissedItem::refresh(map, {listed}, later);
    const auto it = result.constFind(listed.url);
    // nullopt means refresh dropped the entry, that is the item came back.
    return it == result.cend() ? std::nullopt : std::optional(*it);
}

// A pull request keeps its head commit and review flag, and a Linear issue keeps only its
// updatedAt as notifiedAt. of(nullopt) gives an empty snapshot holding only seenAt.
TEST(DismissedItem, SnapshotByKind) {
    Item pr = pullRequest();
    pr.headCommitId = u"a1"_s;
    pr.reviewRequestedFromViewer = true;
    EXPECT_EQ(DismissedItem::of(pr, dismissedAt),
              (DismissedItem{u"a1"_s, true, std::nullopt, std::nullopt, dismissedAt}));
    EXPECT_EQ(DismissedItem::of(linearIssue(later), dismissedAt),
              (DismissedItem{std::nullopt, std::nullopt, std::nullopt, later, dismissedAt}));
    const DismissedItem none = DismissedItem::of(std::nullopt, dismissedAt);
    EXPECT_TRUE(none.isEmptySnapshot());
    EXPECT_EQ(none.seenAt, dismissedAt);
}

TEST(DismissedItem, NewHeadCommitBringsAPullRequestBack) {
    Item pr = pullRequest();
    pr.headCommitId = u"a1"_s;
    const auto same = afterRefresh(pr, pr);
    ASSERT_TRUE(same.has_value());
    // An unchanged item keeps its entry, and seenAt moves to the refresh time.
    EXPECT_EQ(same->seenAt, later);

    Item pushed = pr;
    pushed.headCommitId = u"b2"_s;
    EXPECT_EQ(afterRefresh(pr, pushed), std::nullopt);

    Item withoutCommit = pr;
    withoutCommit.headCommitId.reset();
    // A head commit absent from the refresh is not a change.
    EXPECT_TRUE(afterRefresh(pr, withoutCommit).has_value());

    // Dismissed without a head commit (but with a review flag, so the snapshot is not
    // empty), listed with one: that is a new commit.
    Item before = pullRequest();
    before.reviewRequestedFromViewer = false;
    EXPECT_EQ(afterRefresh(before, pr), std::nullopt);
}

TEST(DismissedItem, ReviewRequestedAgainAfterItWasWithdrawn) {
    Item requested = pullRequest();
    requested.reviewRequestedFromViewer = true;
    requested.headCommitId = u"a1"_s;
    Item withdrawn = requested;
    withdrawn.reviewRequestedFromViewer = false;

    DismissedItems map{{requested.url, DismissedItem::of(requested, dismissedAt)}};
    // The withdrawn request is stored as false, so the entry now remembers false.
    map = DismissedItem::refresh(map, {withdrawn}, later);
    ASSERT_TRUE(map.contains(requested.url));
    EXPECT_EQ(map.value(requested.url).reviewRequestedFromViewer, false);
    // Because false was stored, a renewed request on the next refresh counts as new and drops the
    // entry.
    map = DismissedItem::refresh(map, {requested}, later.addDays(1));
    EXPECT_FALSE(map.contains(requested.url));

    // Not requested when dismissed, requested later: back at once.
    EXPECT_EQ(afterRefresh(withdrawn, requested), std::nullopt);
}

// An absent assignment keeps the stored value. A change from false to true brings the item back.
TEST(DismissedItem, AssignmentAbsentInTheRefreshKeepsTheStoredValue) {
    Item assigned = pullRequest();
    assigned.assignedToViewer = true;
    Item unknown = assigned;
    unknown.assignedToViewer.reset();
    EXPECT_EQ(afterRefresh(assigned, unknown)->assignedToViewer, true);

    Item unassigned = assigned;
    unassigned.assignedToViewer = false;
    EXPECT_EQ(afterRefresh(unassigned, unknown)->assignedToViewer, false);
    EXPECT_EQ(afterRefresh(unassigned, assigned), std::nullopt);
}

// An update at the same time or earlier keeps the entry, and one second later brings the item
// back.
TEST(DismissedItem, LinearIssueComesBackWhenUpdatedLater) {
    const QDateTime t = date("2024-05-01T09:00:00Z");
    const Item dismissed = linearIssue(t);
    EXPECT_TRUE(afterRefresh(dismissed, linearIssue(t)).has_value());
    EXPECT_TRUE(afterRefresh(dismissed, linearIssue(t.addSecs(-60))).has_value());
    EXPECT_EQ(afterRefresh(dismissed, linearIssue(t.addSecs(1))), std::nullopt);

    // A snapshot without notifiedAt that is not empty counts the item's own time.
    const DismissedItems odd{{dismissed.url, DismissedItem{u"x"_s, std::nullopt, std::nullopt,
                                                           std::nullopt, dismissedAt}}};
    EXPECT_TRUE(DismissedItem::refresh(odd, {linearIssue(t)}, later).contains(dismissed.url));
}

// 2592000 seconds is thirty days. An unlisted entry stays unchanged until exactly seenAt plus
// thirty days, and then it is dropped.
TEST(DismissedItem, UnlistedEntriesExpireThirtyDaysAfterTheyWereLastSeen) {
    const Item pr = pullRequest();
    const DismissedItems map{{pr.url, DismissedItem::of(pr, dismissedAt)}};
    const QDateTime expiry = dismissedAt.addSecs(2592000);
    EXPECT_EQ(DismissedItem::refresh(map, {}, expiry.addSecs(-1)), map);
    EXPECT_TRUE(DismissedItem::refresh(map, {}, expiry).isEmpty());

    const DismissedItems noSeenAt{{pr.url, DismissedItem{}}};
    // An entry without seenAt never expires, even years later.
    EXPECT_EQ(DismissedItem::refresh(noSeenAt, {}, expiry.addYears(3)), noSeenAt);
}

// An empty snapshot is not compared. It is replaced by the listed item's snapshot taken at the
// refresh time.
TEST(DismissedItem, EmptySnapshotIsFilledWhenTheItemIsListed) {
    Item pr = pullRequest();
    pr.headCommitId = u"a1"_s;
    const DismissedItems map{{pr.url, DismissedItem::of(std::nullopt, dismissedAt)}};
    const DismissedItems result = DismissedItem::refresh(map, {pr}, later);
    EXPECT_EQ(result.value(pr.url), DismissedItem::of(pr, later));
}

// When a URL is listed twice, only its first item is compared, so the order decides whether the
// new commit counts.
TEST(DismissedItem, FirstItemOfAUrlIsTheOneCompared) {
    Item first = pullRequest();
    first.headCommitId = u"a1"_s;
    Item second = first;
    second.headCommitId = u"b2"_s;
    const DismissedItems map{{first.url, DismissedItem::of(first, dismissedAt)}};
    EXPECT_TRUE(DismissedItem::refresh(map, {first, second}, later).contains(first.url));
    EXPECT_FALSE(DismissedItem::refresh(map, {second, first}, later).contains(first.url));
}

// filter removes every occurrence of a dismissed URL and keeps the others in order. refresh never
// adds entries for listed items.
TEST(DismissedItem, FilterHidesTheMapsUrls) {
    const Item a = pullRequest(u"o/r/pull/1"_s);
    const Item b = pullRequest(u"o/r/pull/2"_s);
    EXPECT_EQ(DismissedItem::filter({}, {a, b}), (QList<Item>{a, b}));
    EXPECT_EQ(DismissedItem::filter({{a.url, DismissedItem{}}}, {a, b, a}), QList<Item>{b});
    EXPECT_TRUE(DismissedItem::refresh({}, {a}, later).isEmpty());
}

// Absent fields are left out of the JSON, null reads as absent, and a string where a bool belongs
// throws.
TEST(DismissedItemJson, WritesOnlyPresentFields) {
    EXPECT_EQ(compact(toJson(DismissedItem{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                           dismissedAt})),
              R"({"seenAt":"2024-05-01T12:00:00Z"})");
    EXPECT_EQ(fromJson<DismissedItem>(json("{}")), DismissedItem{});
    const DismissedItem full{u"a1"_s, false, true, later, dismissedAt};
    EXPECT_EQ(fromJson<DismissedItem>(toJson(full)), full);
    EXPECT_EQ(fromJson<DismissedItem>(json(R"({"headCommitId":null,"seenAt":null})")),
              DismissedItem{});
    EXPECT_THROW(fromJson<DismissedItem>(json(R"({"assignedToViewer":"yes"})")), DecodeError);
}

} // namespace dismisseditemtest
