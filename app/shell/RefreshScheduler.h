#pragma once

#include "core/engine/NetworkReturn.h"

#include <QNetworkInformation>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace pellans::shell {

// Starts the periodic refresh: every two minutes, when the computer wakes from sleep, and
// when the network comes back after being away. It only calls the refresh action it is
// given; overlapping refreshes are the engine's to coalesce.
class RefreshScheduler : public QObject {
    Q_OBJECT

public:
    using Refresh = std::function<void()>;
    // Installs a source of events for the life of `context` (the scheduler): it calls the
    // handler on the main thread for each event.
    using WakeTrigger = std::function<void(QObject* context, std::function<void()> woke)>;
    // Each report says whether the network is reachable; reports of an unknown state are
    // left out.
    using NetworkTrigger =
        std::function<void(QObject* context, std::function<void(bool online)> changed)>;

    struct Triggers {
        WakeTrigger wake;
        NetworkTrigger network;
    };

    // The computer's own triggers: logind's wake from sleep, and Qt's network reachability
    // (reporting the state at start, so that a computer that starts offline refreshes when
    // it comes online).
    static Triggers systemTriggers();

    RefreshScheduler(Refresh refresh, Triggers triggers, QObject* parent = nullptr);

    // Starts the timer (its first tick is one interval away) and installs the triggers.
    // Called once.
    void start();

    // The repeating timer; absent until started.
    const QTimer* timer() const { return timer_; }

private:
    void networkChanged(bool online);

    Refresh refresh_;
    Triggers triggers_;
    QTimer* timer_ = nullptr;
    NetworkReturn network_;
};

// Whether a reachability counts as online; nothing for an unknown one, which is ignored.
std::optional<bool> isOnline(QNetworkInformation::Reachability reachability);

} // namespace pellans::shell
