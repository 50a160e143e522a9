#pragma once

// A desktop portal on a D-Bus daemon of the test's own, for what reads the portal's settings.
// Nothing here touches the user's session bus.

#include "tests/testsupport/dbus/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace pellans::test {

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
