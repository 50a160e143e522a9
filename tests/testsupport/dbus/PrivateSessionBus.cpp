/*
 * Starts a dbus-daemon of its own from a configuration written into a temporary folder, reads the
 * address the daemon prints, and hands out named connections to that address. The constructor must
 * succeed before connect is of use: on any failure it records a test failure and returns early,
 * leaving address_ empty so that isRunning is false. The destructor first drops every connection
 * made through connect, then stops the daemon, first with SIGTERM and only after ten seconds with
 * a kill.
 */
#include "tests/testsupport/dbus/PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {

PrivateSessionBus::PrivateSessionBus() {
    // The session configuration without its service folders and without includes of the
    // computer's own, listening only in the bus's folder.
    QFile config(folder_.filePath(u"bus.conf"_s));
    // folder_ is a member and already exists here, so this also catches a temporary folder that
    // could not be made.
    if (!folder_.isValid() || !config.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "no folder for the bus";
        return;
    }
    // FOLDER is a placeholder, replaced below by the folder's path.
    QByteArray text =
        R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=FOLDER</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    // The path goes into XML text, so it is escaped first; a folder name holding "&" would
    // otherwise break the configuration.
    config.write(text.replace("FOLDER", folder_.path().toHtmlEscaped().toUtf8()));
    config.close();
    daemon_.setProgram(u"dbus-daemon"_s);
    // --nofork keeps the daemon as this process's child so QProcess can stop it, and
    // --print-address makes it write its address as one line on standard output.
    daemon_.setArguments({u"--config-file="_s + config.fileName(), u"--nofork"_s, u"--nopidfile"_s,
                          u"--print-address"_s});
    daemon_.start();
    if (!daemon_.waitForStarted(10000)) {
        ADD_FAILURE() << "dbus-daemon did not start";
        return;
    }
    // Output can arrive in pieces, so this waits until a whole line is buffered.
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(10000)) {
            ADD_FAILURE() << "dbus-daemon named no address";
            return;
        }
    }
    // trimmed drops the line's newline, which would otherwise be part of the address.
    address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    EXPECT_FALSE(address_.isEmpty());
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : std::as_const(connections_))
        QDBusConnection::disconnectFromBus(name);
    // A daemon that never started, or has already exited, needs no stopping.
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) {
        ADD_FAILURE() << "dbus-daemon did not stop on SIGTERM";
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }
}

QDBusConnection PrivateSessionBus::connect(const QString& name) {
    // The name is recorded before connecting, so the destructor also drops a connection that
    // failed.
    connections_.append(name);
    QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
    EXPECT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    return bus;
}

void PrivateSessionBus::roundTrip(const QDBusConnection& from) {
    // This asks the bus itself a question and waits for the answer. A connection's messages are
    // handled in order, so when the reply comes the bus has dealt with everything sent before on
    // `from`.
    EXPECT_TRUE(from.interface()->isServiceRegistered(u"org.freedesktop.DBus"_s).value());
}

} // namespace pellans::test
