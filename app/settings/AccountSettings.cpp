/*
 * Implements the desktop text clipboard and the account settings object. The settings hold the
 * last values taken from the application model and pass gestures on through callbacks that can be
 * replaced. follow() copies the model's values at once and again on each state change. It also
 * sets connect, sign-in and run callbacks that capture the model through a QPointer, so a model
 * that goes later makes them fall back to nothing() or a null actor instead of a dangling pointer.
 * Each gesture entry point checks its callback first; when it is unset, it returns a task that
 * only logs the drop.
 */
#include "app/settings/AccountSettings.h"

#include "app/appmodel/AppModel.h"
#include "app/notchviews/AvatarCache.h"
#include "app/settings/MinuteTicker.h"
#include "app/settings/PageParts.h"
#include "app/settings/SettingsLog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Still a coroutine, so an unset road gives callers a task to co_await like any other; it finishes
// straight after the warning.
QCoro::Task<void> dropped(const char* what) {
    qCWarning(lcSettings) << what << "was dropped: nothing is connected to carry it out";
    co_return;
}

// The shared pointer is held by value in the coroutine frame, so the actor stays alive across the
// co_await even if the model lets go of it meanwhile.
QCoro::Task<void> runOn(std::shared_ptr<CommandActor> core, AppCommand command) {
    if (!core)
        co_return;
    // What went wrong is the command actor's to log; the gesture only waits for the end.
    co_await core->run(std::move(command));
}

} // namespace

SystemClipboard::SystemClipboard(QObject* parent)
    : TextClipboard(parent) {
    // Without a GUI clipboard, changed is never emitted; text() and setText() check for one again
    // on each call.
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

AccountSettings::AccountSettings(Clock now, MinuteTicker* ticker, QObject* parent)
    : QObject(parent)
    , now_(std::move(now))
    , ticker_(ticker)
    , systemClipboard_(std::make_unique<SystemClipboard>()) {
    // With no ticker passed in, the settings make their own, parented to this object and reading
    // the same clock as now().
    if (!ticker_)
        ticker_ = new MinuteTicker(now_, MinuteTicker::Mode::automatic, this);
    // The clipboard starts as the owned system one, and setClipboard(nullptr) returns to it.
    clipboard_ = systemClipboard_.get();
}

AccountSettings::~AccountSettings() = default;

void AccountSettings::setValues(Values values) {
    // Values has a defaulted ==, so a model state change that leaves these values equal emits
    // nothing.
    if (values == values_)
        return;
    values_ = std::move(values);
    Q_EMIT changed();
}

void AccountSettings::setHasGitHubClientID(bool has) {
    if (has == hasGitHubClientID_)
        return;
    hasGitHubClientID_ = has;
    Q_EMIT changed();
}

AccountSettings::Values AccountSettings::valuesOf(const AppModel& model) {
    Values values;
    values.github = model.sourceCard(SourceName::github);
    values.linear = model.sourceCard(SourceName::linear);
    values.signInState = model.state().signInState;
    values.statuses = model.state().sourceStatuses.bySource;
    values.deviceVerificationURL = model.deviceVerificationURL();
    return values;
}

void AccountSettings::follow(AppModel* model) {
    if (!model)
        return;
    // The state connection goes away with the model, but the roads set below outlive it, so each
    // of them checks the weak pointer on every call.
    const QPointer<AppModel> weak(model);
    setValues(valuesOf(*model));
    connect(model, &AppModel::stateChanged, this, [this, weak] {
        if (weak)
            setValues(valuesOf(*weak));
    });
    setConnect([weak](SourceName source) { return weak ? weak->connect(source) : nothing(); });
    setStartGitHubSignIn([weak] { return weak ? weak->startGitHubSignIn() : nothing(); });
    setRun([weak](AppCommand command) {
        return runOn(weak ? weak->core() : nullptr, std::move(command));
    });
}

QDateTime AccountSettings::now() const {
    // A null Clock falls back to the system's UTC time.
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
    // With no replacement set, an address that no handler takes is only logged.
    if (!QDesktopServices::openUrl(url))
        qCWarning(lcSettings).noquote()
            << u"Opening a page failed: no handler took "_s + loggedUrl(Url(url.toString()));
}

QCoro::Task<void> AccountSettings::connectSource(SourceName source) const {
    // An unset road still returns a valid task, so callers can co_await without checking first.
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
