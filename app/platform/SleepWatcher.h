#pragma once

#include <QDBusConnection>
#include <QObject>

namespace pellans {

// Tells when the computer wakes from sleep: logind's PrepareForSleep(false) on the system
// bus. Without a system bus or logind it logs that once and never reports.
class SleepWatcher : public QObject {
    Q_OBJECT

public:
    explicit SleepWatcher(QObject* parent = nullptr);
    // Watches the logind of the given bus; tests hand in a private one.
    explicit SleepWatcher(QDBusConnection bus, QObject* parent = nullptr);

    // Whether logind was found, so that wakes will be reported.
    bool isWatching() const { return watching_; }

Q_SIGNALS:
    // The computer woke from sleep.
    void woke();

private Q_SLOTS:
    void prepareForSleep(bool goingToSleep);

private:
    bool watching_ = false;
};

} // namespace pellans
