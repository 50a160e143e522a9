/*
 * Drives RefreshEngine through whole refreshes, single-Pellan refreshes and loadMore, using fake
 * GitHub and Linear sources and a fake store. It then checks the stored Pellan states, the fetches
 * and look-ups the fakes recorded, and the store's call log. Pipeline seeds each test with stored
 * states and source answers, and a test adjusts them before it refreshes. Parameterized suites
 * cover kept states, page counts and settled pending items. The Meanwhile tests use the fakes'
 * beforeAnswer hook to run engine changes while a refresh waits on a source. Refreshes here are
 * stamped at(1000), and the age cut-offs are measured from that time.
 */
#include "core/engine/RefreshEngine.h"

#include "tests/engine/EngineFakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace refreshpipelinetest {

// Pellan ids used as keys in the stored states, in the fakes' answer maps and in their fetch
// records.
const QString notifications = u"notifications"_s;
const QString pullRequests = u"pull-requests"_s;
const QString issues = u"issues"_s;
const QString linearInbox = u"linear-inbox"_s;

// Seconds in a day.
constexpr qint64 day = 86400;

// Every Pellan, with only the one whose id matches switched off; an id that matches none leaves
// all of them on.
QList<Pellan> withSwitchedOff(const QString& id) {
    QList<Pellan> pellans = Pellan::all();
    for (Pellan& pellan : pellans)
        pellan.switchedOff = pellan.id == id;
    return pellans;
}

FinishedItem finished(const Item& item, qint64 at) {
    // finishedAt is overwritten with the given offset, so a test can place the item relative to
    // the refresh at(1000).
    FinishedItem result = FinishedItem::of(item);
    result.finishedAt = pellans::test::at(at);
    return result;
}

// updated defaults to 900, just before the refresh at(1000), so by default the item falls inside
// the recently finished window.
Item merged(int number, qint64 updated = 900) {
    return pullRequest(number, ItemState::merged, updated);
}

// The rig with stored states for every Pellan and sources that answer every Pellan.
struct Pipeline : EngineRig {
    // Every stored state holds three pages, so a refresh that drops to one page or keeps three is
    // visible; pullRequests will lose pullRequest(1) and gain pullRequest(2).
    Pipeline() {
        store->putStates({
            {notifications, stateOf(Pellan::notifications(), {threadItem(u"t1"_s)}, 3)},
            {pullRequests, stateOf(Pellan::pullRequests(), {pullRequest(1)}, 3)},
            {issues, stateOf(Pellan::issues(), {}, 3)},
            {linearInbox, stateOf(Pellan::linearInbox(), {linearItem(u"i1"_s)}, 3)},
        });
        // GitHub answers the three GitHub Pellans and Linear answers linearInbox; tests replace an
        // entry to make it fail, or remove it to give no answer.
        github->results = {
            {notifications, SourceResult::items({threadItem(u"t2"_s, 500)})},
            {pullRequests, SourceResult::items({pullRequest(2)}, CutOff::loadMore(40))},
            {issues, SourceResult::items({})},
        };
        linear->results = {{linearInbox, SourceResult::items({linearItem(u"i2"_s, 500)})}};
    }

    // QMap::value gives a default-constructed PellanState when id has no stored state.
    PellanState state(const QString& id) { return store->states().value(id); }
};

TEST(RefreshPipeline, ASucceededFetchReplacesTheStateAndGoesBackToOnePage) {
    Pipeline rig;
    rig.refresh();
    // The whole state is replaced: items and cut-off come from the answer, queries from the
    // current Pellan, pages drop from three to one, and refreshedAt is the refresh time.
    PellanState expected;
    expected.items = {pullRequest(2)};
    expected.refreshedAt = at(1000);
    expected.cutOff = CutOff::loadMore(40);
    expected.pages = 1;
    expected.queries = Pellan::pullRequests().queryTexts();
    expected.kind = PellanKind::pullRequests;
    EXPECT_EQ(rig.state(pullRequests), expected);
    // The engine is not looking and nothing is loading more, so no page counts are sent.
    EXPECT_TRUE(rig.github->fetches[0].pages.isEmpty());
    // The item that left the list was looked up, found nowhere and dropped.
    EXPECT_EQ(rig.github->lookUps, (QList<QList<Url>>{{pullRequest(1).url}}));
}

