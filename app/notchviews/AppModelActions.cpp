/*
 * Passes the views' actions to the application model, checking on each call that the model still
 * exists. Opening items and running commands go detached and are logged under a label; toggling
 * returns its task to the caller.
 */
#include "app/notchviews/AppModelActions.h"

#include "app/appmodel/CommandActor.h"
#include "app/notchviews/ViewsLog.h"
#include "core/support/Detached.h"

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// As a coroutine parameter, the shared pointer lives in the frame and keeps the actor alive until
// the command ends.
QCoro::Task<void> runOn(std::shared_ptr<CommandActor> core, AppCommand command) {
    // The actor logs its own failures; its answer changes nothing here.
    co_await core->run(std::move(command));
}

// An already finished task, so callers can await a toggle even when there is no model.
QCoro::Task<void> nothing() {
    co_return;
}

} // namespace

void AppModelActions::openItem(const Url& url, const std::optional<QString>& threadId) {
    if (!model_)
        return;
    startDetached(model_->openLink(url, threadId), pellansViewsLog(), u"Opening an item"_s);
}

void AppModelActions::run(AppCommand command) {
    // A model without a command actor also turns commands into no-ops.
    if (!model_ || !model_->core())
        return;
    startDetached(runOn(model_->core(), std::move(command)), pellansViewsLog(),
                  u"Running a command"_s);
}

QCoro::Task<void> AppModelActions::toggleFinished(PellanView view) {
    if (!model_)
        return nothing();
    return model_->toggleFinished(view.id());
}

} // namespace pellans
