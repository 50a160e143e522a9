#include "app/settings/AccountSettings.h"

#include "app/notchviews/AvatarCache.h"
#include "app/settings/MinuteTicker.h"
#include "app/settings/SettingsLog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

QCoro::Task<void> dropped(const char* what) {
    qCWarning(lcSettings) << what << "was dropped: nothing is connected to carry it out";
    co_return;
}

} // namespace

SystemClipboard::SystemClipboard(QObject* parent)
    : TextClipboard(parent) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &TextClipboard::changed);
}

QString SystemClipboard::text() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void SystemClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setText(text);
}

AccountSettings::AccountSettings(Clock now, QObject* parent)
    : AccountSettings(now, new MinuteTicker(now, MinuteTicker::Mode::automatic), parent) {
    ticker_->setParent(this);
}

AccountSettings::AccountSettings(Clock now, MinuteTicker* ticker, QObject* parent)
    : QObject(parent)
    , now_(std::move(now))
    , ticker_(ticker)
    , systemClipboard_(std::make_unique<SystemClipboard>()) {
    clipboard_ = systemClipboard_.get();
}

AccountSettings::~AccountSettings() = default;

void AccountSettings::setValues(Values values) {
    if (values == values_)
        return;
    values_ = std::move(values);
    Q_EMIT changed();
}

QDateTime AccountSettings::now() const {
    return now_ ? now_() : QDateTime::currentDateTimeUtc();
}

void AccountSettings::setClipboard(TextClipboard* clipboard) {
    clipboard_ = clipboard ? clipboard : systemClipboard_.get();
}

void AccountSettings::openUrl(const QUrl& url) const {
    if (openUrl_) {
        openUrl_(url);
        return;
    }
    if (!QDesktopServices::openUrl(url))
        qCWarning(lcSettings).noquote()
            << u"Opening a page failed: no handler took "_s + loggedUrl(Url(url.toString()));
}

QCoro::Task<void> AccountSettings::connectSource(SourceName source) const {
    if (!connect_)
        return dropped("Connecting an account");
    return connect_(source);
}

QCoro::Task<void> AccountSettings::startGitHubSignIn() const {
    if (!startGitHubSignIn_)
        return dropped("The GitHub sign-in");
    return startGitHubSignIn_();
}

QCoro::Task<void> AccountSettings::run(AppCommand command) const {
    if (!run_)
        return dropped("An account command");
    return run_(std::move(command));
}

} // namespace pellans
