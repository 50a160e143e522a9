/*
 * Holds the values the Linear page shows, derived from the application model's state, and sends
 * its commands through a replaceable Run function. follow takes the values now and on every state
 * change, and points Run at the application model's command actor through a weak pointer.
 * setValues emits `changed` only on a real difference. send wraps each command so a failure is
 * logged instead of thrown.
 */
#include "app/settings/LinearSettingsModel.h"

#include "app/appmodel/AppModel.h"
#include "app/notchviews/AvatarCache.h"
#include "app/settings/MinuteTicker.h"
#include "app/settings/SettingsLog.h"

#include <QDesktopServices>

#include <exception>

namespace pellans {

namespace {

// Holds its own copy of the road, so the command runs to its end whatever happens to the
// model meanwhile.
QCoro::Task<void> send(LinearSettingsModel::Run run, AppCommand command) {
    // An empty Run means no command actor was set: the command is logged and dropped.
    if (!run) {
        qCWarning(lcSettings) << "A command of the Linear page was dropped: no command actor";
        co_return;
    }
    // Any exception from the command is caught and logged, so awaiting this task never throws.
    try {
        co_await run(std::move(command));
    } catch (...) {
        qCWarning(lcSettings).noquote()
            << "A command of the Linear page failed:" << failureText(std::current_exception());
    }
}

QCoro::Task<void> runOn(std::shared_ptr<CommandActor> core, AppCommand command) {
    // The actor is looked up per command from the weak model, so commands sent after the
    // application model is gone arrive here as null and are dropped.
    if (!core) {
        qCWarning(lcSettings) << "A command of the Linear page was dropped: no command actor";
        co_return;
    }
    // What went wrong is the command actor's to log; the page only waits for the end.
    co_await core->run(std::move(command));
}

} // namespace

LinearSettingsModel::Values LinearSettingsModel::valuesOf(const AppModel& model) {
    const AppState& state = model.state();
    Values values;
    values.card = model.sourceCard(SourceName::linear);
    values.lastRefreshAt = state.sourceStatuses.bySource.value(SourceName::linear).lastRefreshAt;
    values.linearConnection = state.linearConnection;
    values.linearSignInState = state.linearSignInState;
    values.linearNeedsSignIn = state.linearNeedsSignIn();
    return values;
}

LinearSettingsModel::LinearSettingsModel(Run run, OpenUrl open, QObject* parent)
    : QObject(parent)
    , run_(std::move(run))
    , open_(open ? std::move(open)
                 : OpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })) {}

void LinearSettingsModel::follow(AppModel* model) {
    if (!model)
        return;
    const QPointer<AppModel> weak(model);
    setValues(valuesOf(*model));
    // The captured weak pointer is checked again before the state is read.
    connect(model, &AppModel::stateChanged, this, [this, weak] {
        if (weak)
            setValues(valuesOf(*weak));
    });
    // Replaces any Run given at construction, so commands from now on go to this model's command
    // actor.
    setRun([weak](AppCommand command) {
        return runOn(weak ? weak->core() : nullptr, std::move(command));
    });
}

void LinearSettingsModel::setValues(Values values) {
    // Compared with the defaulted operator==, so an unchanged state does not repaint the page.
    if (values == values_)
        return;
    values_ = std::move(values);
    Q_EMIT changed();
}

QCoro::Task<void> LinearSettingsModel::run(AppCommand command) const {
    return send(run_, std::move(command));
}

void LinearSettingsModel::openUrl(const QUrl& url) const {
    // The browser call's false result is only logged; the page gets no signal.
    if (!open_(url))
        qCWarning(lcSettings).noquote() << "The browser did not open" << url.toDisplayString();
}

AvatarCache* LinearSettingsModel::avatars() const {
    // Stored as a QObject so the header needs no AvatarCache type; the pointer turns null once the
    // cache is destroyed.
    return static_cast<AvatarCache*>(avatars_.data());
}

void LinearSettingsModel::setAvatars(AvatarCache* avatars) {
    avatars_ = avatars;
}

MinuteTicker* LinearSettingsModel::ticker() const {
    return static_cast<MinuteTicker*>(ticker_.data());
}

void LinearSettingsModel::setTicker(MinuteTicker* ticker) {
    ticker_ = ticker;
}

} // namespace pellans