// result is GitHub's answer for pullRequests, or nullopt to remove that answer; failure is what
// the kept state must record.
struct KeptCase {
    const char* name;
    std::optional<SourceResult> result;
    SourceFailure failure;
};

using pellans::test::PrintTo;

class RefreshPipelineKeeps : public ::testing::TestWithParam<KeptCase> {};

// A failed or missing answer keeps the items, refresh time, cut-off and pages.
TEST_P(RefreshPipelineKeeps, TheListWithTheFailure) {
    const KeptCase& c = GetParam();
    Pipeline rig;
    // A page count of three and a cut-off of nine both differ from the answer's, so keeping them
    // is observable.
    PellanState before = stateOf(Pellan::pullRequests(), {pullRequest(1)}, 3);
    before.cutOff = CutOff::loadMore(9);
    // One item finished at(0), a thousand seconds before the refresh, and one finished eight days
    // earlier.
    before.finished = {finished(merged(5), 0), finished(merged(6), -8 * day)};
    before.pending = {PendingLookup{pullRequest(7).url, at(0)}};
    rig.store->putStates({{pullRequests, before}});
    if (c.result)
        rig.github->results[pullRequests] = *c.result;
    else
        rig.github->results.remove(pullRequests);
    rig.refresh();

    // Only the failure changes, and the eight-day-old finished item is pruned even though the list
    // itself is kept.
    PellanState expected = before;
    expected.failure = c.failure;
    expected.finished = {finished(merged(5), 0)};
    EXPECT_EQ(rig.state(pullRequests), expected);
}

// noAnswer expects SourceFailure::other, the same failure a throwing source records below.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshPipelineKeeps,
    ::testing::Values(KeptCase{"failed", SourceResult::failed(SourceFailure::offline),
                               SourceFailure::offline},
                      KeptCase{"noAnswer", std::nullopt, SourceFailure::other}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefreshPipeline, ASourceThatThrowsCountsAsNoAnswer) {
    Pipeline rig;
    // The fake throws instead of answering: pullRequests keeps its items and pages, while
    // linearInbox still takes Linear's fresh answer.
    rig.github->throws = true;
    rig.refresh();
    EXPECT_EQ(rig.state(pullRequests).failure, SourceFailure::other);
    EXPECT_EQ(rig.state(pullRequests).items, QList<Item>{pullRequest(1)});
    EXPECT_EQ(rig.state(pullRequests).pages, 3);
    EXPECT_EQ(rig.state(linearInbox).items, QList<Item>{linearItem(u"i2"_s, 500)});
}

TEST(RefreshPipeline, AnswersForPellansNotAskedAreLeftOut) {
    Pipeline rig;
    // Linear answers issues, a Pellan GitHub is asked about; that answer is ignored and GitHub's
    // empty list is stored.
    rig.linear->results.insert(issues, SourceResult::items({pullRequest(99)}));
    rig.refresh();
    EXPECT_EQ(rig.state(issues).items, QList<Item>{});
}

TEST(RefreshPipeline, ASwitchedOffPellanLosesItsStateAndStartsAfreshWhenSwitchedOn) {
    Pipeline rig;
    run(rig.store->setPellans(withSwitchedOff(pullRequests)));
    rig.refresh();
    // The switched-off Pellan's state is dropped from the store, and the Pellan is left out of the
    // fetch.
    EXPECT_FALSE(rig.store->states().contains(pullRequests));
    EXPECT_FALSE(rig.github->fetches[0].pellanIds.contains(pullRequests));

    run(rig.store->setPellans(Pellan::all()));
    // merged(1) was open in the dropped state, but that history is gone, so it becomes neither
    // recently finished nor pending.
    rig.github->results[pullRequests] = SourceResult::items({merged(1)});
    rig.refresh();
    EXPECT_TRUE(rig.state(pullRequests).finished.isEmpty());
    EXPECT_TRUE(rig.state(pullRequests).pending.isEmpty());
}

