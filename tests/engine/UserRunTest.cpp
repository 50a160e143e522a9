/*
 * Tests UserRun<AllThreadsRun>, a holder of one optional run plus a ticket counter. Its operations
 * (start, update, advance, clear, reset, set, resume) store through a keep callback and then tell
 * an observer. Tickets let a caller check that its run is still the held one, and updates with
 * stale tickets are ignored. The Holder helper logs both callbacks into one list, and a Gate can
 * stall the next keep to expose callback ordering. The last tests check the engine's own holders:
 * the all-threads one writes through the store and tolerates a failed write, while the Linear ones
 * keep nothing.
 */
#include "core/engine/UserRun.h"
#include "core/model/AllThreadsRun.h"
#include "core/model/LinearRunValues.h"

#include "tests/engine/EngineFakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace userruntest {

using Action = AllThreadsAction;
using Step = AllThreadsRun::Step;

// Short builders for runs in each step, with the third field false. Only the action, the counted
// or answered numbers and the step kind vary between tests.
AllThreadsRun counting(Action action, qint64 counted = 0) {
    return {action, Step::counting(counted), false};
}
AllThreadsRun confirming(Action action) {
    return {action, Step::confirming({}), false};
}
AllThreadsRun sending(Action action, qint64 answered = 0) {
    return {action, Step::sending(AllThreadsRun::Sending{3, answered, 0, {}, {}, {}}), false};
}
AllThreadsRun ended(Action action) {
    return {action, Step::ended(3, 0), false};
}

// Renders a run as text such as "done counting 0" or "none", so callback logs compare as plain
// strings.
QString describe(const std::optional<AllThreadsRun>& run) {
    if (!run)
        return u"none"_s;
    QString text = run->action == Action::done ? u"done "_s : u"unsubscribe "_s;
    if (const auto* step = run->step.asCounting())
        return text + u"counting "_s + QString::number(step->counted);
    if (run->step.asConfirming())
        return text + u"confirming"_s;
    if (const auto* step = run->step.asSending())
        return text + u"sending "_s + QString::number(step->answered);
    return text + u"ended"_s;
}

// Waits on the gate only when one is given and still closed, then appends one line, so a gated
// keep lands in the log late.
QCoro::Task<void> record(QStringList* log, QString what, std::optional<AllThreadsRun> run,
                         Gate* gate) {
    if (gate && !gate->isOpen())
        co_await gate->wait();
    log->append(what + u" "_s + describe(run));
}

// A holder whose two callbacks write to one log; the next `keep` waits at `keepGate`.
struct Holder {
    QStringList log;
    Gate* keepGate = nullptr;
    // The keep callback takes keepGate with std::exchange, so only the next keep waits and later
    // ones go through at once.
    UserRun<AllThreadsRun> run{[this](std::optional<AllThreadsRun> value) {
        return record(&log, u"keep"_s, std::move(value), std::exchange(keepGate, nullptr));
    }};

    Holder() { observe(u"changed"_s); }
    // Lets pending callback coroutines finish before log and run, which the callbacks point into,
    // are destroyed.
    ~Holder() { settle(); }

    // Replaces the change callback. An operation already under way still tells the callback that
    // was set when it stored.
    void observe(const QString& name) {
        run.observe([this, name](std::optional<AllThreadsRun> value) {
            return record(&log, name, std::move(value), nullptr);
        });
    }
    // Puts a run in place with a ticket, and forgets the callbacks it caused.
    UserRunTicket hold(AllThreadsRun value) {
        // resume installs the run and raises the ticket. The log is cleared so each test sees only
        // the callbacks of the step it checks.
        const UserRunTicket ticket = test::run(run.resume(std::move(value)));
        log.clear();
        return ticket;
    }
};

// A fresh holder's first start returns ticket 1, and keep is logged before changed.
TEST(UserRun, StartOnANewHolderGivesTicketOneThenKeepsThenTells) {
    Holder holder;
    const auto ticket = run(holder.run.start(counting(Action::done)));
    EXPECT_EQ(ticket, std::optional<UserRunTicket>(1));
    EXPECT_EQ(holder.run.current(), counting(Action::done));
    EXPECT_EQ(holder.log, (QStringList{u"keep done counting 0"_s, u"changed done counting 0"_s}));
}

struct StartCase {
    const char* name;
    std::optional<AllThreadsRun> held;
    AllThreadsRun started;
    bool allowed;
};

