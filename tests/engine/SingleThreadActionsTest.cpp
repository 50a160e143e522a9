/*
 * Tests how the refresh engine acts on one notification thread, by marking it done or
 * unsubscribing, against the fakes in EngineRig. Before the GitHub action is sent, the thread's
 * items leave the stored notifications list and its done mark is written. The Shown callback then
 * reports that state once. A refused answer puts the items back where they were and drops the
 * mark. Other cases cover a missing source, an unlisted thread, a state vanishing mid-action,
 * failing store writes, the follow-up refresh that refills an emptied list, and the putBack
 * placement rules. Gates and settle() pause the engine between its awaited steps, so refreshes or
 * second marks can cut in.
 */
#include "core/engine/RefreshEngine.h"

#include "tests/engine/EngineFakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace singlethreadactionstest {

// Pellan ids used as keys of the stored PellanStates.
const QString notifications = u"notifications"_s;
const QString issues = u"issues"_s;

QList<Item> itemsOf(const PellanStates& states, const QString& pellanId) {
    return states.value(pellanId).items;
}

// A pull-request item with no thread key. It sits among thread items to show that take-out and
// put-back leave key-less items where they are.
Item withoutThread(int number) {
    Item item = pullRequest(number);
    item.unread = true;
    return item;
}

// Read-modify-write of the whole state map, so states of other pellans, such as the issues state
// stored later in a test, survive. Only the notifications entry is replaced, with its cut-off set
// or cleared.
void storeNotifications(EngineRig& rig, QList<Item> items,
                        std::optional<CutOff> cutOff = std::nullopt) {
    PellanStates states = rig.store->states();
    PellanState state = stateOf(Pellan::notifications(), std::move(items));
    state.cutOff = std::move(cutOff);
    states.insert(notifications, state);
    rig.store->putStates(states);
}

// ---- Taking a thread out and putting it back ----

enum class Act { markDone, unsubscribe };

// One parametrised case: which act to perform, the fake GitHub answer to it, and whether the
// refused items must end up back in the store.
struct AnswerCase {
    const char* name;
    Act act;
    ActionResult answer;
    bool comesBack;
};

using pellans::test::PrintTo;

class ActingOnAThread : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ActingOnAThread, TakesItsItemsOutFirstAndPutsThemBackWhenRefused) {
    const AnswerCase& c = GetParam();
    EngineRig rig;
    // The thread's later item in list order carries the earlier date; the mark takes it.
    const QList<Item> listed{threadItem(u"X"_s, 0), threadItem(u"T"_s, 30), withoutThread(7),
                             threadItem(u"T"_s, 20), threadItem(u"Y"_s, 0)};
    storeNotifications(rig, listed);
    PellanStates states = rig.store->states();
    // An issues state also lists a T item. The test checks that it is untouched, since only the
    // notifications list is taken from.
    states.insert(issues, stateOf(Pellan::issues(), {threadItem(u"T"_s, 5)}));
    rig.store->putStates(states);
    const QString sent = c.act == Act::markDone ? u"done T"_s : u"unsubscribe T"_s;
    // One queued answer for the single expected send. With no gate, the fake answers at once.
    rig.github->acts[sent] = {{c.answer, nullptr}};

    ShownProbe shown{&rig};
    if (c.act == Act::markDone)
        run(rig.engine.markDone(u"T"_s, shown.callback()));
    else
        run(rig.engine.unsubscribe(u"T"_s, shown.callback()));

    // The callback fires exactly once, after the take-out and before the answer, so even refused
    // cases see T gone and marked with the date 20.
    EXPECT_EQ(shown.calls, 1);
    EXPECT_TRUE(shown.actions.isEmpty());
    const QList<Item> without{threadItem(u"X"_s, 0), withoutThread(7), threadItem(u"Y"_s, 0)};
    EXPECT_EQ(itemsOf(shown.states, notifications), without);
    EXPECT_EQ(shown.done, (DoneThreads{{u"T"_s, at(20)}}));
    EXPECT_EQ(itemsOf(shown.states, issues), QList<Item>{threadItem(u"T"_s, 5)});