TEST(RefreshPipeline, AFailedFirstFetchStoresAnEmptyStateWithTheFailure) {
    Pipeline rig;
    // With an empty store there is no old state to keep, so the failure goes into a new one.
    rig.store->putStates({});
    rig.github->results[issues] = SourceResult::failed(SourceFailure::rateLimited);
    rig.refresh();
    // Only the failure and the kind are set; items, pages and refreshedAt keep their defaults.
    PellanState expected;
    expected.failure = SourceFailure::rateLimited;
    expected.kind = PellanKind::pullRequests;
    EXPECT_EQ(rig.state(issues), expected);
}

TEST(RefreshPipeline, WithoutSourcesNothingIsFetchedAndEverythingIsEmptied) {
    Pipeline rig;
    rig.store->putSeen({{merged(5).url, at(0)}});
    // With both sources null nothing can be fetched, so the states and the seen finished items are
    // cleared rather than kept.
    rig.engine.setSource(nullptr, SourceName::github);
    rig.engine.setSource(nullptr, SourceName::linear);
    rig.refresh();
    EXPECT_TRUE(rig.github->fetches.isEmpty());
    EXPECT_TRUE(rig.store->states().isEmpty());
    EXPECT_TRUE(rig.store->seen().isEmpty());
}

TEST(RefreshPipeline, ARefreshOfOnePellanLeavesTheOthersAndTheDoneThreads) {
    Pipeline rig;
    const PellanStates before = rig.store->states();
    rig.store->putDone({{u"gone"_s, at(0)}});
    // Refreshes pullRequests alone, with no extra pages.
    rig.refresh(pullRequests, 0);
    EXPECT_EQ(rig.github->fetches[0].pellanIds, QList<QString>{pullRequests});
    EXPECT_TRUE(rig.linear->fetches.isEmpty());
    // The other three states equal the snapshot taken before the refresh, and done threads are not
    // written because notifications was not refreshed.
    for (const QString& id : {notifications, issues, linearInbox})
        EXPECT_EQ(rig.state(id), before.value(id)) << id.toStdString();
    EXPECT_EQ(rig.state(pullRequests).items, QList<Item>{pullRequest(2)});
    EXPECT_FALSE(rig.store->log.contains(u"setDoneThreads"_s));
}

TEST(RefreshPipeline, TheDoneThreadsArePrunedOnlyAfterAFreshNotificationsList) {
    Pipeline rig;
    // t2 is marked at 600, after its update at 500; gone matches no thread in any list.
    rig.store->putDone({{u"gone"_s, at(0)}, {u"t2"_s, at(600)}});
    // A failed notifications list says nothing about which threads still exist, so the marks are
    // not written.
    rig.github->results[notifications] = SourceResult::failed(SourceFailure::offline);
    rig.refresh(notifications, 0);
    EXPECT_FALSE(rig.store->log.contains(u"setDoneThreads"_s));

    rig.github->results[notifications] = SourceResult::items({threadItem(u"t2"_s, 500)});
    rig.refresh(notifications, 0);
    // The list is complete: the mark of a thread it no longer holds goes.
    EXPECT_EQ(rig.store->done(), (DoneThreads{{u"t2"_s, at(600)}}));
    // A thread marked done after its last update stays out of the list.
    EXPECT_TRUE(rig.state(notifications).items.isEmpty());
}