using pellans::test::PrintTo;

class UserRunStart : public ::testing::TestWithParam<StartCase> {};

// Start is refused while a run of the same action is counting or confirming, and while any run is
// sending. It is allowed when nothing is held, over an ended run, or over another action still
// counting or confirming. A refused start returns no ticket, keeps the count and calls nothing.
TEST_P(UserRunStart, FollowsTheReplaceRule) {
    const StartCase& c = GetParam();
    Holder holder;
    if (c.held)
        holder.hold(*c.held);
    const UserRunTicket before = holder.run.tickets();
    const auto ticket = run(holder.run.start(c.started));
    if (c.allowed) {
        EXPECT_EQ(ticket, std::optional<UserRunTicket>(before + 1));
        EXPECT_EQ(holder.run.current(), c.started);
        EXPECT_EQ(holder.log, (QStringList{u"keep "_s + describe(c.started),
                                           u"changed "_s + describe(c.started)}));
    } else {
        EXPECT_EQ(ticket, std::nullopt);
        EXPECT_EQ(holder.run.tickets(), before);
        EXPECT_EQ(holder.run.current(), c.held);
        EXPECT_TRUE(holder.log.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserRunStart,
    ::testing::Values(
        StartCase{"nothingHeld", std::nullopt, counting(Action::done), true},
        StartCase{"sameChoiceCounting", counting(Action::done), counting(Action::done), false},
        StartCase{"sameChoiceConfirming", confirming(Action::done), counting(Action::done), false},
        StartCase{"otherChoiceCounting", counting(Action::done), counting(Action::unsubscribe),
                  true},
        StartCase{"otherChoiceConfirming", confirming(Action::done), counting(Action::unsubscribe),
                  true},
        StartCase{"sendingSameChoice", sending(Action::done), counting(Action::done), false},
        StartCase{"sendingOtherChoice", sending(Action::done), counting(Action::unsubscribe),
                  false},
        StartCase{"overEnded", ended(Action::done), counting(Action::done), true}),
    [](const auto& info) { return std::string(info.param.name); });

// The update with the replaced run's ticket is dropped silently. The newer ticket updates the run
// and calls both callbacks.
TEST(UserRun, AReplacedRunsLaterUpdatesChangeNothing) {
    Holder holder;
    const auto old = run(holder.run.start(counting(Action::done)));
    const auto newer = run(holder.run.start(counting(Action::unsubscribe)));
    ASSERT_TRUE(old && newer);
    holder.log.clear();

    run(holder.run.update(counting(Action::done, 7), *old));
    EXPECT_FALSE(holder.run.isCurrent(*old));
    EXPECT_EQ(holder.run.current(), counting(Action::unsubscribe));
    EXPECT_TRUE(holder.log.isEmpty());

    run(holder.run.update(counting(Action::unsubscribe, 4), *newer));
    EXPECT_EQ(holder.run.current(), counting(Action::unsubscribe, 4));
    EXPECT_EQ(holder.log,
              (QStringList{u"keep unsubscribe counting 4"_s, u"changed unsubscribe counting 4"_s}));
}

// Even with the current ticket count, update does nothing once clear has emptied the holder.
TEST(UserRun, UpdateWithoutAHeldRunChangesNothing) {
    Holder holder;
    const UserRunTicket ticket = holder.hold(counting(Action::done));
    run(holder.run.clear());
    holder.log.clear();
    run(holder.run.update(counting(Action::done, 2), holder.run.tickets()));
    EXPECT_EQ(holder.run.current(), std::nullopt);
    EXPECT_TRUE(holder.log.isEmpty());
    EXPECT_FALSE(holder.run.isCurrent(ticket));
}

// advance replaces only a confirming run, returning the next ticket. From nothing, counting or
// sending it returns nullopt and calls nothing.
TEST(UserRun, AdvanceMovesOnlyARunThatAsks) {
    Holder holder;
    EXPECT_EQ(run(holder.run.advance(sending(Action::done))), std::nullopt);

    holder.hold(counting(Action::done));
    EXPECT_EQ(run(holder.run.advance(sending(Action::done))), std::nullopt);
    EXPECT_EQ(holder.run.current(), counting(Action::done));

    const UserRunTicket asking = holder.hold(confirming(Action::done));
    const auto ticket = run(holder.run.advance(sending(Action::done)));
    EXPECT_EQ(ticket, std::optional<UserRunTicket>(asking + 1));
    EXPECT_EQ(holder.run.current(), sending(Action::done));
    EXPECT_EQ(holder.log, (QStringList{u"keep done sending 0"_s, u"changed done sending 0"_s}));

    holder.log.clear();
    EXPECT_EQ(run(holder.run.advance(sending(Action::done, 1))), std::nullopt);
    EXPECT_EQ(holder.run.current(), sending(Action::done));
    EXPECT_TRUE(holder.log.isEmpty());
}

struct ClearCase {
    const char* name;
    AllThreadsRun held;
    bool drops;
};

class UserRunClear : public ::testing::TestWithParam<ClearCase> {};

// clear empties the holder, raises the ticket and reports "none", except for a sending run, which
// stays held with its ticket still current.
TEST_P(UserRunClear, DropsEveryRunButOneThatActs) {
    const ClearCase& c = GetParam();
    Holder holder;
    const UserRunTicket ticket = holder.hold(c.held);
    run(holder.run.clear());
    if (c.drops) {
        EXPECT_EQ(holder.run.current(), std::nullopt);
        EXPECT_EQ(holder.run.tickets(), ticket + 1);
        EXPECT_EQ(holder.log, (QStringList{u"keep none"_s, u"changed none"_s}));
    } else {
        EXPECT_EQ(holder.run.current(), c.held);
        EXPECT_TRUE(holder.run.isCurrent(ticket));
        EXPECT_TRUE(holder.log.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UserRunClear,
                         ::testing::Values(ClearCase{"counting", counting(Action::done), true},
                                           ClearCase{"confirming", confirming(Action::done), true},
                                           ClearCase{"ended", ended(Action::done), true},
                                           ClearCase{"sending", sending(Action::done), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing held, clear neither raises the ticket count from 0 nor calls back.
TEST(UserRun, ClearWithNothingHeldCallsNothing) {
    Holder holder;
    run(holder.run.clear());
    EXPECT_EQ(holder.run.tickets(), 0);
    EXPECT_TRUE(holder.log.isEmpty());
}

// reset drops even a sending run. Its old ticket then goes stale, so a late update from that run
// changes nothing.
TEST(UserRun, ResetDropsEvenASendingRunAndMakesItsTicketStale) {
    Holder holder;
    const UserRunTicket ticket = holder.hold(sending(Action::done));
    run(holder.run.reset());
    EXPECT_EQ(holder.run.current(), std::nullopt);
    EXPECT_FALSE(holder.run.isCurrent(ticket));
    EXPECT_EQ(holder.log, (QStringList{u"keep none"_s, u"changed none"_s}));

    holder.log.clear();
    run(holder.run.update(sending(Action::done, 2), ticket));
    EXPECT_EQ(holder.run.current(), std::nullopt);
    EXPECT_TRUE(holder.log.isEmpty());
}

// set stores without touching tickets: two sets leave the count at 0 and then 2. resume returns 1
// and reset raises the count to 2.
TEST(UserRun, SetKeepsTheTicketCountWhileResumeAndResetRaiseIt) {
    Holder holder;
    run(holder.run.set(counting(Action::done)));
    EXPECT_EQ(holder.run.tickets(), 0);
    EXPECT_EQ(holder.log, (QStringList{u"keep done counting 0"_s, u"changed done counting 0"_s}));
    EXPECT_EQ(run(holder.run.resume(sending(Action::done))), 1);
    EXPECT_EQ(holder.run.current(), sending(Action::done));
    run(holder.run.reset());
    EXPECT_EQ(holder.run.tickets(), 2);
    run(holder.run.set(std::nullopt));
    EXPECT_EQ(holder.run.tickets(), 2);
}

// The first keep is gated while observe switches to "later". The start still tells "changed", and
// the update with ticket 1 tells "later".
TEST(UserRun, AStoreTellsTheChangeCallbackOfItsMomentEvenWhenReplacedMeanwhile) {
    Holder holder;
    Gate gate;
    holder.keepGate = &gate;
    auto started = holder.run.start(counting(Action::done));
    holder.observe(u"later"_s);
    gate.open();
    run(std::move(started));
    run(holder.run.update(counting(Action::done, 1), 1));
    EXPECT_EQ(holder.log, (QStringList{u"keep done counting 0"_s, u"changed done counting 0"_s,
                                       u"keep done counting 1"_s, u"later done counting 1"_s}));
}

// Without an observer only keep is logged, and start still returns ticket 1.
TEST(UserRun, ANewHolderWithoutObserverStillWorks) {
    QStringList log;
    UserRun<AllThreadsRun> holder([&log](std::optional<AllThreadsRun> value) {
        return record(&log, u"keep"_s, std::move(value), nullptr);
    });
    EXPECT_EQ(run(holder.start(counting(Action::done))), std::optional<UserRunTicket>(1));
    EXPECT_EQ(log, QStringList{u"keep done counting 0"_s});
    settle();
}

// Overlapping operations keep their callbacks in the order of their stores: the last run
// given to `keep` is the held one, even when an earlier `keep` is slow.
TEST(UserRun, OverlappingOperationsKeepAndTellInStoreOrder) {
    Holder holder;
    Gate gate;
    holder.keepGate = &gate;
    auto started = holder.run.start(counting(Action::done));
    settle();
    // The update is accepted at once, and current already shows counting 5, but its callbacks
    // queue behind the start's gated keep.
    auto updated = holder.run.update(counting(Action::done, 5), 1);
    settle();
    EXPECT_EQ(holder.run.current(), counting(Action::done, 5));
    EXPECT_TRUE(holder.log.isEmpty());

    gate.open();
    // Awaiting the update first still logs the start's callbacks first, because callbacks follow
    // store order, not await order.
    run(std::move(updated));
    run(std::move(started));
    EXPECT_EQ(holder.log, (QStringList{u"keep done counting 0"_s, u"changed done counting 0"_s,
                                       u"keep done counting 5"_s, u"changed done counting 5"_s}));
}

// Each stored run is appended to keptRuns. With setAllThreadsRun failing, the in-memory run still
// moves to counted 3, keptRuns stays at one entry, and no error escapes update.
TEST(UserRun, TheEnginesAllThreadsHolderKeepsTheRunInTheStoreAndIgnoresAFailedWrite) {
    EngineRig rig;
    const auto ticket = run(rig.engine.allThreads()->start(counting(Action::done)));
    EXPECT_EQ(rig.store->keptRuns, QList<std::optional<AllThreadsRun>>{counting(Action::done)});
    EXPECT_EQ(rig.engine.allThreadsRun(), counting(Action::done));

    rig.store->failing.insert(u"setAllThreadsRun"_s);
    run(rig.engine.allThreads()->update(counting(Action::done, 3), *ticket));
    EXPECT_EQ(rig.engine.allThreadsRun(), counting(Action::done, 3));
    EXPECT_EQ(rig.store->keptRuns.size(), 1);
}

TEST(UserRun, TheEnginesLinearHoldersStartEmptyAndKeepNothing) {
    EngineRig rig;
    EXPECT_EQ(rig.engine.linearInboxRead(), std::nullopt);
    EXPECT_EQ(rig.engine.linearDeletion(), std::nullopt);
    EXPECT_EQ(run(rig.engine.linearRead()->start(LinearInboxReadRun::finding())),
              std::optional<UserRunTicket>(1));
    // A read run never shares the inbox with another one that is still finding or marking.
    EXPECT_EQ(run(rig.engine.linearRead()->start(LinearInboxReadRun::finding())), std::nullopt);
    // set moves the read run on without raising the ticket. After it ends, the next start gets
    // ticket 2, since the two refused starts and the sets raised nothing.
    run(rig.engine.linearRead()->set(LinearInboxReadRun::marking(4)));
    EXPECT_EQ(run(rig.engine.linearRead()->start(LinearInboxReadRun::finding())), std::nullopt);
    run(rig.engine.linearRead()->set(LinearInboxReadRun::ended()));
    EXPECT_EQ(run(rig.engine.linearRead()->start(LinearInboxReadRun::finding())),
              std::optional<UserRunTicket>(2));

    // A deletion run starts and is held in memory, yet keptRuns stays empty, as for the read
    // holder.
    const LinearDeletionRun deletion{LinearDeletion::deleteRead,
                                     LinearDeletionRun::Step::finding()};
    run(rig.engine.linearDelete()->start(deletion));
    EXPECT_EQ(rig.engine.linearDeletion(), deletion);
    EXPECT_TRUE(rig.store->keptRuns.isEmpty());
}

} // namespace userruntest
