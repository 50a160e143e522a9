/*
 * Turns logind's PrepareForSleep signal on a D-Bus connection into woke(). The constructor checks,
 * in order, that the bus is connected, that logind is registered and that the signal connection
 * succeeds. Any failed step logs the reason and returns with watching_ still false, so the object
 * never emits.
 */
#include "app/platform/SleepWatcher.h"

#include "core/support/Logging.h"

#include <QDBusConnectionInterface>

using namespace Qt::StringLiterals;

PELLANS_LOG(lcSleep, "sleep")

namespace pellans {

namespace {

constexpr auto logindService = "org.freedesktop.login1"_L1;
constexpr auto logindPath = "/org/freedesktop/login1"_L1;
constexpr auto logindManager = "org.freedesktop.login1.Manager"_L1;

} // namespace

SleepWatcher::SleepWatcher(QObject* parent)
    : SleepWatcher(QDBusConnection::systemBus(), parent) {}

SleepWatcher::SleepWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent) {
    if (!bus.isConnected()) {
        qCInfo(lcSleep) << "No system bus, so waking from sleep refreshes nothing:"
                        << bus.lastError().message();
        return;
    }
    // A bus with no interface object is treated like one without logind, since it cannot be asked
    // which services are registered.
    if (!bus.interface() || !bus.interface()->isServiceRegistered(logindService)) {
        qCInfo(lcSleep) << "No logind on the system bus, so waking from sleep refreshes nothing";
        return;
    }
    // Bound to logind's name, so that only logind's own signal counts.
    watching_ = bus.connect(logindService, logindPath, logindManager, u"PrepareForSleep"_s, this,
                            SLOT(prepareForSleep(bool)));
    if (!watching_) {
        qCInfo(lcSleep) << "Could not follow logind's sleep signal, so waking from sleep"
                        << "refreshes nothing:" << bus.lastError().message();
    }
}

// logind sends true just before the machine sleeps and false after it resumes, so only the false
// case counts as a wake.
void SleepWatcher::prepareForSleep(bool goingToSleep) {
    if (!goingToSleep)
        Q_EMIT woke();
}

} // namespace pellans