TEST(RefreshPipeline, StoreOperationsRunInOrder) {
    Pipeline rig;
    rig.refresh();
    // Reads come first: Pellans, states, dismissed items, states again, then done threads. After
    // that, states and done threads are written, seen finished items are read and written, and
    // dismissed items are written last. This order decides what a failure part way through leaves
    // written.
    EXPECT_EQ(
        rig.store->log,
        (QStringList{u"pellans"_s, u"pellanStates"_s, u"dismissedItems"_s, u"pellanStates"_s,
                     u"doneThreads"_s, u"setPellanStates"_s, u"setDoneThreads"_s,
                     u"seenFinishedItems"_s, u"setSeenFinishedItems"_s, u"setDismissedItems"_s}));
}

TEST(RefreshPipeline, AStoreFailureEndsTheRunAndKeepsWhatWasWritten) {
    Pipeline rig;
    // The fake store throws on reading seen finished items, a step that comes after the states are
    // written.
    rig.store->failing.insert(u"seenFinishedItems"_s);
    EXPECT_THROW(rig.refresh(), StorageError);
    // The new states stay written, while the dismissed items, due after the failing read, never
    // are.
    EXPECT_EQ(rig.state(pullRequests).items, QList<Item>{pullRequest(2)});
    EXPECT_FALSE(rig.store->log.contains(u"setDismissedItems"_s));
}

// looking goes to setLooking. When only is set, it names the single Pellan refreshed, with more
// extra pages. fails makes GitHub's pullRequests answer fail. asked is the page-count map expected
// in the first GitHub fetch, and stored is the page count expected for pullRequests afterwards.
struct PagesCase {
    const char* name;
    bool looking;
    std::optional<QString> only;
    qint64 more;
    bool fails;
    QMap<QString, qint64> asked;
    qint64 stored;
};

class RefreshPipelinePages : public ::testing::TestWithParam<PagesCase> {};

TEST_P(RefreshPipelinePages, AskAndStore) {
    const PagesCase& c = GetParam();
    Pipeline rig;
    rig.engine.setLooking(c.looking);
    if (c.fails)
        rig.github->results[pullRequests] = SourceResult::failed(SourceFailure::offline);
    if (c.only)
        rig.refresh(*c.only, c.more);
    else
        rig.refresh();
    // value gives 0 where no count was asked, which the closed case expects.
    EXPECT_EQ(rig.github->fetches[0].pages.value(pullRequests), c.asked.value(pullRequests));
    if (!c.only) {
        EXPECT_EQ(rig.github->fetches[0].pages, c.asked);
    }
    EXPECT_EQ(rig.state(pullRequests).pages, c.stored);
}