    // Sent once: a refusal is never retried.
    EXPECT_EQ(rig.github->actions, QStringList{sent});
    // After the answer: success keeps the removal and the mark. Every refusal restores the
    // original five items in their original order and leaves no marks.
    const PellanStates after = rig.store->states();
    EXPECT_EQ(itemsOf(after, notifications), c.comesBack ? listed : without);
    const DoneThreads marked{{u"T"_s, at(20)}};
    EXPECT_EQ(rig.store->done(), c.comesBack ? DoneThreads() : marked);
    // Neither outcome records a failure on the notifications state.
    EXPECT_EQ(after.value(notifications).failure, std::nullopt);
    EXPECT_EQ(itemsOf(after, issues), QList<Item>{threadItem(u"T"_s, 5)});
}

// Rate-limited, needs-sign-in and offline answers all count as refusals and bring the thread back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActingOnAThread,
    ::testing::Values(AnswerCase{"doneSucceeds", Act::markDone, ActionResult::succeeded(), false},
                      AnswerCase{"doneRateLimited", Act::markDone,
                                 ActionResult::failed(SourceFailure::rateLimited, at(5000)), true},
                      AnswerCase{"doneNeedsSignIn", Act::markDone,
                                 ActionResult::failed(SourceFailure::needsSignIn), true},
                      AnswerCase{"unsubscribeSucceeds", Act::unsubscribe, ActionResult::succeeded(),
                                 false},
                      AnswerCase{"unsubscribeOffline", Act::unsubscribe,
                                 ActionResult::failed(SourceFailure::offline), true}),
    [](const auto& info) { return std::string(info.param.name); });

// With no GitHub source the engine stops before any store access, so the store log stays empty and
// nothing is shown or sent.
TEST(ActingOnAThread, WithoutGitHubReadsShowsAndSendsNothing) {
    EngineRig rig;
    rig.engine.setSource(nullptr, SourceName::github);
    storeNotifications(rig, {threadItem(u"T"_s, 0)});
    ShownProbe shown{&rig};
    run(rig.engine.markDone(u"T"_s, shown.callback()));
    EXPECT_EQ(shown.calls, 0);
    EXPECT_TRUE(rig.store->log.isEmpty());
    EXPECT_TRUE(rig.github->actions.isEmpty());
}

// Marking a thread absent from the list reads the states once ("pellanStates") and then stops: no
// write, no send, no callback.
TEST(ActingOnAThread, AThreadThatIsNotListedChangesNothing) {
    EngineRig rig;
    storeNotifications(rig, {threadItem(u"U"_s, 0), withoutThread(1)});
    ShownProbe shown{&rig};
    run(rig.engine.markDone(u"T"_s, shown.callback()));
    EXPECT_EQ(shown.calls, 0);
    EXPECT_TRUE(rig.github->actions.isEmpty());
    EXPECT_EQ(rig.store->log, (QStringList{u"pellanStates"_s}));
}

// The "doneThreads" gate holds the engine after it has read the states. The states are then
// emptied under it, so the take-out finds nothing to write, yet the mark is still stored and the
// action still sent.
TEST(ActingOnAThread, AStateGoneBetweenTheReadsWritesNoStatesButStillTheMark) {
    EngineRig rig;
    storeNotifications(rig, {threadItem(u"T"_s, 10)});
    Gate held;
    rig.store->gates[u"doneThreads"_s] = &held;
    ShownProbe shown{&rig};
    auto acting = rig.engine.markDone(u"T"_s, shown.callback());
    // Lets the engine run up to the closed gate before the states are removed.
    settle();
    rig.store->putStates({});
    held.open();
    run(std::move(acting));

    EXPECT_FALSE(rig.store->log.contains(u"setPellanStates"_s));
    EXPECT_EQ(rig.store->done(), (DoneThreads{{u"T"_s, at(10)}}));
    EXPECT_EQ(shown.calls, 1);
    EXPECT_EQ(rig.github->actions, QStringList{u"done T"_s});
}

