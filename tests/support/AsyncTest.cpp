#include "core/support/Clock.h"
#include "core/support/Detached.h"
#include "core/support/Error.h"
#include "core/support/Logging.h"
#include "core/support/SerialQueue.h"
#include "core/support/SharedTask.h"
#include "core/support/TaskGroup.h"

#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::Gate;

namespace asynctest {

// A job that records when it starts and ends, waiting at a gate in between when given one.
QCoro::Task<int> recorded(QStringList* log, QString name, Gate* gate, int value) {
    log->append(name + u" start"_s);
    if (gate)
        co_await gate->wait();
    log->append(name + u" end"_s);
    co_return value;
}

QCoro::Task<int> failing(QStringList* log, QString name, Gate* gate) {
    log->append(name + u" start"_s);
    if (gate)
        co_await gate->wait();
    throw std::runtime_error("job failed");
}

TEST(SerialQueue, StartsNothingInsideEnqueue) {
    SerialQueue queue;
    QStringList log;
    auto handle = queue.enqueue<int>([&] { return recorded(&log, u"a"_s, nullptr, 1); });
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(queue.isIdle());
    EXPECT_EQ(
        test::run([](SharedTask<int> h) -> QCoro::Task<int> { co_return co_await h; }(handle)), 1);
    test::settle();
    EXPECT_TRUE(queue.isIdle());
}

TEST(SerialQueue, RunsJobsOneAtATimeInOrderUnderInterleaving) {
    SerialQueue queue;
    QStringList log;
    Gate first;
    Gate second;
    auto a = queue.enqueue<int>([&] { return recorded(&log, u"a"_s, &first, 1); });
    auto b = queue.enqueue<int>([&] { return recorded(&log, u"b"_s, &second, 2); });
    auto c = queue.enqueue<int>([&] { return recorded(&log, u"c"_s, nullptr, 3); });
    test::settle();
    EXPECT_EQ(log, QStringList{u"a start"_s});
    // Opening the later gate first changes nothing: b has not started.
    second.open();
    test::settle();
    EXPECT_EQ(log, QStringList{u"a start"_s});
    EXPECT_EQ(queue.waitingCount(), 2u);
    first.open();
    test::settle();
    EXPECT_EQ(log, (QStringList{u"a start"_s, u"a end"_s, u"b start"_s, u"b end"_s, u"c start"_s,
                                u"c end"_s}));
    EXPECT_TRUE(a.isDone() && b.isDone() && c.isDone());
    EXPECT_TRUE(queue.isIdle());
}

TEST(SerialQueue, KeepsEachErrorToItsOwnWaiter) {
    SerialQueue queue;
    QStringList log;
    auto bad = queue.enqueue<int>([&] { return failing(&log, u"bad"_s, nullptr); });
    auto good = queue.enqueue<int>([&] { return recorded(&log, u"good"_s, nullptr, 5); });
    const auto await = [](SharedTask<int> h) -> QCoro::Task<int> { co_return co_await h; };
    EXPECT_EQ(test::run(await(good)), 5);
    EXPECT_THROW(test::run(await(bad)), std::runtime_error);
    // A job enqueued after the failure still runs.
    auto later = queue.enqueue<void>([&]() -> QCoro::Task<void> {
        log.append(u"later"_s);
        co_return;
    });
    test::run([](SharedTask<void> h) -> QCoro::Task<void> { co_await h; }(later));
    EXPECT_EQ(log.last(), u"later"_s);
}

TEST(SerialQueue, JobsThatNeverSuspendRunInOrderToo) {
    SerialQueue queue;
    QStringList log;
    std::vector<SharedTask<int>> handles;
    for (int i = 0; i < 5; ++i)
        handles.push_back(
            queue.enqueue<int>([&, i] { return recorded(&log, QString::number(i), nullptr, i); }));
    test::settle();
    EXPECT_EQ(log, (QStringList{u"0 start"_s, u"0 end"_s, u"1 start"_s, u"1 end"_s, u"2 start"_s,
                                u"2 end"_s, u"3 start"_s, u"3 end"_s, u"4 start"_s, u"4 end"_s}));
    EXPECT_TRUE(queue.isIdle());
}

TEST(SharedTask, ManyWaitersBeforeAndAfterTheEnd) {
    QStringList log;
    Gate gate;
    SharedTask<int> shared(recorded(&log, u"x"_s, &gate, 42));
    int first = 0;
    int second = 0;
    const auto wait = [](SharedTask<int> task, int* out) -> QCoro::Task<void> {
        *out = co_await task;
    };
    wait(shared, &first);
    wait(shared, &second);
    EXPECT_FALSE(shared.isDone());
    gate.open();
    EXPECT_EQ(first, 42);
    EXPECT_EQ(second, 42);
    // Joining after the end answers at once.
    int late = 0;
    wait(shared, &late);
    EXPECT_EQ(late, 42);
    EXPECT_EQ(log, (QStringList{u"x start"_s, u"x end"_s}));
}

TEST(SharedTask, RunsToItsEndWhenEveryHandleIsDropped) {
    QStringList log;
    Gate gate;
    { SharedTask<int> shared(recorded(&log, u"x"_s, &gate, 1)); }
    gate.open();
    EXPECT_EQ(log, (QStringList{u"x start"_s, u"x end"_s}));
}

TEST(SharedTask, GivesTheErrorToEveryWaiter) {
    QStringList log;
    SharedTask<int> shared(failing(&log, u"x"_s, nullptr));
    const auto await = [](SharedTask<int> h) -> QCoro::Task<int> { co_return co_await h; };
    EXPECT_THROW(test::run(await(shared)), std::runtime_error);
    EXPECT_THROW(test::run(await(shared)), std::runtime_error);
}

TEST(Promise, SettlesOnceAndWakesWaiters) {
    Promise<QString> promise;
    QString got;
    [](SharedTask<QString> task, QString* out) -> QCoro::Task<void> {
        *out = co_await task;
    }(promise.task(), &got);
    promise.setValue(u"first"_s);
    promise.setValue(u"second"_s);
    EXPECT_EQ(got, u"first"_s);
}

TEST(WhenAll, AnswersInListOrderAndRethrowsTheFirstErrorAfterAll) {
    QStringList log;
    Gate gate;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(recorded(&log, u"a"_s, &gate, 1));
    tasks.push_back(recorded(&log, u"b"_s, nullptr, 2));
    auto all = whenAll(std::move(tasks));
    EXPECT_EQ(log, (QStringList{u"a start"_s, u"b start"_s, u"b end"_s})); // side by side
    gate.open();
    EXPECT_EQ(test::run(std::move(all)), (QList<int>{1, 2}));

    Gate late;
    std::vector<QCoro::Task<int>> mixed;
    mixed.push_back(failing(&log, u"c"_s, nullptr));
    mixed.push_back(recorded(&log, u"d"_s, &late, 4));
    auto failed = whenAll(std::move(mixed));
    late.open();
    EXPECT_THROW(test::run(std::move(failed)), std::runtime_error);
    EXPECT_EQ(log.last(), u"d end"_s);
}

TEST(BoundedGroup, RunsAtMostTheLimitAndHandsResultsOutAsTheyFinish) {
    QStringList log;
    std::vector<std::unique_ptr<Gate>> gates;
    for (int i = 0; i < 5; ++i)
        gates.push_back(std::make_unique<Gate>());
    BoundedGroup<int> group(2);
    for (int i = 0; i < 5; ++i)
        group.add([&, i] { return recorded(&log, QString::number(i), gates[size_t(i)].get(), i); });
    EXPECT_EQ(group.runningCount(), 2);
    EXPECT_EQ(log, (QStringList{u"0 start"_s, u"1 start"_s}));

    QList<int> results;
    bool finished = false;
    [](BoundedGroup<int>* group, QList<int>* results, bool* finished) -> QCoro::Task<void> {
        while (auto value = co_await group->next())
            results->append(*value);
        *finished = true;
    }(&group, &results, &finished);

    gates[1]->open();
    EXPECT_EQ(results, QList<int>{1});
    EXPECT_EQ(group.runningCount(), 2); // job 2 took the free slot
    gates[3]->open();                   // not started yet: nothing happens
    EXPECT_EQ(results, QList<int>{1});
    gates[2]->open();
    gates[0]->open();
    gates[4]->open();
    EXPECT_TRUE(finished);
    EXPECT_EQ(results, (QList<int>{1, 2, 3, 0, 4}));
}

TEST(BoundedGroup, RethrowsAJobsErrorWhenItsResultComesUp) {
    QStringList log;
    BoundedGroup<int> group(4);
    group.add([&] { return recorded(&log, u"a"_s, nullptr, 1); });
    group.add([&] { return failing(&log, u"b"_s, nullptr); });
    EXPECT_EQ(test::run(group.next()), 1);
    EXPECT_THROW(test::run(group.next()), std::runtime_error);
    EXPECT_EQ(test::run(group.next()), std::nullopt);
}

TEST(Sleep, StopBeforeOrDuringAWaitEndsItEarly) {
    std::stop_source before;
    before.request_stop();
    EXPECT_FALSE(test::run(sleepFor(std::chrono::hours(1), before.get_token())));
    EXPECT_THROW(test::run(sleepOrThrow(std::chrono::hours(1), before.get_token())), Cancelled);
    test::run(sleepOrReturn(std::chrono::hours(1), before.get_token()));

    std::stop_source during;
    auto waiting = sleepFor(std::chrono::hours(1), during.get_token());
    test::settle();
    EXPECT_FALSE(waiting.isReady());
    during.request_stop();
    EXPECT_FALSE(waiting.isReady()); // ends on a later turn, never inside request_stop()
    EXPECT_FALSE(test::run(std::move(waiting)));

    EXPECT_TRUE(test::run(sleepFor(Duration(0), {})));
}

TEST(FakeSleeper, EndsWaitsWhenTheTestMovesTime) {
    test::FakeClock clock;
    test::FakeSleeper sleeper(test::FakeSleeper::Mode::manual, &clock);
    const QDateTime start = clock.now();
    auto waiting = sleeper.throwing()(std::chrono::seconds(2), {});
    EXPECT_EQ(sleeper.waitingCount(), 1);
    sleeper.advance(std::chrono::seconds(1));
    EXPECT_FALSE(waiting.isReady());
    sleeper.advance(std::chrono::seconds(1));
    EXPECT_TRUE(waiting.isReady());
    EXPECT_EQ(clock.now(), start.addSecs(2));

    std::stop_source stop;
    auto cancelled = sleeper.throwing()(std::chrono::seconds(5), stop.get_token());
    stop.request_stop();
    EXPECT_THROW(test::run(std::move(cancelled)), Cancelled);
    auto quiet = sleeper.returning()(std::chrono::seconds(5), stop.get_token());
    test::run(std::move(quiet));
    EXPECT_EQ(sleeper.requested(),
              (std::vector<Duration>{std::chrono::seconds(2), std::chrono::seconds(5),
                                     std::chrono::seconds(5)}));
}

PELLANS_LOG(lcTest, "test")

TEST(Detached, LogsWhatTheTaskThrows) {
    QStringList messages;
    static QStringList* sink = nullptr;
    sink = &messages;
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& message) {
            sink->append(QString::fromUtf8(context.category) + u' ' + message);
        });
    QStringList log;
    startDetached(
        [](QStringList* log) -> QCoro::Task<void> { co_await failing(log, u"x"_s, nullptr); }(&log),
        lcTest(), u"Refresh failed"_s);
    qInstallMessageHandler(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], u"org.pellans.Pellans.test Refresh failed: job failed"_s);
}

} // namespace asynctest
