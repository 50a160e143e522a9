/*
 * Builds the five callbacks the core uses to reach the model. Each lambda captures the same
 * QPointer, so a call arriving after the model is destroyed finds it null and completes without
 * effect. Only render awaits the model's work; the other four call the model synchronously and
 * finish at once.
 */
#include "app/appmodel/CoreCallbacks.h"

#include "app/appmodel/AppModel.h"

#include <QPointer>

namespace pellans {

namespace {

QCoro::Task<void> render(QPointer<AppModel> model, AppState state, AppStateOrigin origin) {
    if (!model)
        co_return;
    // The null check comes before the await; apply is responsible for whatever happens to the
    // model while it runs.
    co_await model->apply(std::move(state), std::move(origin));
}

QCoro::Task<void> open(QPointer<AppModel> model, Url url) {
    if (model)
        model->open(url);
    co_return;
}

QCoro::Task<void> runsChanged(QPointer<AppModel> model, AppCommandRuns runs) {
    if (model)
        model->applyRuns(runs);
    co_return;
}

QCoro::Task<void> refreshStarted(QPointer<AppModel> model) {
    if (model)
        model->refreshStarted();
    co_return;
}

QCoro::Task<void> refreshFinished(QPointer<AppModel> model) {
    if (model)
        model->refreshFinished();
    co_return;
}

} // namespace

CoreCallbacks makeCoreCallbacks(AppModel* model) {
    // A weak pointer does not keep the model alive, so the core holding these callbacks never
    // extends the model's lifetime.
    const QPointer<AppModel> weak(model);
    CoreCallbacks callbacks;
    callbacks.render = [weak](AppState state, AppStateOrigin origin) {
        return render(weak, std::move(state), std::move(origin));
    };
    callbacks.open = [weak](Url url) { return open(weak, std::move(url)); };
    callbacks.runsChanged = [weak](AppCommandRuns runs) {
        return runsChanged(weak, std::move(runs));
    };
    callbacks.refreshStarted = [weak] { return refreshStarted(weak); };
    callbacks.refreshFinished = [weak] { return refreshFinished(weak); };
    return callbacks;
}

} // namespace pellans
