/*
 * Calls one refresh action from up to three sources: a repeating coarse timer, the wake trigger
 * and the network trigger. Network reports pass through NetworkReturn, and only those it accepts
 * refresh. systemTriggers builds the real triggers from SleepWatcher and QNetworkInformation;
 * start, called once after construction, starts the timer and installs whichever triggers are set.
 */
#include "app/shell/RefreshScheduler.h"

#include "app/platform/SleepWatcher.h"
#include "core/engine/RefreshInterval.h"
#include "core/support/Logging.h"

#include <QPointer>

#include <utility>

PELLANS_LOG(lcScheduler, "scheduler")

namespace pellans::shell {

// Reachability short of full access (local network, a single site) counts as offline, so only
// Online can be taken as the network being back; Unknown gives nothing and is dropped.
std::optional<bool> isOnline(QNetworkInformation::Reachability reachability) {
    switch (reachability) {
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    case QNetworkInformation::Reachability::Online:
        return true;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return false;
    }
    // Reached only for a value outside the enumeration, treated like Unknown.
    return std::nullopt;
}

RefreshScheduler::Triggers RefreshScheduler::systemTriggers() {
    Triggers triggers;
    triggers.wake = [](QObject* context, std::function<void()> woke) {
        // The watcher is parented to the context, so it is deleted with the scheduler and its
        // wakes stop then.
        auto* watcher = new SleepWatcher(context);
        QObject::connect(watcher, &SleepWatcher::woke, context, std::move(woke));
    };
    triggers.network = [](QObject* context, std::function<void(bool)> changed) {
        // Without a reachability backend no handler is installed and the network never triggers a
        // refresh.
        if (!QNetworkInformation::loadBackendByFeatures(
                QNetworkInformation::Feature::Reachability)) {
            qCInfo(lcScheduler) << "No network information on this system, so the network's"
                                << "return refreshes nothing";
            return;
        }
        auto report = [changed = std::move(changed)](QNetworkInformation::Reachability value) {
            const std::optional<bool> online = isOnline(value);
            if (online.has_value())
                changed(*online);
        };
        const QNetworkInformation* information = QNetworkInformation::instance();
        QObject::connect(information, &QNetworkInformation::reachabilityChanged, context, report);
        // The current state is sent through the same filter before any change arrives, so an
        // Unknown state at start reports nothing.
        report(information->reachability());
    };
    return triggers;
}

RefreshScheduler::RefreshScheduler(Refresh refresh, Triggers triggers, QObject* parent)
    : QObject(parent)
    , refresh_(std::move(refresh))
    , triggers_(std::move(triggers)) {}

void RefreshScheduler::start() {
    Q_ASSERT(!timer_);
    // The triggers may outlive the scheduler (a fake keeps its handler), so they hold it
    // weakly.
    const QPointer<RefreshScheduler> self(this);

    timer_ = new QTimer(this);
    timer_->setInterval(refreshInterval);
    // A coarse timer may fire up to 5 % late, well inside the ten seconds a refresh can be
    // late, and lets the system bundle wake-ups.
    timer_->setTimerType(Qt::CoarseTimer);
    timer_->setSingleShot(false);
    // The timer is a child of the scheduler, so capturing this is enough: it cannot fire once the
    // scheduler is gone.
    connect(timer_, &QTimer::timeout, this, [this] { refresh_(); });
    timer_->start();

    if (triggers_.wake) {
        triggers_.wake(this, [self] {
            if (self)
                self->refresh_();
        });
    }
    if (triggers_.network) {
        triggers_.network(this, [self](bool online) {
            if (self)
                self->networkChanged(online);
        });
    }
}

void RefreshScheduler::networkChanged(bool online) {
    // network_ is a member, so it keeps what earlier reports told it between calls.
    if (network_.pathChanged(online))
        refresh_();
}

} // namespace pellans::shell
