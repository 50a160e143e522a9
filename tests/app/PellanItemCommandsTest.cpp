// The frame of every command and the commands that edit Pellans and their items.

#include "tests/app/CommandRig.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace pellanitemcommandstest {

// These are the four events a successful edit appends after its local render, in this order: the
// refresh starts, the engine refreshes, the refresh renders, and the refresh finishes.
const QStringList refreshed{u"refreshStarted"_s, u"engine.refresh"_s, u"render refresh"_s,
                            u"refreshFinished"_s};

// Returns first followed by second, so then({a}, {b, c}) gives {a, b, c}; first is taken by value,
// which leaves the caller's list untouched.
QStringList then(QStringList first, const QStringList& second) {
    first.append(second);
    return first;
}

TEST(PellanCommandsRun, SwitchingAPellanEditsOnTheWorkChainThenRefreshes) {
    CommandRig rig;
    rig.started();

    // The false argument switches the Pellan off. Afterwards only "issues" has switchedOff set,
    // and every other stored Pellan stays on.
    EXPECT_TRUE(rig.run(AppCommand::switchPellan(u"issues"_s, false)));

    // The store write happens inside engine.exclusively, then comes one local render, and only
    // then the refresh sequence.
    EXPECT_EQ(*rig.events,
              then({u"engine.exclusively"_s, u"store.setPellans"_s, u"render local"_s}, refreshed));
    for (const Pellan& pellan : rig.storedPellans())
        EXPECT_EQ(pellan.switchedOff, pellan.id == u"issues"_s) << pellan.id.toStdString();
}

TEST(PellanCommandsRun, AFailedEditRendersLogsAndDoesNotRefresh) {
    CommandRig rig;
    rig.started();
    // Makes the store's setPellans throw, so the edit fails after it has entered the exclusive
    // section.
    rig.store->failing.insert(u"setPellans"_s);
    const CommandsLog log;

    EXPECT_FALSE(rig.run(AppCommand::switchPellan(u"issues"_s, false)));

    // A failed edit still renders locally, but the refresh events never follow; the logged error
    // carries the store's own message.
    EXPECT_EQ(*rig.events,
              (QStringList{u"engine.exclusively"_s, u"store.setPellans"_s, u"render local"_s}));
    EXPECT_EQ(log.errors(), QStringList{u"App command failed: setPellans failed"_s});
}

TEST(PellanCommandsRun, MovingReordersWithinTheSourceThenRefreshes) {
    CommandRig rig;
    rig.started();

    // Moves the Pellan at index 2 to index 0 within the GitHub source. The moved Pellan lands
    // first, and linear-inbox stays last because the move never crosses sources.
    EXPECT_TRUE(rig.run(AppCommand::move({2}, 0, SourceName::github)));

    EXPECT_EQ(*rig.events,
              then({u"engine.exclusively"_s, u"store.setPellans"_s, u"render local"_s}, refreshed));
    QStringList order;
    for (const Pellan& pellan : rig.storedPellans())
        order.append(pellan.id);
    EXPECT_EQ(order, (QStringList{u"issues"_s, u"notifications"_s, u"pull-requests"_s,
                                  u"linear-inbox"_s}));
}

TEST(PellanCommandsRun, DismissingKeepsOneEntryWithTheLatestTime) {
    Item listed = threadItem(u"t1"_s);
    listed.headCommitId = u"abc"_s;
    // The notifications Pellan starts with the listed item, so the dismissal has an item to
    // snapshot.
    CommandRig rig({{Pellan::notifications().id, stateOf({listed})}});
    rig.started();

    EXPECT_TRUE(rig.run(AppCommand::dismiss(listed.url)));
    EXPECT_EQ(*rig.events,
              then({u"engine.exclusively"_s, u"store.setDismissedItems"_s, u"render local"_s},
                   refreshed));
    // The second dismissal happens sixty seconds later on the rig's clock.
    rig.clock.advanceSeconds(60);
    EXPECT_TRUE(rig.run(AppCommand::dismiss(listed.url)));

    const DismissedItems dismissed = rig.storedDismissed();
    ASSERT_EQ(dismissed.size(), 1);
    // The single entry carries at(60), which is the second dismissal's time. It replaces the first
    // one's at(0), while the snapshot still holds the listed item's headCommitId.
    EXPECT_EQ(dismissed.value(listed.url), DismissedItem::of(listed, at(60)));
    EXPECT_EQ(dismissed.value(listed.url).headCommitId, u"abc"_s);
}

TEST(PellanCommandsRun, DismissingAnUnlistedAddressStoresAnEmptySnapshot) {
    CommandRig rig;
    rig.started();
    // No Pellan lists this address.
    const Url elsewhere(u"https://github.com/o/r/pull/9"_s);

    EXPECT_TRUE(rig.run(AppCommand::dismiss(elsewhere)));

    const DismissedItems dismissed = rig.storedDismissed();
    ASSERT_TRUE(dismissed.contains(elsewhere));
    // With no listed item to copy, the entry is an empty snapshot stamped with the clock's
    // starting time, at(0).
    EXPECT_TRUE(dismissed.value(elsewhere).isEmptySnapshot());
    EXPECT_EQ(dismissed.value(elsewhere).seenAt, at(0));
}

TEST(PellanCommandsRun, LoadingMoreRendersWithItsOwnOriginAndNoRefresh) {
    CommandRig rig;
    rig.started();

    EXPECT_TRUE(rig.run(AppCommand::loadMore(u"issues"_s)));

    // loadMore calls the engine directly, with no exclusive section and no store write. Its render
    // names its own origin, and no refresh follows.
    EXPECT_EQ(*rig.events,
              (QStringList{u"engine.loadMore issues"_s, u"render loadMore(issues)"_s}));
}

