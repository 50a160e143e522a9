/*
 * Mirrors the login item's status and the last failure as values with change signals. The status
 * is read again only on refresh(). turnOnAtFirstRun() uses a settings flag so that registration is
 * attempted once.
 */
#include "app/platform/LaunchAtLogin.h"

#include "app/platform/StoredValues.h"

#include <QSettings>

namespace pellans {

// loginItem must be non-null, because the status is read from it right away.
LaunchAtLogin::LaunchAtLogin(std::unique_ptr<LoginItem> loginItem, QSettings* defaults,
                             QObject* parent)
    : QObject(parent)
    , loginItem_(std::move(loginItem))
    , defaults_(defaults)
    , status_(loginItemStatus(loginItem_->status())) {}

LaunchAtLogin::~LaunchAtLogin() = default;

void LaunchAtLogin::setFailure(std::optional<QString> failure) {
    if (failure == failure_)
        return;
    failure_ = std::move(failure);
    Q_EMIT failureChanged();
}

void LaunchAtLogin::refresh() {
    const LoginItemStatus status = loginItemStatus(loginItem_->status());
    if (status == status_)
        return;
    status_ = status;
    Q_EMIT statusChanged();
}

void LaunchAtLogin::turnOnAtFirstRun() {
    const QString key = QString::fromLatin1(turnedOnAtFirstRunKey);
    if (storedBool(*defaults_, key))
        return;
    defaults_->setValue(key, true);
    // Flushing the flag before registering means a crash during registration still counts as an
    // attempt.
    defaults_->sync();
    try {
        // Success clears any earlier failure and a LoginItemError records its message. The status
        // is re-read in both cases.
        loginItem_->registerItem();
        setFailure(std::nullopt);
    } catch (const Error& error) {
        setFailure(error.message());
    }
    refresh();
}

} // namespace pellans
