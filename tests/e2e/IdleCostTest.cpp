// What the running application costs while nobody uses it: CPU time and wake-ups of the whole
// process over a stretch of idle time with the pointer still. A benchmark, not a check: it is
// left out of the test run (it waits two minutes) and run by tools/measure-idle-cost, in a
// second process after EndToEnd.FiguresFirstSignIn signed in on the same HOME.
//
// PELLANS_IDLE_SECONDS sets the stretch (120 seconds unless set).

#include "app/shell/RefreshScheduler.h"
#include "tests/e2e/AppRig.h"
#include "tests/e2e/TimerCensus.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace idlecosttest {

// CPU time of every thread of the process, user and system.
std::chrono::microseconds processCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

long voluntarySwitches(const QString& statusPath) {
    QFile status(statusPath);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return 0;
}

// How often each thread went to sleep of its own accord, by thread id: each such sleep ends
// in a wake-up.
QMap<QString, long> sleeps() {
    QMap<QString, long> counted;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        counted.insert(task, voluntarySwitches(tasks.filePath(task) + u"/status"_s));
    return counted;
}

TEST(EndToEndIdle, DISABLED_CostOfTheIdleProcessWithThePointerStill) {
    if (const std::optional<QString> wrong = AppRig::wrongPlace())
        FAIL() << wrong->toStdString();
    const int seconds = qEnvironmentVariableIsSet("PELLANS_IDLE_SECONDS")
                            ? qEnvironmentVariableIntValue("PELLANS_IDLE_SECONDS")
                            : 120;
    ASSERT_GT(seconds, 0);

    AppRig rig;
    const QDateTime fiveMinutesAgo = QDateTime::currentDateTimeUtc().addSecs(-300);
    rig.github.fill(50, fiveMinutesAgo);
    rig.linear.fill(50, 1, fiveMinutesAgo.addSecs(240));
    rig.start();
    ASSERT_TRUE(waitFor([&] { return rig.panelShown(); }))
        << "no panel at launch: run EndToEnd.FiguresFirstSignIn first, on the same HOME";
    ASSERT_TRUE(waitFor([&] { return rig.shell().started(); }));
    if (QWidget* settings = rig.settingsWindow())
        settings->close();
    rig.park();
    rig.settle();
    rig.waitForRest();
    // Whatever the start left to finish (fading, a late avatar) ends well within this.
    waitFor([] { return false; }, 3s);

    // The scheduled refresh (every two minutes) would fall into any two minutes, with its
    // spinner and fades: it is held off meanwhile, so that what idling itself costs shows.
    QList<QTimer*> held;
    for (QObject* scheduler : TimerCensus::objectsOf(shell::RefreshScheduler::staticMetaObject)) {
        for (QTimer* timer : scheduler->findChildren<QTimer*>()) {
            if (timer->isActive()) {
                timer->stop();
                held.append(timer);
            }
        }
    }
    ASSERT_FALSE(held.isEmpty()) << "no scheduled refresh found to hold off";

    const std::chrono::microseconds cpuBefore = processCpuTime();
    const QMap<QString, long> sleepsBefore = sleeps();
    QEventLoop idle;
    QTimer::singleShot(std::chrono::seconds(seconds), &idle, &QEventLoop::quit);
    idle.exec();
    const std::chrono::microseconds cpu = processCpuTime() - cpuBefore;
    const QMap<QString, long> sleepsAfter = sleeps();
    for (QTimer* timer : held)
        timer->start();

    // Threads that ended meanwhile are left out; threads that began count from nothing.
    const auto wakeUps = [&](const QString& thread) {
        return sleepsAfter.value(thread) - sleepsBefore.value(thread);
    };
    const QString mainThread = QString::number(getpid());
    long allThreads = 0;
    for (auto it = sleepsAfter.cbegin(); it != sleepsAfter.cend(); ++it)
        allThreads += wakeUps(it.key());

    const auto share = [seconds](std::chrono::microseconds time) {
        return 100.0 * double(time.count()) / (double(seconds) * 1e6);
    };
    std::printf("[ IDLE     ] %d s with the pointer still, the scheduled refresh held off: CPU "
                "%.3f s, %.4f %% of one core%s\n",
                seconds, double(cpu.count()) / 1e6, share(cpu),
#if defined(__SANITIZE_ADDRESS__)
                " (built with AddressSanitizer)"
#else
                ""
#endif
    );
    std::printf("[ IDLE     ] wake-ups per second: %.2f on the main thread, %.2f in all threads\n",
                double(wakeUps(mainThread)) / seconds, double(allThreads) / seconds);
    for (const RunningTimer& timer : TimerCensus::running())
        std::printf("[ IDLE     ]   timer: %s, every %lld ms\n", qPrintable(timer.owner),
                    static_cast<long long>(timer.interval.count()));
    std::fflush(stdout);
}

} // namespace idlecosttest
} // namespace pellans::test
