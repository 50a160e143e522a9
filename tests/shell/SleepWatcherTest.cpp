#include "app/platform/SleepWatcher.h"

#include "tests/testsupport/Async.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pellans::SleepWatcher;

namespace sleepwatchertest {

// A D-Bus daemon of the test's own, standing in for the system bus. Fails the test, never
// skips it, when the daemon cannot start.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        daemon_.setProgram(u"dbus-daemon"_s);
        daemon_.setArguments(
            {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address"_s});
        daemon_.start();
        ASSERT_TRUE(daemon_.waitForStarted(10000)) << "dbus-daemon did not start";
        while (!daemon_.canReadLine())
            ASSERT_TRUE(daemon_.waitForReadyRead(10000)) << "dbus-daemon named no address";
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
        ASSERT_FALSE(address_.isEmpty());
    }

    void TearDown() override {
        for (const QString& name : std::as_const(connections_))
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }

    QDBusConnection connect(const QString& name) {
        connections_.append(name);
        QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
        EXPECT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        return bus;
    }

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

    // Returns once the bus has passed on everything sent before by `from`.
    static void roundTrip(QDBusConnection& from) {
        EXPECT_TRUE(from.interface()->isServiceRegistered(u"org.freedesktop.DBus"_s).value());
    }

    QProcess daemon_;
    QString address_;
    QStringList connections_;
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
    roundTrip(stranger);
    // Going to sleep is no wake; each wake counts.
    prepareForSleep(logind, true);
    prepareForSleep(logind, false);
    prepareForSleep(logind, true);
    prepareForSleep(logind, false);
    roundTrip(logind);

    while (woke.size() < 2)
        ASSERT_TRUE(woke.wait(10000));
    // Whatever else the bus passed on has arrived by now.
    roundTrip(watcherBus);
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
