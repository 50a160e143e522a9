/*
 * Stands in for a desktop settings portal on a D-Bus connection by registering a virtual object
 * and the service name. It answers Read and ReadOne on the settings interface from a map filled by
 * set. Each answered call is recorded as "method group key". change also emits SettingChanged.
 * Between holdAnswers and releaseAnswers, replies are queued instead of sent. Methods::readOnly
 * mimics a portal without ReadOne whose Read wraps the value twice.
 */
#include "tests/platform/FakePortal.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {

FakePortal::FakePortal(QDBusConnection bus, Methods methods)
    : bus_(std::move(bus))
    , methods_(methods) {
    // SingleNode serves only the exact object path; a failed registration fails the test.
    EXPECT_TRUE(bus_.registerVirtualObject(QLatin1StringView(objectPath), this,
                                           QDBusConnection::SingleNode));
    EXPECT_TRUE(bus_.registerService(QLatin1StringView(service)))
        << bus_.lastError().message().toStdString();
}

// Undoes the registrations in reverse order.
FakePortal::~FakePortal() {
    bus_.unregisterService(QLatin1StringView(service));
    bus_.unregisterObject(QLatin1StringView(objectPath));
}

void FakePortal::set(const QString& group, const QString& key, const QVariant& value) {
    values_.insert({group, key}, value);
}

void FakePortal::change(const QString& group, const QString& key, const QVariant& value) {
    set(group, key, value);
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1StringView(objectPath), QLatin1StringView(settingsInterface), u"SettingChanged"_s);
    // The value travels as a D-Bus variant, as group and key are followed by the setting.
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    EXPECT_TRUE(bus_.send(signal));
}

void FakePortal::holdAnswers() {
    holding_ = true;
}

// Held replies go out in the order the calls arrived.
void FakePortal::releaseAnswers() {
    holding_ = false;
    for (const QDBusMessage& answer : std::as_const(held_))
        EXPECT_TRUE(bus_.send(answer));
    held_.clear();
}

// Drops only the service name, so clients see the portal vanish while the object stays registered.
void FakePortal::leave() {
    EXPECT_TRUE(bus_.unregisterService(QLatin1StringView(service)))
        << bus_.lastError().message().toStdString();
}

// Both values and NotFound errors pass here and can be held; UnknownMethod errors are sent
// directly.
void FakePortal::answer(const QDBusConnection& connection, const QDBusMessage& reply) {
    if (holding_)
        held_.append(reply);
    else
        connection.send(reply);
}

QString FakePortal::introspect(const QString&) const {
    return {};
}

bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // Messages for other interfaces are reported as not handled.
    if (message.interface() != QLatin1StringView(settingsInterface))
        return false;
    const QString method = message.member();
    const bool readOne = method == u"ReadOne"_s;
    // Neither Read nor ReadOne, or ReadOne on a readOnly portal, gets an immediate UnknownMethod
    // error and is not recorded.
    if ((!readOne && method != u"Read"_s) || (readOne && methods_ == Methods::readOnly)) {
        connection.send(
            message.createErrorReply(QDBusError::UnknownMethod, u"No such method "_s + method));
        return true;
    }
    const QList<QVariant> arguments = message.arguments();
    // Missing arguments become empty strings through value().
    const Key key{arguments.value(0).toString(), arguments.value(1).toString()};
    calls_.append(method + u' ' + key.first + u' ' + key.second);
    const auto found = values_.constFind(key);
    if (found == values_.constEnd()) {
        answer(connection, message.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_s,
                                                    u"Requested setting not found"_s));
        return true;
    }
    QVariant value = QVariant::fromValue(QDBusVariant(*found));
    // A readOnly portal answers Read with a variant inside a variant.
    if (!readOne && methods_ == Methods::readOnly)
        value = QVariant::fromValue(QDBusVariant(value));
    answer(connection, message.createReply(value));
    return true;
}

} // namespace pellans::test
