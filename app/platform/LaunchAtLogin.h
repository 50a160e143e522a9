#pragma once

#include "app/platform/LoginItem.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace pellans {

// Whether the application opens at login, for the Settings window's switch: the login
// item's status and the last failure to change it. Signals fire only on real changes.
class LaunchAtLogin : public QObject {
    Q_OBJECT

public:
    // Whether the first-run registration has been tried.
    static constexpr char turnedOnAtFirstRunKey[] = "launchAtLoginTurnedOnAtFirstRun";

    // Reads the status once; no failure. `defaults` is the run's settings and must outlive
    // this object.
    LaunchAtLogin(std::unique_ptr<LoginItem> loginItem, QSettings* defaults,
                  QObject* parent = nullptr);
    ~LaunchAtLogin() override;

    LoginItemStatus status() const { return status_; }
    const std::optional<QString>& failure() const { return failure_; }
    // The Settings switch sets the failure after a refused change and clears it after a
    // successful one.
    void setFailure(std::optional<QString> failure);

    LoginItem& loginItem() const { return *loginItem_; }

    // Reads the login item's status again.
    void refresh();

    // Registers the application at the first normal run, once: the key is written before
    // trying, so a refused registration is not tried again at later launches.
    void turnOnAtFirstRun();

Q_SIGNALS:
    void statusChanged();
    void failureChanged();

private:
    std::unique_ptr<LoginItem> loginItem_;
    QSettings* defaults_;
    LoginItemStatus status_;
    std::optional<QString> failure_;
};

} // namespace pellans