// Closed: a whole refresh asks nothing and stores one page. Looking: each GitHub Pellan asks its
// three stored pages and keeps three. Loading one more page of pullRequests asks 3 + 1 = 4 and
// stores four; if that fetch fails, the stored three stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshPipelinePages,
    ::testing::Values(
        PagesCase{"closedGoesBackToOne", false, std::nullopt, 0, false, {}, 1},
        PagesCase{"lookingKeepsThree",
                  true,
                  std::nullopt,
                  0,
                  false,
                  {{notifications, 3}, {pullRequests, 3}, {issues, 3}},
                  3},
        PagesCase{"loadMoreStoresFour", false, pullRequests, 1, false, {{pullRequests, 4}}, 4},
        PagesCase{
            "failedLoadMoreKeepsThree", false, pullRequests, 1, true, {{pullRequests, 4}}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefreshPipeline, PagesToLoadListsOnlyCountsOfTwoOrMore) {
    Pipeline rig;
    // pullRequests holds one page, issues five, and notifications has no state at all.
    const PellanStates states{{pullRequests, stateOf(Pellan::pullRequests(), {}, 1)},
                              {issues, stateOf(Pellan::issues(), {}, 5)}};
    const QList<Pellan> pellans{Pellan::pullRequests(), Pellan::issues(), Pellan::notifications()};
    // Targeting pullRequests with one more page lists 1 + 1 = 2, issues keeps its five, and
    // notifications, without a state, is left out.
    EXPECT_EQ(rig.engine.pagesToLoad(pellans, states, pullRequests, 1),
              (QMap<QString, qint64>{{pullRequests, 2}, {issues, 5}}));
    // With no target and not looking, nothing is listed, not even issues' five.
    EXPECT_EQ(rig.engine.pagesToLoad(pellans, states, std::nullopt, 0), (QMap<QString, qint64>{}));
    rig.engine.setLooking(true);
    // Looking lists issues' five and leaves out pullRequests, whose single page is below two.
    EXPECT_EQ(rig.engine.pagesToLoad(pellans, states, std::nullopt, 0),
              (QMap<QString, qint64>{{issues, 5}}));
}

TEST(RefreshPipeline, AnOpenItemThatComesBackFinishedIsRecentlyFinished) {
    Pipeline rig;
    rig.store->putStates(
        {{pullRequests, stateOf(Pellan::pullRequests(), {pullRequest(1), pullRequest(2)})}});
    // merged(1) comes back merged and moves into finished directly. pullRequest(2) stays open and
    // listed, and nothing left the list, so nothing becomes pending.
    rig.github->results[pullRequests] = SourceResult::items({merged(1), pullRequest(2)});
    rig.refresh();
    EXPECT_EQ(rig.state(pullRequests).finished, QList<FinishedItem>{FinishedItem::of(merged(1))});
    EXPECT_TRUE(rig.state(pullRequests).pending.isEmpty());
}

TEST(RefreshPipeline, ChangedQueriesOrKindStopTracking) {
    Pipeline rig;
    PellanState before = stateOf(Pellan::pullRequests(), {pullRequest(1), pullRequest(3)});
    // The stored queries differ from the Pellan's current query texts.
    before.queries = QList<QString>{u"an older search"_s};
    before.finished = {finished(merged(5), 0)};
    rig.store->putStates({{pullRequests, before}});
    rig.github->results[pullRequests] = SourceResult::items({merged(1)});
    rig.refresh();
    // The old finished item stays, but merged(1) is not added, and pullRequest(3), gone from the
    // list, is not made pending.
    EXPECT_EQ(rig.state(pullRequests).finished, QList<FinishedItem>{finished(merged(5), 0)});
    EXPECT_TRUE(rig.state(pullRequests).pending.isEmpty());

    before.queries = Pellan::pullRequests().queryTexts();
    // Now the queries match but the stored kind differs, and that clears even the old finished
    // item.
    before.kind = PellanKind::issues;
    rig.store->putStates({{pullRequests, before}});
    rig.refresh();
    EXPECT_TRUE(rig.state(pullRequests).finished.isEmpty());
    EXPECT_TRUE(rig.state(pullRequests).pending.isEmpty());
}

// listed is what the pullRequests list returns for the pending URL; dismissed puts that URL in the
// dismissed items; finished is the finished list expected afterwards.
struct PendingCase {
    const char* name;
    Item listed;
    bool dismissed;
    QList<FinishedItem> finished;
};

class RefreshPipelinePending : public ::testing::TestWithParam<PendingCase> {};

// A pending item that the list brings back is settled in the same run.
TEST_P(RefreshPipelinePending, ThatComesBackInTheList) {
    const PendingCase& c = GetParam();
    Pipeline rig;
    PellanState before = stateOf(Pellan::pullRequests(), {});
    // The stored list is empty, so only the item's return in the answer can settle the pending
    // URL.
    before.pending = {PendingLookup{c.listed.url, at(0)}};
    rig.store->putStates({{pullRequests, before}});
    if (c.dismissed)
        rig.store->putDismissed({{c.listed.url, DismissedItem::of(std::nullopt, at(0))}});
    rig.github->results[pullRequests] = SourceResult::items({c.listed});
    rig.refresh();
    EXPECT_EQ(rig.state(pullRequests).finished, c.finished);
    EXPECT_TRUE(rig.state(pullRequests).pending.isEmpty());
    // Settled from the list, the URL needs no look-up.
    EXPECT_TRUE(rig.github->lookUps.isEmpty());
}

// mergedTooLongAgo is updated 604800 seconds, seven days, before the refresh at(1000), which
// leaves it outside the recently finished window. A still open item just leaves pending.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshPipelinePending,
    ::testing::Values(PendingCase{"merged", merged(5), false, {FinishedItem::of(merged(5))}},
                      PendingCase{"mergedButDismissed", merged(5), true, {}},
                      PendingCase{"mergedTooLongAgo", merged(5, 1000 - 604800), false, {}},
                      PendingCase{"stillOpen", pullRequest(5), false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefreshPipeline, PendingLookupsAskEachUrlOnceAndSettleEveryPellan) {
    Pipeline rig;
    PellanState mine = stateOf(Pellan::pullRequests(), {});
    mine.pending = {PendingLookup{merged(5).url, at(0)}, PendingLookup{merged(6).url, at(0)}};
    PellanState theirs = stateOf(Pellan::issues(), {});
    theirs.pending = {PendingLookup{merged(5).url, at(0)}};
    rig.store->putStates({{pullRequests, mine}, {issues, theirs}});
    // The look-up answers merged(5) as finished and pullRequest(6) as still open.
    rig.github->lookUpAnswer = QList<Item>{merged(5), pullRequest(6)};
    rig.refresh();
    // A single GitHub look-up holds each pending URL once, though merged(5) is pending in two
    // Pellans, and Linear is not asked.
    EXPECT_EQ(rig.github->lookUps, (QList<QList<Url>>{{merged(5).url, merged(6).url}}));
    EXPECT_TRUE(rig.linear->lookUps.isEmpty());
    // That one answer settles both Pellans: merged(5) is finished in each, and pullRequest(6),
    // still open, leaves pending.
    for (const QString& id : {pullRequests, issues}) {
        EXPECT_EQ(rig.state(id).finished, QList<FinishedItem>{FinishedItem::of(merged(5))});
        EXPECT_TRUE(rig.state(id).pending.isEmpty());
    }
}

TEST(RefreshPipeline, AFailedLookupLeavesThePendingItems) {
    Pipeline rig;
    // pullRequest(1) leaves the list as in the first test, but the look-up fails.
    rig.github->lookUpAnswer = SourceFailure::offline;
    rig.refresh();
    ASSERT_EQ(rig.github->lookUps.size(), 1);
    // The URL stays pending, stamped with the refresh time at(1000).
    const QList<PendingLookup> pending{PendingLookup{pullRequest(1).url, at(1000)}};
    EXPECT_EQ(rig.state(pullRequests).pending, pending);
}

TEST(RefreshPipeline, SeenFinishedItemsStayOnlyWhileListedWithTheSameDate) {
    Pipeline rig;
    PellanState before = stateOf(Pellan::pullRequests(), {});
    before.finished = {finished(merged(5), 0), finished(merged(6), 0)};
    rig.store->putStates({{pullRequests, before}});
    // merged(5) matches its finished date, merged(6) was seen at a different date, and merged(7)
    // is not finished in any state.
    rig.store->putSeen({{merged(5).url, at(0)}, {merged(6).url, at(-5)}, {merged(7).url, at(0)}});
    rig.refresh();
    EXPECT_EQ(rig.store->seen(), (SeenFinishedMap{{merged(5).url, at(0)}}));
}

TEST(RefreshPipeline, DismissedItemsAreRenewedByFreshListsOnly) {
    Pipeline rig;
    Item kept = pullRequest(2);
    kept.headCommitId = u"abc"_s;
    rig.github->results[pullRequests] = SourceResult::items({kept});
    // The issues answer fails, so stale, still in the kept issues state, gets no fresh listing.
    rig.github->results[issues] = SourceResult::failed(SourceFailure::offline);
    Item stale = pullRequest(8);
    rig.store->putStates({{issues, stateOf(Pellan::issues(), {stale})}});
    // kept was dismissed at(0), and stale 31 days before the refresh.
    rig.store->putDismissed({
        {kept.url, DismissedItem::of(kept, at(0))},
        {stale.url, DismissedItem::of(stale, at(1000 - 31 * day))},
    });
    rig.refresh();
    // kept, listed in a fresh answer, is renewed to the refresh time; stale is gone from the
    // dismissed items.
    EXPECT_EQ(rig.store->dismissed(),
              (DismissedItems{{kept.url, DismissedItem::of(kept, at(1000))}}));
}

TEST(RefreshPipeline, DroppingMarkedKeepsWhatChangedOrHasNoThread) {
    // Marks are at 100. a, updated at 100, is dropped because it changed no later than its mark.
    // b, updated at 101, is kept. The pull request carries no thread, and c has no mark.
    const DoneThreads marks{{u"a"_s, at(100)}, {u"b"_s, at(100)}};
    const QList<Item> items{threadItem(u"a"_s, 100), threadItem(u"b"_s, 101),
                            pullRequest(3, ItemState::open, 50), threadItem(u"c"_s, 0)};
    EXPECT_EQ(Item::droppingMarked(items, marks),
              (QList<Item>{threadItem(u"b"_s, 101), pullRequest(3, ItemState::open, 50),
                           threadItem(u"c"_s, 0)}));
    // With no marks the list comes back unchanged.
    EXPECT_EQ(Item::droppingMarked(items, {}), items);
}

// ---- Changes made while the sources are asked survive the refresh ----

QCoro::Task<void> storeItems(RefreshEngine* engine, TestStore* store, QString pellanId,
                             QList<Item> items) {
    // Writes items into pellanId's stored state as an engine change and awaits it, as an edit made
    // while a refresh waits would be. The lambda reads all states first, so the other Pellans are
    // written back as they were.
    RefreshEngine::Change<void> change = [store, pellanId, items](RefreshEngine&) {
        PellanStates states = store->states();
        states[pellanId].items = items;
        store->putStates(states);
        return nextTurn();
    };
    co_await engine->change<void>(std::move(change));
}

TEST(RefreshPipelineMeanwhile, AThreadPutBackDuringAFailingRefreshStaysListed) {
    Pipeline rig;
    const Item thread = threadItem(u"T"_s, 100);
    const Item other = threadItem(u"U"_s, 100);
    rig.store->putStates({{notifications, stateOf(Pellan::notifications(), {other})}});
    // Marked done: the thread left the list and is recorded as done.
    rig.store->putDone({{u"T"_s, at(100)}});
    rig.github->results[notifications] = SourceResult::failed(SourceFailure::offline);
    // GitHub refused: the thread goes back and its mark goes.
    rig.github->beforeAnswer = [&rig, thread, other]() {
        // Runs before the fake answers: the mark goes, and the thread is written back through the
        // engine while the refresh is under way.
        rig.store->putDone({});
        return storeItems(&rig.engine, rig.store.get(), notifications, {thread, other});
    };
    rig.refresh();
    // The failing refresh keeps the list written meanwhile, not the one it read before asking, and
    // still records the failure.
    EXPECT_EQ(rig.state(notifications).items, (QList<Item>{thread, other}));
    EXPECT_EQ(rig.state(notifications).failure, SourceFailure::offline);
}

TEST(RefreshPipelineMeanwhile, AReadMarkTakenBackDuringAFailingRefreshLeavesTheItemUnread) {
    Pipeline rig;
    Item read = threadItem(u"T"_s, 100, false);
    rig.store->putStates({{notifications, stateOf(Pellan::notifications(), {read})}});
    // T's mark equals its update time, 100, so T shows read before the refresh.
    rig.engine.markedRead()[notifications] = {{u"T"_s, at(100)}};
    rig.github->results[notifications] = SourceResult::failed(SourceFailure::offline);
    // While GitHub is being asked, the mark is cleared and T is stored unread.
    rig.github->beforeAnswer = [&rig]() {
        rig.engine.markedRead().clear();
        return storeItems(&rig.engine, rig.store.get(), notifications,
                          {threadItem(u"T"_s, 100, true)});
    };
    rig.refresh();
    // The cleared mark is not applied again, so T stays unread.
    EXPECT_EQ(rig.state(notifications).items, QList<Item>{threadItem(u"T"_s, 100, true)});
}

TEST(RefreshPipelineMeanwhile, LoadMoreKeepsLinearItemsPutBackMeanwhile) {
    Pipeline rig;
    const Item first = linearItem(u"i1"_s);
    const Item second = linearItem(u"i2"_s);
    // A deletion took the first issue out of the inbox.
    rig.store->putStates({{linearInbox, stateOf(Pellan::linearInbox(), {second})},
                          {pullRequests, stateOf(Pellan::pullRequests(), {}, 3)}});
    // The deletion failed: the issue goes back.
    rig.github->beforeAnswer = [&rig, first, second]() {
        // The hook runs during the GitHub fetch, yet it writes the Linear Pellan.
        return storeItems(&rig.engine, rig.store.get(), linearInbox, {first, second});
    };
    // Loads one more page of pullRequests: its three stored pages plus one.
    run(rig.engine.loadMore(pullRequests));
    EXPECT_EQ(rig.state(linearInbox).items, (QList<Item>{first, second}));
    EXPECT_EQ(rig.state(pullRequests).pages, 4);
}

// ---- Local overrides applied by a refresh ----

TEST(RefreshPipelineOverrides, ReadMarksArePrunedByFreshListsOnly) {
    Pipeline rig;
    // t1's mark at 100 is later than its stored update at 0; t2 is marked at 400.
    rig.engine.markedRead()[notifications] = {{u"t2"_s, at(400)}, {u"t1"_s, at(100)}};
    rig.github->results[notifications] = SourceResult::failed(SourceFailure::offline);
    rig.refresh();
    // The failed list prunes no marks, and t1 shows read under its mark.
    EXPECT_EQ(rig.engine.markedRead()[notifications].size(), 2);
    EXPECT_EQ(rig.state(notifications).items, QList<Item>{threadItem(u"t1"_s, 0, false)});

    // t2 was updated after its mark: it shows unread and its mark goes.
    rig.github->results[notifications] = SourceResult::items({threadItem(u"t2"_s, 500)});
    rig.refresh();
    EXPECT_EQ(rig.state(notifications).items, QList<Item>{threadItem(u"t2"_s, 500, true)});
    // t1's mark stays even though t1 is missing from the fresh list; only the mark outdated by
    // t2's update goes.
    EXPECT_EQ(rig.engine.markedRead()[notifications],
              (QMap<QString, QDateTime>{{u"t1"_s, at(100)}}));
}

TEST(RefreshPipelineOverrides, DeletedIssuesStayHiddenAndArePrunedByFreshLists) {
    Pipeline rig;
    // i2 is deleted at 500, the same time as its update; gone matches no issue.
    rig.engine.deletedIssues() = {{u"i2"_s, at(500)}, {u"gone"_s, at(500)}};
    rig.linear->results[linearInbox] = SourceResult::failed(SourceFailure::offline);
    rig.store->putStates(
        {{linearInbox, stateOf(Pellan::linearInbox(), {linearItem(u"i2"_s, 500)})}});
    rig.refresh();
    // i2 stays hidden even though the failed answer keeps the stored list, and no deletion is
    // pruned.
    EXPECT_TRUE(rig.state(linearInbox).items.isEmpty());
    EXPECT_EQ(rig.engine.deletedIssues().size(), 2);

    rig.linear->results[linearInbox] = SourceResult::items({linearItem(u"i2"_s, 500)});
    rig.refresh();
    // Listed again with an update no later than its deletion, i2 stays hidden, and gone, missing
    // from the fresh list, is pruned.
    EXPECT_TRUE(rig.state(linearInbox).items.isEmpty());
    EXPECT_EQ(rig.engine.deletedIssues(), (RefreshEngine::DeletedIssues{{u"i2"_s, at(500)}}));
}

} // namespace refreshpipelinetest
