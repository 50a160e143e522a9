#pragma once

// A D-Bus daemon of the test's own, for what talks to the session or the system bus. Nothing
// here touches the user's buses.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pellans::test {

// A dbus-daemon started for the test, in the place of the session bus (or of the system bus:
// the daemon does not care which it stands for). Its configuration names no service folders,
// so nothing installed on this computer, a desktop portal say, is started on demand. It
// listens in a temporary folder of its own and is stopped with SIGTERM, so that it cleans up
// after itself; the folder goes with it. Fails the test, never skips it, when the daemon cannot
// start.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    // A new connection to the bus, under a name of its own in this process.
    QDBusConnection connect(const QString& name);
    // Returns once the bus has passed on everything sent before on `from`.
    static void roundTrip(const QDBusConnection& from);

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

} // namespace pellans::test
