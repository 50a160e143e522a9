#include "core/presentation/PellanView.h"

#include "tests/presentation/RowFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::gitHubItem;
using test::rowNow;

namespace pellanviewtest {

const QSet<SourceName> bothSources{SourceName::github, SourceName::linear};

// `count` items of a kind with distinct URLs and thread ids, read or unread as asked.
QList<Item> itemsOf(int count, bool unread, ItemKind kind = ItemKind::pullRequest) {
    QList<Item> items;
    for (int n = 0; n < count; ++n) {
        Item item = gitHubItem(kind);
        item.url = Url(u"https://github.com/octo/api/pull/"_s + QString::number(n));
        item.number = n;
        item.threadId = QString::number(100 + n);
        item.unread = unread;
        items.append(item);
    }
    return items;
}

PellanState stateWith(QList<Item> items, std::optional<CutOff> cutOff = std::nullopt) {
    PellanState state;
    state.items = std::move(items);
    state.cutOff = std::move(cutOff);
    return state;
}

PellanView viewOf(const Pellan& pellan, std::optional<PellanState> state,
                  const QSet<QString>& unreadsOnly = {}, const DismissedItems& dismissed = {}) {
    PellanStates states;
    if (state)
        states.insert(pellan.id, *state);
    const QList<PellanView> views = PellanView::views({pellan}, states, dismissed, {}, bothSources,
                                                      unreadsOnly, rowNow(), QTimeZone::utc());
    EXPECT_EQ(views.size(), 1);
    return views.value(0);
}

TEST(PellanView, KeepsSwitchedOnPellansOfConnectedSourcesInOrder) {
    Pellan off = Pellan::issues();
    off.switchedOff = true;
    const QList<Pellan> pellans{Pellan::linearInbox(), Pellan::pullRequests(), off,
                                Pellan::notifications()};
    const auto ids = [](const QList<PellanView>& views) {
        QStringList list;
        for (const PellanView& view : views)
            list.append(view.id());
        return list;
    };
    const auto views = [&](const QSet<SourceName>& sources) {
        return PellanView::views(pellans, {}, {}, {}, sources, {}, rowNow(), QTimeZone::utc());
    };
    EXPECT_EQ(ids(views(bothSources)),
              (QStringList{u"linear-inbox"_s, u"pull-requests"_s, u"notifications"_s}));
    EXPECT_EQ(ids(views({SourceName::github})),
              (QStringList{u"pull-requests"_s, u"notifications"_s}));
    EXPECT_TRUE(views({}).isEmpty());
}

TEST(PellanView, NotLoadedYet) {
    const PellanView view =
        viewOf(Pellan::notifications(), std::nullopt, {Pellan::notifications().id});
    PellanView expected;
    expected.pellan = Pellan::notifications();
    expected.unreadsOnly = true;
    EXPECT_EQ(view, expected);
    EXPECT_EQ(view.hint(), u"Not loaded yet."_s);
    EXPECT_EQ(view.countText(), std::nullopt);
    EXPECT_EQ(view.spokenCount(), std::nullopt);
}

TEST(PellanView, CountsStoredItemsBeforeDismissals) {
    const QList<Item> items = itemsOf(3, false);
    DismissedItems dismissed;
    dismissed.insert(items[1].url, DismissedItem{});
    const PellanView view = viewOf(Pellan::pullRequests(), stateWith(items), {}, dismissed);
    ASSERT_TRUE(view.items && view.rows);
    EXPECT_EQ(*view.items, (QList<Item>{items[0], items[2]}));
    ASSERT_EQ(view.rows->size(), 2);
    EXPECT_EQ((*view.rows)[1].id(), u"102"_s);
    ASSERT_NE((*view.rows)[1].asItem(), nullptr);
    EXPECT_TRUE((*view.rows)[1].asItem()->dismiss.has_value());
    EXPECT_EQ(view.itemCount, 3);
    EXPECT_EQ(view.countText(), u"3"_s);
    EXPECT_EQ(view.spokenCount(), u"3 items"_s);
    EXPECT_EQ(view.dateGroups, std::nullopt);
    EXPECT_EQ(view.emptyList, std::nullopt);
    EXPECT_EQ(view.hint(), std::nullopt);

    // The notifications Pellan cannot dismiss: its dismissed entries are ignored.
    const PellanView threads = viewOf(Pellan::notifications(), stateWith(items), {}, dismissed);
    EXPECT_EQ(threads.items->size(), 3);
    ASSERT_NE((*threads.rows)[0].asThread(), nullptr);
    ASSERT_TRUE(threads.dateGroups.has_value());
    EXPECT_EQ(threads.dateGroups->size(), 1);
}

TEST(PellanView, UnreadOnlyWithEverythingRead) {
    const QSet<QString> on{Pellan::notifications().id};
    const PellanView view = viewOf(Pellan::notifications(), stateWith(itemsOf(30, false)), on);
    EXPECT_TRUE(view.unreadsOnly);
    EXPECT_TRUE(view.items->isEmpty());
    EXPECT_TRUE(view.rows->isEmpty());
    EXPECT_EQ(view.itemCount, 0);
    EXPECT_EQ(view.dateGroups, QList<DateGroup>{});
    EXPECT_EQ(view.emptyList, (EmptyList{EmptyList::Mark::allDone, u"All caught up"_s,
                                         u"Nothing unread right now."_s}));
    EXPECT_EQ(view.countText(), u"0"_s);
    EXPECT_EQ(view.spokenCount(), u"0 items"_s);
    EXPECT_EQ(view.hint(), std::nullopt);
    EXPECT_FALSE(view.offersMarkAllRead());

    const PellanView cutOff =
        viewOf(Pellan::notifications(), stateWith(itemsOf(30, false), CutOff::loadMore()), on);
    EXPECT_EQ(cutOff.emptyList,
              (EmptyList{EmptyList::Mark::moreToLoad, u"Nothing unread in the 30 loaded"_s,
                         u"Load more to look further."_s}));
    EXPECT_EQ(cutOff.cutOffNotice, (CutOffNotice{std::nullopt, CutOffNotice::LoadMore{}}));
    EXPECT_EQ(cutOff.countText(), std::nullopt);
    EXPECT_TRUE(cutOff.offersMarkAllRead());
}

TEST(PellanView, EmptyListMessages) {
    struct Row {
        const char* name;
        Pellan pellan;
        bool unreadOnly;
        std::optional<CutOff> cutOff;
        EmptyList expected;
    };
    using M = EmptyList::Mark;
    const Row rows[] = {
        {"inboxDone",
         Pellan::linearInbox(),
         false,
         std::nullopt,
         {M::allDone, u"You’re all done"_s, u"Nothing in your Linear inbox right now."_s}},
        // Nothing stored: N is 0, so the unread-only switch changes nothing.
        {"inboxDoneUnreadOnly",
         Pellan::linearInbox(),
         true,
         std::nullopt,
         {M::allDone, u"You’re all done"_s, u"Nothing in your Linear inbox right now."_s}},
        {"inboxCutOff",
         Pellan::linearInbox(),
         false,
         CutOff::loadMore(5),
         {M::moreToLoad, u"Nothing to list in what’s loaded"_s, u"Load more to look further."_s}},
        {"notificationsDone",
         Pellan::notifications(),
         false,
         std::nullopt,
         {M::allDone, u"You’re all done"_s, u"No notifications right now."_s}},
        {"notificationsCutOff",
         Pellan::notifications(),
         false,
         CutOff::loadMore(),
         {M::moreToLoad, u"Everything loaded is Done"_s, u"Load more to look further."_s}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QSet<QString> on;
        if (row.unreadOnly)
            on.insert(row.pellan.id);
        const PellanView view = viewOf(row.pellan, stateWith({}, row.cutOff), on);
        EXPECT_EQ(view.emptyList, row.expected);
        EXPECT_EQ(view.hint(), std::nullopt);
    }
    const PellanView issues = viewOf(Pellan::issues(), stateWith({}));
    EXPECT_EQ(issues.emptyList, std::nullopt);
    EXPECT_EQ(issues.hint(), u"Nothing here right now."_s);
}

TEST(PellanView, CutOffNotices) {
    const CutOffNotice stopsIssues = CutOffNotice::make(Pellan::issues(), 12, CutOff::stops(1000));
    EXPECT_EQ(stopsIssues.count, u"1000+"_s);
    EXPECT_EQ(stopsIssues.note(), u"Only the 1,000 most recently updated issues are listed: "
                                  u"GitHub’s search returns no more."_s);
    EXPECT_FALSE(stopsIssues.offersLoadMore());
    EXPECT_EQ(CutOffNotice::make(Pellan::pullRequests(), 0, CutOff::stops(1000)).note(),
              u"Only the 1,000 most recently updated pull requests are listed: GitHub’s search "
              u"returns no more."_s);
    EXPECT_EQ(CutOffNotice::make(Pellan::pullRequests(), 25, CutOff::loadMore(40)),
              (CutOffNotice{u"40+"_s, CutOffNotice::LoadMore{}}));
    const CutOffNotice fromCount =
        CutOffNotice::make(Pellan::pullRequests(), 25, CutOff::loadMore());
    EXPECT_EQ(fromCount.count, u"25+"_s);
    EXPECT_TRUE(fromCount.offersLoadMore());
    EXPECT_EQ(fromCount.note(), std::nullopt);
    EXPECT_EQ(viewOf(Pellan::pullRequests(), stateWith(itemsOf(25, false), CutOff::loadMore()))
                  .spokenCount(),
              u"25+ items"_s);
    EXPECT_EQ(viewOf(Pellan::pullRequests(), stateWith(itemsOf(1, false))).spokenCount(),
              u"1 item"_s);
}

TEST(PellanView, UnreadToggleAndMarkAllRead) {
    const QSet<QString> all{Pellan::notifications().id, Pellan::linearInbox().id,
                            Pellan::issues().id};
    const PellanView inbox = viewOf(Pellan::linearInbox(), stateWith({}), all);
    EXPECT_EQ(inbox.unreadsOnlyToggle(),
              (UnreadsOnlyToggle{true, u"Unread"_s, UnreadsOnlyToggle::Look::icon}));
    EXPECT_EQ(inbox.unreadsOnlyToggle()->name(), u"Show all"_s);
    EXPECT_FALSE(inbox.offersMarkAllRead());

    QList<Item> threads = itemsOf(3, false);
    const PellanView read = viewOf(Pellan::notifications(), stateWith(threads));
    EXPECT_EQ(read.unreadsOnlyToggle(),
              (UnreadsOnlyToggle{false, u"All"_s, UnreadsOnlyToggle::Look::switchControl}));
    EXPECT_EQ(read.unreadsOnlyToggle()->name(), u"Show unreads only"_s);
    EXPECT_FALSE(read.offersMarkAllRead());
    threads[2].unread = true;
    EXPECT_TRUE(viewOf(Pellan::notifications(), stateWith(threads)).offersMarkAllRead());

    const PellanView issues = viewOf(Pellan::issues(), stateWith({}), all);
    EXPECT_EQ(issues.unreadsOnlyToggle(), std::nullopt);
    EXPECT_FALSE(issues.unreadsOnly);
}

TEST(PellanView, EqualViewsHashEqually) {
    const PellanView a = viewOf(Pellan::notifications(), stateWith(itemsOf(4, true)));
    const PellanView b = viewOf(Pellan::notifications(), stateWith(itemsOf(4, true)));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(qHash(a), qHash(viewOf(Pellan::notifications(), stateWith(itemsOf(4, false)))));
}

} // namespace pellanviewtest
