/*
 * Checks FinishedItem, the record of a merged or closed item, and the list operations built on it.
 * leavingItems sorts the items missing from the open list into finished and left, and resolve,
 * withoutReopened and notDismissed filter by URL. recent keeps the newest twenty of the past week,
 * PendingLookup tracks URLs waiting for a lookup, and recordSeen and isStillListed track finished
 * times by URL. The helpers build items and merged records with a given number and time.
 */
#include "core/model/FinishedItem.h"
#include "core/model/PellanState.h"

#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::date;
using pellans::test::json;

namespace finisheditemtest {

const QDateTime now = date("2024-05-10T12:00:00Z");
// Seven days in seconds, used to probe the edge of the recent window.
constexpr qint64 week = 604800;

Url urlOf(int n) {
    return Url(u"https://github.com/o/r/pull/"_s + QString::number(n));
}

Item item(int n, ItemState state) {
    Item item;
    item.kind = ItemKind::pullRequest;
    item.url = urlOf(n);
    item.repository = u"o/r"_s;
    item.number = n;
    item.title = u"Change "_s + QString::number(n);
    item.state = state;
    item.updatedAt = date("2024-05-09T08:00:00Z");
    return item;
}

// Always merged with no close reason, so cases differ only by URL, time and title.
FinishedItem finished(int n, QDateTime at, QString title = u"t"_s) {
    return FinishedItem{
        urlOf(n),      u"o/r"_s,    n, std::move(title), FinishedItem::State::merged,
        std::move(at), std::nullopt};
}

QList<Url> urls(const QList<FinishedItem>& items) {
    QList<Url> result;
    for (const FinishedItem& i : items)
        result.append(i.url);
    return result;
}

// Without its own finishedAt, a merged item takes updatedAt as its finish time. A closed item
// keeps its finishedAt and close reason.
TEST(FinishedItem, FromAnItem) {
    Item merged = item(1, ItemState::merged);
    const FinishedItem made = FinishedItem::of(merged);
    EXPECT_EQ(made.state, FinishedItem::State::merged);
    EXPECT_EQ(made.finishedAt, merged.updatedAt);
    Item closed = item(2, ItemState::closed);
    closed.finishedAt = date("2024-05-08T00:00:00Z");
    closed.closeReason = CloseReason::notPlanned;
    EXPECT_EQ(FinishedItem::of(closed),
              (FinishedItem{closed.url, u"o/r"_s, 2, u"Change 2"_s, FinishedItem::State::closed,
                            *closed.finishedAt, CloseReason::notPlanned}));
}

// Open and draft items from the previous list are compared, and closed ones are skipped. Items 1
// and 3 are first listed merged and closed, so they finished. Item 2 is gone, so it left, and item
// 5 is still open. With an empty current list, all four items are left.
TEST(FinishedItem, LeavingItemsComparesOpenPreviousItems) {
    const QList<Item> previous{item(1, ItemState::open), item(2, ItemState::draft),
                               item(3, ItemState::open), item(4, ItemState::closed),
                               item(5, ItemState::open)};
    const QList<Item> current{item(3, ItemState::closed), item(3, ItemState::open),
                              item(1, ItemState::merged), item(5, ItemState::open)};
    const auto leaving = FinishedItem::leavingItems(previous, current);
    EXPECT_EQ(urls(leaving.finished), (QList<Url>{urlOf(1), urlOf(3)}));
    ASSERT_EQ(leaving.left.size(), 1);
    EXPECT_EQ(leaving.left.first().url, urlOf(2));

    const auto empty = FinishedItem::leavingItems(previous, {});
    EXPECT_TRUE(empty.finished.isEmpty());
    EXPECT_EQ(empty.left.size(), 4);
}

// Only URL 1, whose first item is merged, resolves. URL 2's item is open and URL 3 is not listed.
TEST(FinishedItem, ResolveTakesTheFirstItemOfEachUrl) {
    const QList<Item> items{item(1, ItemState::merged), item(1, ItemState::open),
                            item(2, ItemState::open)};
    EXPECT_EQ(urls(FinishedItem::resolve({urlOf(3), urlOf(2), urlOf(1)}, items)),
              QList<Url>{urlOf(1)});
}

// withoutReopened drops records whose URL is listed open, and keeps those listed closed or not
// listed. notDismissed drops URLs in the dismissed map.
TEST(FinishedItem, ReopenedAndDismissedItemsGo) {
    const QList<FinishedItem> list{finished(1, now), finished(2, now), finished(3, now)};
    EXPECT_EQ(urls(FinishedItem::withoutReopened(
                  {item(1, ItemState::open), item(2, ItemState::closed)}, list)),
              (QList<Url>{urlOf(2), urlOf(3)}));
    EXPECT_EQ(urls(FinishedItem::notDismissed({{urlOf(2), DismissedItem{}}}, list)),
              (QList<Url>{urlOf(1), urlOf(3)}));
}

// Twenty-five records an hour apart: the twenty newest are kept, newest first.
TEST(FinishedItem, RecentKeepsTheTwentyLatestOfTheWeek) {
    QList<FinishedItem> many;
    for (int n = 1; n <= 25; ++n)
        many.append(finished(n, now.addSecs(-3600 * n)));
    const QList<FinishedItem> recent = FinishedItem::recent({}, many, now);
    ASSERT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.first().url, urlOf(1));
    EXPECT_EQ(recent.last().url, urlOf(20));
}