TEST(PellanCommandsRun, TogglingUnreadsOnlyTwiceLeavesTheSet) {
    CommandRig rig;
    rig.started();

    // The id does not have to name a stored Pellan, because the set holds whatever id is toggled.
    // The first toggle adds it, the second removes it, and neither one refreshes.
    EXPECT_TRUE(rig.run(AppCommand::toggleUnreadsOnly(u"no-such-pellan"_s)));
    EXPECT_EQ(rig.renders.back().state.unreadsOnly, QSet<QString>{u"no-such-pellan"_s});
    EXPECT_TRUE(rig.run(AppCommand::toggleUnreadsOnly(u"no-such-pellan"_s)));
    EXPECT_TRUE(rig.renders.back().state.unreadsOnly.isEmpty());

    EXPECT_EQ(*rig.events,
              (QStringList{u"engine.exclusively"_s, u"store.setUnreadsOnly"_s, u"render local"_s,
                           u"engine.exclusively"_s, u"store.setUnreadsOnly"_s, u"render local"_s}));
}

// Each case holds the test name, the address, the optional thread to mark read, and the exact
// events expected.
struct OpenCase {
    const char* name;
    QString url;
    std::optional<QString> threadId;
    QStringList events;
};

using pellans::test::PrintTo;

class OpenCommand : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenCommand, OpensOnlySourcePagesAndMarksTheirThreadRead) {
    const OpenCase& c = GetParam();
    CommandRig rig;
    rig.started();

    EXPECT_TRUE(rig.run(AppCommand::open(Url(c.url), c.threadId)));

    EXPECT_EQ(*rig.events, c.events);
}

// A non-source host such as example.com produces no events at all, not even the open. A source
// page without a thread only opens. With a thread, the open is followed by marking the thread read
// and two local renders.
INSTANTIATE_TEST_SUITE_P(
    Pages, OpenCommand,
    ::testing::Values(OpenCase{"elsewhere", u"https://example.com/o/r/issues/1"_s, u"t1"_s, {}},
                      OpenCase{"pageWithoutThread",
                               u"https://github.com/o/r/issues/1"_s,
                               std::nullopt,
                               {u"open https://github.com/o/r/issues/1"_s}},
                      OpenCase{"pageWithThread",
                               u"https://github.com/o/r/issues/1"_s,
                               u"t1"_s,
                               {u"open https://github.com/o/r/issues/1"_s,
                                u"engine.markThreadRead t1"_s, u"render local"_s,
                                u"render local"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PellanCommandsRun, AFailedOpenIsACommandFailure) {
    CommandRig rig;
    rig.started();
    // Makes the open report "no browser".
    rig.failOpen = true;
    const CommandsLog log;

    EXPECT_FALSE(rig.run(AppCommand::open(Url(u"https://linear.app/t/issue/X-1"_s), u"t1"_s)));

    // A linear.app address counts as a source page, because the open is attempted. After the
    // failed open nothing follows, so t1 is never marked read.
    EXPECT_EQ(*rig.events, QStringList{u"open https://linear.app/t/issue/X-1"_s});
    EXPECT_EQ(log.errors(), QStringList{u"App command failed: no browser"_s});
}

TEST(PellanCommandsRun, DismissingTheDroppedPellansStoresAnEmptyList) {
    CommandRig rig;
    rig.started();

    EXPECT_TRUE(rig.run(AppCommand::dismissDroppedPellans()));

    EXPECT_EQ(*rig.events, (QStringList{u"engine.exclusively"_s, u"store.setDroppedPellans"_s,
                                        u"render local"_s}));
    // The stored value is an empty list, not an absent one.
    EXPECT_EQ(run(rig.store->droppedPellans()), std::optional<QList<QString>>(QList<QString>()));
    EXPECT_FALSE(rig.renders.back().state.droppedPellansNote.has_value());
}

TEST(PellanCommandsRun, ViewingRecentlyFinishedRecordsThemSeen) {
    FinishedItem merged;
    merged.url = Url(u"https://github.com/o/r/pull/7"_s);
    merged.repository = u"o/r"_s;
    merged.title = u"Merged"_s;
    merged.state = FinishedItem::State::merged;
    merged.finishedAt = at(-30);
    PellanState state = stateOf({});
    // The pull-requests Pellan starts with one finished item, finished at at(-30).
    state.finished = {merged};
    CommandRig rig({{Pellan::pullRequests().id, state}});
    rig.started();

    EXPECT_TRUE(rig.run(AppCommand::notch(NotchCommand::viewRecentlyFinished(u"pull-requests"_s))));
    // Viewing records each finished item's url together with its finishedAt time.
    EXPECT_EQ(rig.renders.back().state.seenFinished, (SeenFinishedMap{{merged.url, at(-30)}}));

    // A Pellan without a stored state saves the map as it was.
    EXPECT_TRUE(rig.run(AppCommand::notch(NotchCommand::viewRecentlyFinished(u"issues"_s))));
    EXPECT_EQ(rig.renders.back().state.seenFinished, (SeenFinishedMap{{merged.url, at(-30)}}));
    // Both views write the store, including the second one, which leaves the map unchanged.
    EXPECT_EQ(rig.events->count(u"store.setSeenFinishedItems"_s), 2);
}

} // namespace pellanitemcommandstest