struct TakeOutFailureCase {
    const char* name;
    QString failing;
};

class TakeOutThatCannotBeStored : public ::testing::TestWithParam<TakeOutFailureCase> {};

// Whichever of the two writes fails, markDone throws StorageError before showing or sending, and
// the stored list and marks end as they began.
TEST_P(TakeOutThatCannotBeStored, FailsBeforeShowingWithTheItemsInPlace) {
    EngineRig rig;
    const QList<Item> listed{threadItem(u"T"_s, 10), threadItem(u"U"_s, 0)};
    storeNotifications(rig, listed);
    rig.store->failing = {GetParam().failing};
    ShownProbe shown{&rig};
    EXPECT_THROW(run(rig.engine.markDone(u"T"_s, shown.callback())), StorageError);
    EXPECT_EQ(shown.calls, 0);
    EXPECT_TRUE(rig.github->actions.isEmpty());
    EXPECT_EQ(itemsOf(rig.store->states(), notifications), listed);
    EXPECT_TRUE(rig.store->done().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeOutThatCannotBeStored,
                         ::testing::Values(TakeOutFailureCase{"statesWrite", u"setPellanStates"_s},
                                           TakeOutFailureCase{"doneWrite", u"setDoneThreads"_s}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The follow-up refresh ----

struct FollowUpCase {
    // Fields of a follow-up case: the items listed, whether the list has a loadMore cut-off, and
    // whether the pellan shows unread items only.
    const char* name;
    QList<Item> listed;
    bool cutOff;
    bool unreadsOnly;
    // The pages the follow-up asks for; absent: no follow-up.
    std::optional<QMap<QString, qint64>> pages;
};

class FollowUpRefresh : public ::testing::TestWithParam<FollowUpCase> {};

// Takes T out of a list and checks whether the engine queues a refresh of notifications to refill
// what is left.
TEST_P(FollowUpRefresh, FillsAListLeftWithNothingToShow) {
    const FollowUpCase& c = GetParam();
    EngineRig rig;
    storeNotifications(rig, c.listed,
                       c.cutOff ? std::optional(CutOff::loadMore(50)) : std::nullopt);
    if (c.unreadsOnly)
        run(rig.store->setUnreadsOnly({notifications}));
    // The follow-up refresh returns no items, so the test only checks what was asked for.
    rig.github->results = {{notifications, SourceResult::items({})}};
    std::optional<bool> queuedBeforeSending;
    // Records whether a refresh was already queued (engine not idle) at the moment the action is
    // sent, proving the follow-up is queued before sending.
    rig.github->onAction = [&](const QString&) { queuedBeforeSending = !rig.engine.isIdle(); };

    run(rig.engine.markDone(u"T"_s, RefreshEngine::Shown(nothingToShow)));
    settle();

    // A follow-up is queued before sending exactly in the cases that expect pages.
    EXPECT_EQ(queuedBeforeSending, c.pages.has_value());
    if (c.pages) {
        ASSERT_EQ(rig.github->fetches.size(), 1);
        EXPECT_EQ(rig.github->fetches[0].pellanIds, QList<QString>{notifications});
        EXPECT_EQ(rig.github->fetches[0].pages, *c.pages);
    } else {
        EXPECT_TRUE(rig.github->fetches.isEmpty());
    }
}

// A follow-up happens only with a cut-off and nothing left to show. In restAllRead the one
// remaining item U is read while unreads-only is on, and two pages are asked. When nothing at all
// remains, the page map is empty. A missing cut-off, an unread item left, or a read item that is
// still shown means no fetch.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowUpRefresh,
    ::testing::Values(
        FollowUpCase{"restAllRead",
                     {threadItem(u"T"_s, 0), threadItem(u"U"_s, 0, false)},
                     true,
                     true,
                     QMap<QString, qint64>{{u"notifications"_s, 2}}},
        FollowUpCase{"nothingLeft", {threadItem(u"T"_s, 0)}, true, true, QMap<QString, qint64>{}},
        FollowUpCase{
            "nothingLeftShowingAll", {threadItem(u"T"_s, 0)}, true, false, QMap<QString, qint64>{}},
        FollowUpCase{"noCutOff",
                     {threadItem(u"T"_s, 0), threadItem(u"U"_s, 0, false)},
                     false,
                     true,
                     std::nullopt},
        FollowUpCase{"anUnreadItemLeft",
                     {threadItem(u"T"_s, 0), threadItem(u"U"_s, 0, true)},
                     true,
                     true,
                     std::nullopt},
        FollowUpCase{"aReadItemShown",
                     {threadItem(u"T"_s, 0), threadItem(u"U"_s, 0, false)},
                     true,
                     false,
                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Putting back ----

struct PutBackCase {
    // Fields of a put-back case: the list stored before, the pairs of item and former index handed
    // to putBack, and the list expected after.
    const char* name;
    QList<Item> stored;
    QList<RefreshEngine::PutBack> back;
    QList<Item> expected;
};

class PuttingBack : public ::testing::TestWithParam<PutBackCase> {};

TEST_P(PuttingBack, ReturnsItemsToTheirOldPlaces) {
    const PutBackCase& c = GetParam();
    EngineRig rig;
    storeNotifications(rig, c.stored);
    run(rig.engine.putBack(c.back, notifications, std::nullopt));
    EXPECT_EQ(itemsOf(rig.store->states(), notifications), c.expected);
}

// t1 and t2 share the thread key T and differ only in their dates.
const Item a = threadItem(u"A"_s, 0);
const Item b = threadItem(u"B"_s, 0);
const Item t1 = threadItem(u"T"_s, 1);
const Item t2 = threadItem(u"T"_s, 2);

// Traces: t1 at index 5 in a two-item list is appended. t1 at 1 and t2 at 3 go in ascending order,
// giving a,t1,b,t2. t1 is skipped because t2 already lists T. In an empty list both items are
// appended in order. The key-less withoutThread(2) is not put back, while a goes to index 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PuttingBack,
    ::testing::Values(PutBackCase{"beyondTheEndGoesToTheEnd", {a, b}, {{t1, 5}}, {a, b, t1}},
                      PutBackCase{"bothItemsOfAThread", {a, b}, {{t1, 1}, {t2, 3}}, {a, t1, b, t2}},
                      PutBackCase{"aKeyListedAgainIsNotDuplicated", {a, t2}, {{t1, 0}}, {a, t2}},
                      PutBackCase{"intoAnEmptyList", {}, {{t1, 1}, {t2, 3}}, {t1, t2}},
                      PutBackCase{"withoutAKeyNextToOneWithout",
                                  {withoutThread(1)},
                                  {{withoutThread(2), 0}, {a, 0}},
                                  {a, withoutThread(1)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A given failure is written onto the state, and b at index 0 lands before a.
TEST(PuttingBack, RecordsAGivenFailureAndLeavesOthersAlone) {
    EngineRig rig;
    storeNotifications(rig, {a});
    run(rig.engine.putBack({{b, 0}}, notifications, SourceFailure::needsSignIn));
    EXPECT_EQ(rig.store->states().value(notifications).failure, SourceFailure::needsSignIn);
    EXPECT_EQ(itemsOf(rig.store->states(), notifications), (QList<Item>{b, a}));
    // Nothing for a Pellan without item keys, and nothing written without a state.
    rig.store->log.clear();
    run(rig.engine.putBack({{b, 0}}, u"pull-requests"_s, std::nullopt));
    EXPECT_TRUE(rig.store->log.isEmpty());
    run(rig.engine.putBack({{b, 0}}, u"linear-inbox"_s, std::nullopt));
    EXPECT_EQ(rig.store->log, QStringList{u"pellanStates"_s});
}

// ---- Put-back against later writers of the mark ----

TEST(ActingOnAThread, ARefusedActionLeavesAnItemARefreshBroughtBackAlone) {
    EngineRig rig;
    const QList<Item> listed{a,
                             threadItem(u"T"_s, 10),
                             b,
                             threadItem(u"U"_s, 0),
                             threadItem(u"V"_s, 0),
                             threadItem(u"W"_s, 0)};
    storeNotifications(rig, listed);
    Gate held;
    rig.github->acts[u"done T"_s] = {{ActionResult::failed(SourceFailure::other), &held}};
    auto first = rig.engine.markDone(u"T"_s, RefreshEngine::Shown(nothingToShow));
    settle();

    // The thread changed meanwhile: a refresh lists it again, and its mark goes.
    rig.github->results = {{notifications, SourceResult::items({threadItem(u"T"_s, 50), a})}};
    rig.refresh(notifications, 0);
    // The refresh has already removed the mark before the refusal arrives.
    ASSERT_TRUE(rig.store->done().isEmpty());

    held.open();
    run(std::move(first));
    EXPECT_EQ(itemsOf(rig.store->states(), notifications),
              (QList<Item>{threadItem(u"T"_s, 50), a}));
    EXPECT_TRUE(rig.store->done().isEmpty());
}

// T was at index 5. The list shrinks to two items while the action waits, so the refused put-back
// appends T after b.
TEST(ActingOnAThread, APutBackAfterTheListShrankPutsTheItemAtTheEnd) {
    EngineRig rig;
    const Item t = threadItem(u"T"_s, 10);
    storeNotifications(rig, {threadItem(u"P"_s, 0), threadItem(u"Q"_s, 0), threadItem(u"R"_s, 0),
                             threadItem(u"S"_s, 0), a, t, b});
    Gate held;
    rig.github->acts[u"done T"_s] = {{ActionResult::failed(SourceFailure::other), &held}};
    auto acting = rig.engine.markDone(u"T"_s, RefreshEngine::Shown(nothingToShow));
    settle();
    storeNotifications(rig, {a, b});
    held.open();
    run(std::move(acting));
    EXPECT_EQ(itemsOf(rig.store->states(), notifications), (QList<Item>{a, b, t}));
}

class ASecondMarkOfTheThread : public ::testing::TestWithParam<bool> {};

// A refresh relists T with the date 50 and a second markDone of it succeeds. In either answer
// order, the refused first action must not undo the second mark or bring T back.
TEST_P(ASecondMarkOfTheThread, StaysWhenTheFirstActionIsRefused) {
    const bool secondAnswersFirst = GetParam();
    EngineRig rig;
    storeNotifications(rig, {a, threadItem(u"T"_s, 10)});
    Gate first;
    Gate second;
    rig.github->acts[u"done T"_s] = {{ActionResult::failed(SourceFailure::other), &first},
                                     {ActionResult::succeeded(), &second}};
    auto refused = rig.engine.markDone(u"T"_s, RefreshEngine::Shown(nothingToShow));
    settle();

    // A refresh brings the thread back, updated; the user marks it done again.
    rig.github->results = {{notifications, SourceResult::items({a, threadItem(u"T"_s, 50)})}};
    rig.refresh(notifications, 0);
    ASSERT_EQ(itemsOf(rig.store->states(), notifications).size(), 2);
    auto again = rig.engine.markDone(u"T"_s, RefreshEngine::Shown(nothingToShow));
    settle();
    ASSERT_EQ(rig.github->actions, (QStringList{u"done T"_s, u"done T"_s}));

    if (secondAnswersFirst) {
        second.open();
        run(std::move(again));
    }
    first.open();
    run(std::move(refused));
    if (!secondAnswersFirst) {
        second.open();
        run(std::move(again));
    }

    EXPECT_EQ(rig.store->done(), (DoneThreads{{u"T"_s, at(50)}}));
    EXPECT_EQ(itemsOf(rig.store->states(), notifications), QList<Item>{a});
}

// Runs the race twice: the second answer arrives before the first, or after it.
INSTANTIATE_TEST_SUITE_P(Orders, ASecondMarkOfTheThread, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "secondAnswersFirst" : "secondAnswersLast");
});

} // namespace singlethreadactionstest
