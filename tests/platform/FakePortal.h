#pragma once

// A D-Bus daemon of the test's own and a desktop portal on it, for what reads the portal's
// settings. Nothing here touches the user's session bus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <utility>

namespace pellans::test {

// A dbus-daemon started for the test, in the place of the session bus. Fails the test, never
// skips it, when the daemon cannot start.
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
    QTemporaryDir configDir_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

// org.freedesktop.portal.Settings at the portal's name and object path, answering the keys
// of `values`; any other key gets the portal's NotFound error.
class FakePortal final : public QDBusVirtualObject {
public:
    enum class Methods {
        // A portal of now: ReadOne, and Read for older callers.
        readOneAndRead,
        // A portal before ReadOne (Debian 12's): Read only, which wraps each value in one
        // variant more.
        readOnly,
    };

    using Key = std::pair<QString, QString>;

    // Takes the portal's name on `bus`.
    FakePortal(QDBusConnection bus, Methods methods);
    ~FakePortal() override;

    // Answers `key` of `group` with `value` from now on.
    void set(const QString& group, const QString& key, const QVariant& value);
    // Answers the new value and sends SettingChanged for it.
    void change(const QString& group, const QString& key, const QVariant& value);

    // From now on keeps the answers of Read and ReadOne, as they were when asked, until
    // releaseAnswers(): a portal that answers slowly. An unknown method is still refused at
    // once.
    void holdAnswers();
    // Sends the answers held, in the order they were asked, and answers at once from now on.
    void releaseAnswers();
    // Gives up the portal's name, as a portal that quits; answers it holds can still be sent.
    void leave();

    // The calls of Read and ReadOne it took, answered or held, as "ReadOne group key".
    const QStringList& calls() const { return calls_; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    static constexpr char service[] = "org.freedesktop.portal.Desktop";
    static constexpr char objectPath[] = "/org/freedesktop/portal/desktop";
    static constexpr char settingsInterface[] = "org.freedesktop.portal.Settings";

private:
    void answer(const QDBusConnection& connection, const QDBusMessage& reply);

    QDBusConnection bus_;
    Methods methods_;
    QMap<Key, QVariant> values_;
    QStringList calls_;
    bool holding_ = false;
    QList<QDBusMessage> held_;
};

} // namespace pellans::test
