/*
 * Tests RefreshScheduler with fake triggers that only store the handlers it installs, so each test
 * calls those handlers directly. A single timer period is simulated by sending the timer its own
 * QTimerEvent instead of waiting 120 seconds. Parameterised cases feed lists of network reports
 * and count the refreshes each list causes. Separate tests start the scheduler with the system's
 * real triggers, and check how isOnline maps each reachability value.
 */
#include "app/shell/RefreshScheduler.h"

#include "tests/testsupport/Async.h"
#include "tests/testsupport/Printers.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using pellans::shell::isOnline;
using pellans::shell::RefreshScheduler;
using Reachability = QNetworkInformation::Reachability;

namespace refreshschedulertest {

// Triggers the test sets off itself; they keep the handlers the scheduler installs.
struct FakeTriggers {
    // Empty until start() installs the handlers; tests read their emptiness to see what was
    // installed.
    std::function<void()> wake;
    std::function<void(bool)> network;

    // The context object passed in is ignored. These lambdas keep this, so fakes_ must outlive the
    // scheduler.
    RefreshScheduler::Triggers triggers() {
        return {
            .wake = [this](QObject*, std::function<void()> woke) { wake = std::move(woke); },
            .network = [this](QObject*,
                              std::function<void(bool)> changed) { network = std::move(changed); },
        };
    }
};

class Scheduler : public ::testing::Test {
protected:
    Scheduler()
        : scheduler_(
              std::make_unique<RefreshScheduler>([this] { ++refreshes_; }, fakes_.triggers())) {}

    // One tick of the repeating timer, without waiting for it.
    void tick() {
        // A timer event with the timer's own id makes it fire at once, synchronously. const_cast
        // is needed because timer() hands out a const pointer.
        QTimerEvent event(scheduler_->timer()->timerId());
        QCoreApplication::sendEvent(const_cast<QTimer*>(scheduler_->timer()), &event);
        // Runs any work the refresh posted.
        pellans::test::settle();
    }

    // Declared before scheduler_, so it is built before the scheduler takes its triggers and
    // destroyed after it.
    FakeTriggers fakes_;
    int refreshes_ = 0;
    std::unique_ptr<RefreshScheduler> scheduler_;
};

TEST_F(Scheduler, InstallsNothingAndRefreshesNothingUntilStartedNorAtStart) {
    EXPECT_EQ(scheduler_->timer(), nullptr);
    EXPECT_FALSE(fakes_.wake);
    EXPECT_FALSE(fakes_.network);

    scheduler_->start();
    pellans::test::settle();

    EXPECT_EQ(refreshes_, 0);
    ASSERT_TRUE(fakes_.wake);
    ASSERT_TRUE(fakes_.network);
    const QTimer* timer = scheduler_->timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->intervalAsDuration(), 120s);
    EXPECT_EQ(timer->timerType(), Qt::CoarseTimer);
    // The first tick is a whole interval away.
    EXPECT_GT(timer->remainingTimeAsDuration(), 110s);
}

TEST_F(Scheduler, RefreshesOncePerTickAndPerWake) {
    scheduler_->start();
    tick();
    EXPECT_EQ(refreshes_, 1);
    tick();
    EXPECT_EQ(refreshes_, 2);
    fakes_.wake();
    EXPECT_EQ(refreshes_, 3);
    fakes_.wake();
    EXPECT_EQ(refreshes_, 4);
    // Wakes refresh without stopping the repeating timer.
    EXPECT_TRUE(scheduler_->timer()->isActive());
}

struct NetworkCase {
    const char* name;
    std::vector<bool> reports;
    int refreshes;
};

using pellans::test::PrintTo;

class NetworkReports : public Scheduler, public ::testing::WithParamInterface<NetworkCase> {};

// Worked case "LostTwiceFoundOnce": the first true counts as no return, two falses mark the loss,
// the next true refreshes once, and the last true repeats online and refreshes nothing.
TEST_P(NetworkReports, RefreshOnlyWhenTheNetworkComesBack) {
    scheduler_->start();
    for (const bool online : GetParam().reports)
        fakes_.network(online);
    EXPECT_EQ(refreshes_, GetParam().refreshes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkReports,
    ::testing::Values(NetworkCase{"OnlineAtStart", {true}, 0},
                      NetworkCase{"RepeatedOnline", {true, true, true}, 0},
                      NetworkCase{"OfflineAtStartThenOnline", {false, true}, 1},
                      NetworkCase{"LostAndFound", {true, false, true}, 1},
                      NetworkCase{"LostTwiceFoundOnce", {true, false, false, true, true}, 1},
                      NetworkCase{"LostAndFoundTwice", {false, true, false, true}, 2},
                      NetworkCase{"StaysOffline", {false, false}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scheduler, TriggersAfterTheSchedulerIsGoneDoNothing) {
    scheduler_->start();
    // The handlers held by fakes_ outlive the scheduler. Calling them afterwards must refresh
    // nothing, and must not touch the destroyed scheduler.
    scheduler_.reset();
    fakes_.wake();
    fakes_.network(false);
    fakes_.network(true);
    EXPECT_EQ(refreshes_, 0);
}

// Whatever this computer offers (logind, a network backend, or neither), starting refreshes
// nothing: the network's first report is no return.
TEST(SystemTriggers, StartingRefreshesNothing) {
    int refreshes = 0;
    // The real system triggers are used, whichever backends this machine offers.
    RefreshScheduler scheduler([&refreshes] { ++refreshes; }, RefreshScheduler::systemTriggers());
    scheduler.start();
    pellans::test::settle();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(scheduler.timer()->isActive());
}

TEST(Reachability, OnlyOnlineCountsAndUnknownIsIgnored) {
    EXPECT_EQ(isOnline(Reachability::Online), true);
    EXPECT_EQ(isOnline(Reachability::Disconnected), false);
    EXPECT_EQ(isOnline(Reachability::Local), false);
    EXPECT_EQ(isOnline(Reachability::Site), false);
    // nullopt stands for no verdict; the test name says such reports are ignored.
    EXPECT_EQ(isOnline(Reachability::Unknown), std::nullopt);
}

} // namespace refreshschedulertest