// A record exactly a week old is dropped, and one a second newer is kept. A future record sorts
// first, and the tie between 4 and 5 keeps input order.
TEST(FinishedItem, RecentWindowBoundaryAndOrder) {
    const QList<FinishedItem> fresh{
        finished(1, now.addSecs(-week)), finished(2, now.addSecs(-week + 1)),
        finished(3, now.addSecs(3600)), finished(4, now), finished(5, now)};
    EXPECT_EQ(urls(FinishedItem::recent(fresh, {}, now)),
              (QList<Url>{urlOf(3), urlOf(4), urlOf(5), urlOf(2)}));
}

// The fresh record for URL 1 replaces the kept one even though it is outside the window, so URL 1
// vanishes. Of the two kept records for URL 2, the first, at −30s, is taken.
TEST(FinishedItem, RecentPrefersTheFreshItemOfAUrlEvenWhenTheWindowDropsIt) {
    const QList<FinishedItem> fresh{finished(1, now.addSecs(-week - 10), u"fresh"_s)};
    const QList<FinishedItem> kept{finished(1, now.addSecs(-60), u"kept"_s),
                                   finished(2, now.addSecs(-30)), finished(2, now)};
    const QList<FinishedItem> recent = FinishedItem::recent(fresh, kept, now);
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.first(), finished(2, now.addSecs(-30)));
}

// The entry exactly a week old is dropped, and the newer one keeps its old time. URL 3 is added
// once at now, despite appearing twice.
TEST(PendingLookup, UpdateAddsNewUrlsAndKeepsTheWeek) {
    const QList<PendingLookup> pending{{urlOf(1), now.addSecs(-week)},
                                       {urlOf(2), now.addSecs(-week + 1)}};
    const QList<PendingLookup> updated = PendingLookup::update(
        {item(2, ItemState::open), item(3, ItemState::open), item(3, ItemState::draft)}, pending,
        now);
    EXPECT_EQ(updated, (QList<PendingLookup>{{urlOf(2), now.addSecs(-week + 1)}, {urlOf(3), now}}));
}

TEST(FinishedItem, SeenMapAndStillListed) {
    const Url one = urlOf(1);
    SeenFinishedMap seen{{urlOf(9), now}};
    EXPECT_EQ(FinishedItem::recordSeen({}, seen), seen);
    // The two records for URL 1 leave one entry at now, and URL 9 stays.
    seen = FinishedItem::recordSeen({finished(1, now.addSecs(-5)), finished(1, now)}, seen);
    EXPECT_EQ(seen, (SeenFinishedMap{{one, now}, {urlOf(9), now}}));

    PellanStates states;
    states[u"pull-requests"_s].finished = {finished(1, now)};
    states[u"issues"_s].finished = {finished(2, now)};
    const auto lists = PellanState::allFinished(states);
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0].first().url, urlOf(2)); // the map's order: "issues" first
    // Listed at now: the query at now finds it, one second later does not, and an unlisted URL is
    // never found.
    EXPECT_TRUE(FinishedItem::isStillListed(one, now, lists));
    EXPECT_FALSE(FinishedItem::isStillListed(one, now.addSecs(1), lists));
    EXPECT_FALSE(FinishedItem::isStillListed(urlOf(3), now, lists));
}

// An absent number is left out of the JSON. A state other than merged or closed throws, and so
// does a PendingLookup missing its time.
TEST(FinishedItemJson, OptionalKeysAndStrictState) {
    FinishedItem bare = finished(1, now);
    bare.number.reset();
    EXPECT_EQ(
        compact(toJson(bare)),
        R"({"finishedAt":"2024-05-10T12:00:00Z","repository":"o/r","state":"merged","title":"t","url":"https://github.com/o/r/pull/1"})");
    EXPECT_EQ(fromJson<FinishedItem>(toJson(bare)), bare);
    EXPECT_THROW(
        fromJson<FinishedItem>(json(
            R"({"finishedAt":"2024-05-10T12:00:00Z","repository":"o/r","state":"open","title":"t","url":"https://github.com/o/r/pull/1"})")),
        DecodeError);
    EXPECT_THROW(fromJson<PendingLookup>(json(R"({"url":"https://github.com/o/r/pull/1"})")),
                 DecodeError);
}

} // namespace finisheditemtest
