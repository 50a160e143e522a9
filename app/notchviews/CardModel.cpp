/*
 * Adapts the application model to the card's CardModel interface: reads pass through to the
 * model's Notch view, state and refresh count, and gestures go to the model or its command actor.
 * The model is held through QPointer, so once it is destroyed reads give nothing or 0 and gestures
 * do nothing. Both of the model's change signals are forwarded to `changed`, so the card reads
 * everything again after a state change or a change in the refreshes in flight.
 */
#include "app/notchviews/CardModel.h"

#include "app/appmodel/AppModel.h"
#include "app/notchviews/ViewsLog.h"
#include "core/engine/SourceStatusesOf.h"
#include "core/support/Detached.h"

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The actor is taken by shared pointer into the coroutine frame, so it lives until the command
// ends even if the model goes meanwhile.
QCoro::Task<void> awaitRun(std::shared_ptr<CommandActor> core, AppCommand command) {
    co_await core->run(std::move(command));
}

QCoro::Task<void> awaitRefresh(std::shared_ptr<CommandActor> core) {
    co_await core->refresh();
}

} // namespace

AppModelCardModel::AppModelCardModel(AppModel& model, Clock now,
                                     std::function<void(std::optional<SettingsPage>)> openSettings,
                                     QObject* parent)
    : CardModel(parent)
    , model_(&model)
    , now_(std::move(now))
    , openSettings_(std::move(openSettings)) {
    // Signal-to-signal connections: the card learns of a change and decides what to read again.
    QObject::connect(&model, &AppModel::stateChanged, this, &CardModel::changed);
    QObject::connect(&model, &AppModel::refreshesInFlightChanged, this, &CardModel::changed);
}

std::optional<RefreshWarning> AppModelCardModel::refreshWarning() const {
    return model_ ? model_->notchView().warning : std::nullopt;
}

std::optional<QString> AppModelCardModel::droppedNote() const {
    return model_ ? model_->notchView().droppedNote : std::nullopt;
}

std::optional<QDateTime> AppModelCardModel::lastRefreshAt(SourceName source) const {
    if (!model_)
        return std::nullopt;
    return statusOf(model_->state().sourceStatuses, source).lastRefreshAt;
}

// With no clock given, the system clock is used.
QDateTime AppModelCardModel::now() const {
    return now_ ? now_() : systemNow();
}

qint64 AppModelCardModel::refreshesInFlight() const {
    return model_ ? model_->refreshesInFlight() : 0;
}

// The actor is fetched before the first suspension; after resuming the model is never touched, so
// it may be destroyed while the command runs.
QCoro::Task<void> AppModelCardModel::loadMore(QString pellanId) {
    // The command actor outlives the model's views; the model itself may not.
    std::shared_ptr<CommandActor> core = model_ ? model_->core() : nullptr;
    if (!core)
        co_return;
    co_await awaitRun(std::move(core), AppCommand::loadMore(std::move(pellanId)));
}

void AppModelCardModel::toggleMoreActions(const QString& pellanId) {
    if (model_)
        model_->toggleMoreActions(pellanId);
}

void AppModelCardModel::closeNotch() {
    if (model_)
        model_->closeNotch();
}

void AppModelCardModel::openSettings(std::optional<SettingsPage> page) {
    if (openSettings_)
        openSettings_(page);
}

// Started detached with the views' log and a description; the call returns without waiting for the
// refresh.
void AppModelCardModel::refresh() {
    if (model_ && model_->core())
        startDetached(awaitRefresh(model_->core()), pellansViewsLog(), u"Retrying a refresh"_s);
}

// Starts the model's connect flow detached and returns at once, as with refresh.
void AppModelCardModel::connectAccount(SourceName source) {
    if (model_)
        startDetached(model_->connect(source), pellansViewsLog(), u"Connecting an account"_s);
}

void AppModelCardModel::openRefreshWarning() {
    if (model_)
        model_->openRefreshWarning();
}

} // namespace pellans
