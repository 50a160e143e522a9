#include "core/presentation/RecentlyFinishedView.h"

#include "tests/presentation/RowFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::rowNow;

namespace recentlyfinishedviewtest {

QList<FinishedItem> finished(int count) {
    QList<FinishedItem> items;
    for (int n = 0; n < count; ++n) {
        items.append({Url(u"https://github.com/octo/api/pull/"_s + QString::number(n)),
                      u"octo/api"_s, n, u"Item "_s + QString::number(n),
                      FinishedItem::State::merged, rowNow().addSecs(-3600 * (n + 1)),
                      std::nullopt});
    }
    return items;
}

TEST(RecentlyFinishedView, NoFinishedItemsNoSection) {
    EXPECT_EQ(RecentlyFinishedView::make({}, {}, PellanKind::pullRequests, rowNow()), std::nullopt);
}

TEST(RecentlyFinishedView, CountsWhatTheUserHasNotSeenFinish) {
    const QList<FinishedItem> three = finished(3);
    const auto view = RecentlyFinishedView::make(three, {}, PellanKind::pullRequests, rowNow());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->items, three);
    EXPECT_EQ(view->unseen, 3);
    EXPECT_EQ(view->label, u"3 recently merged or closed, 3 new"_s);
    EXPECT_EQ(view->chipText(), u"3 ✓"_s);
    ASSERT_EQ(view->rows.size(), 3);
    EXPECT_EQ(view->rows[2], FinishedRowView(three[2], rowNow()));

    const QList<FinishedItem> two = finished(2);
    SeenFinishedMap seen = FinishedItem::recordSeen(two, {});
    const auto issues = RecentlyFinishedView::make(two, seen, PellanKind::issues, rowNow());
    EXPECT_EQ(issues->unseen, 0);
    EXPECT_EQ(issues->label, u"2 issues closed lately"_s);
    EXPECT_EQ(issues->chipText(), u"✓"_s);

    // Seen at another finish time: it finished again since.
    seen[two[0].url] = two[0].finishedAt.addSecs(-1);
    EXPECT_EQ(RecentlyFinishedView::make(two, seen, PellanKind::issues, rowNow())->unseen, 1);

    const QList<FinishedItem> five = finished(5);
    SeenFinishedMap allButOne = FinishedItem::recordSeen(five, {});
    allButOne.remove(five[3].url);
    const auto one =
        RecentlyFinishedView::make(five, allButOne, PellanKind::pullRequests, rowNow());
    EXPECT_EQ(one->label, u"5 recently merged or closed, 1 new"_s);
    EXPECT_EQ(one->chipText(), u"1 ✓"_s);
}

} // namespace recentlyfinishedviewtest
