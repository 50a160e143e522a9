#include "app/platform/SleepWatcher.h"

#include "tests/testsupport/Async.h"
#include "tests/testsupport/dbus/PrivateSessionBus.h"

#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pellans::SleepWatcher;
using pellans::test::PrivateSessionBus;

namespace sleepwatchertest {

// A D-Bus daemon of the test's own, standing in for the system bus.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus_.isRunning()); }

    QDBusConnection connect(const QString& name) { return bus_.connect(name); }

    // A connection that owns logind's name on the private bus.
    QDBusConnection fakeLogind() {
        QDBusConnection bus = connect(u"fake-logind"_s);
        EXPECT_TRUE(bus.registerService(u"org.freedesktop.login1"_s));
        return bus;
    }

    static void prepareForSleep(QDBusConnection& from, bool goingToSleep) {
        QDBusMessage signal =
            QDBusMessage::createSignal(u"/org/freedesktop/login1"_s,
                                       u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s);
        signal << goingToSleep;
        EXPECT_TRUE(from.send(signal));
    }

    PrivateSessionBus bus_;
};

TEST_F(PrivateBus, ReportsEachWakeFromLogindOnly) {
    QDBusConnection logind = fakeLogind();
    QDBusConnection watcherBus = connect(u"watcher"_s);
    SleepWatcher watcher(watcherBus);
    ASSERT_TRUE(watcher.isWatching());
    QSignalSpy woke(&watcher, &SleepWatcher::woke);

    // Anyone else on the bus who sends the same signal is not logind.
    QDBusConnection stranger = connect(u"stranger"_s);
    prepareForSleep(stranger, false);
    PrivateSessionBus::roundTrip(stranger);
    // Going to sleep is no wake; each wake counts.
    prepareForSleep(logind, true);
    prepareForSleep(logind, false);
    prepareForSleep(logind, true);
    prepareForSleep(logind, false);
    PrivateSessionBus::roundTrip(logind);

    while (woke.size() < 2)
        ASSERT_TRUE(woke.wait(10000));
    // Whatever else the bus passed on has arrived by now.
    PrivateSessionBus::roundTrip(watcherBus);
    pellans::test::settle();
    EXPECT_EQ(woke.size(), 2);
}

TEST_F(PrivateBus, WithoutLogindWatchesNothingAndSaysSoOnce) {
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (QByteArray(context.category) == "org.pellans.Pellans.sleep")
                messages.append(text);
        });
    SleepWatcher watcher(connect(u"watcher"_s));
    qInstallMessageHandler(previous);

    EXPECT_FALSE(watcher.isWatching());
    EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
}

TEST(SleepWatcher, WithoutABusWatchesNothing) {
    const SleepWatcher watcher(QDBusConnection(u"not-connected"_s));
    EXPECT_FALSE(watcher.isWatching());
}

} // namespace sleepwatchertest
