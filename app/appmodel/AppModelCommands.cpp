#include "app/appmodel/AppModel.h"

#include "core/model/Pellan.h"

namespace pellans {

namespace {

QCoro::Task<void> send(std::shared_ptr<CommandActor> core, AppCommand command) {
    // The answer is not used: the command actor logs its failures, and what the user must see
    // comes back as run updates and rendered states.
    co_await core->run(std::move(command));
}

bool sendsOrEnded(const std::optional<AllThreadsRun>& run) {
    return !run || run->step.asSending() || run->step.asEnded();
}

bool deletesOrEnded(const std::optional<LinearDeletionRun>& run) {
    return !run || run->step.asDeleting() || run->step.asEnded();
}

} // namespace

void AppModel::sendUnwaited(AppCommand command) {
    if (!core_)
        return;
    // Dropping a started task lets it run to its end on its own.
    QCoro::Task<void> task = send(core_, std::move(command));
    Q_UNUSED(task);
}

SharedTask<void> AppModel::startSending(AppCommand command) {
    // A later confirmation or resumption replaces the handle; nothing cancels a send.
    return PendingTask::startIn(sendingAllThreads_,
                                [&](std::stop_token) { return send(core_, std::move(command)); });
}

void AppModel::toggleMoreActions(const QString& id) {
    const NotchView view = notchView();
    for (const NotchCell& cell : view.cells) {
        const PellanCard* card = cell.asCard();
        if (!card || card->id() != id || !card->heading.actions)
            continue;
        const std::optional<HeadingMenu> menu = card->heading.actions->menu();
        if (menu && menu->open) {
            dismissMenus();
            return;
        }
    }
    dismissMenus();
    setMoreActionsOpen(id);
}

QCoro::Task<void> AppModel::perform(NotchCommand command) {
    return performIn(QPointer(this), std::move(command));
}

QCoro::Task<void> AppModel::performIn(QPointer<AppModel> self, NotchCommand command) {
    // Guards and model updates run before the first wait, on the model's copies as they are
    // now; the command actor decides again on its own state.
    const std::shared_ptr<CommandActor> core = self->core_;
    if (!core)
        co_return;
    const AppCommand wrapped = AppCommand::notch(command);
    using C = NotchCommand;
    if (std::holds_alternative<C::ViewRecentlyFinished>(command.value) ||
        std::holds_alternative<C::MarkAllThreadsRead>(command.value)) {
        co_await core->run(wrapped);
    } else if (const auto* count = std::get_if<C::CountAllThreads>(&command.value)) {
        if (count->action == AllThreadsAction::unsubscribe &&
            (self->moreActionsOpen_ != Pellan::notifications().id ||
             !sendsOrEnded(self->allThreadsRun_)))
            co_return;
        self->setMoreActionsOpen(std::nullopt);
        co_await core->run(wrapped);
    } else if (std::holds_alternative<C::FindLinearDeletion>(command.value)) {
        if (self->moreActionsOpen_ != Pellan::linearInbox().id ||
            !deletesOrEnded(self->linearDeletion_))
            co_return;
        self->setMoreActionsOpen(std::nullopt);
        co_await core->run(AppCommand::notch(C::cancelLinearDeletion()));
        co_await core->run(wrapped);
    } else if (std::holds_alternative<C::ConfirmAllThreads>(command.value)) {
        if (!self->allThreadsRun_ || !self->allThreadsRun_->step.asConfirming())
            co_return;
        const SharedTask<void> sending = self->startSending(wrapped);
        co_await sending;
    } else if (std::holds_alternative<C::CancelAllThreads>(command.value)) {
        if (!self->allThreadsRun_ || self->allThreadsRun_->step.asSending())
            co_return;
        self->setAllThreadsRun(std::nullopt);
        self->sendUnwaited(wrapped);
    } else if (std::holds_alternative<C::MarkLinearInboxRead>(command.value)) {
        self->dismissMenus();
        co_await core->run(wrapped);
    } else if (std::holds_alternative<C::CloseLinearInboxRead>(command.value)) {
        if (!self->linearInboxRead_ || !self->linearInboxRead_->asEnded())
            co_return;
        self->setLinearInboxRead(std::nullopt);
        self->sendUnwaited(wrapped);
    } else if (std::holds_alternative<C::ConfirmLinearDeletion>(command.value)) {
        if (!self->linearDeletion_ || !self->linearDeletion_->step.asConfirming())
            co_return;
        co_await core->run(wrapped);
    } else if (std::holds_alternative<C::CancelLinearDeletion>(command.value)) {
        if (!self->linearDeletion_ || self->linearDeletion_->step.asDeleting())
            co_return;
        self->setLinearDeletion(std::nullopt);
        self->sendUnwaited(wrapped);
    }
}

QCoro::Task<void> AppModel::resumeAllThreads() {
    return resumeAllThreadsIn(QPointer(this));
}

QCoro::Task<void> AppModel::resumeAllThreadsIn(QPointer<AppModel> self) {
    if (!self || !self->core_)
        co_return;
    const SharedTask<void> sending = self->startSending(AppCommand::resumeAllThreads());
    co_await sending;
}

QCoro::Task<void> AppModel::openLink(Url url, std::optional<QString> threadId) {
    return openLinkIn(QPointer(this), std::move(url), std::move(threadId));
}

QCoro::Task<void> AppModel::openLinkIn(QPointer<AppModel> self, Url url,
                                       std::optional<QString> threadId) {
    if (!self || !self->core_)
        co_return;
    const std::shared_ptr<CommandActor> core = self->core_;
    co_await core->run(AppCommand::open(std::move(url), std::move(threadId)));
}

// ---- Recently finished ----

QCoro::Task<void> AppModel::toggleFinished(QString id) {
    return toggleFinishedIn(QPointer(this), std::move(id));
}

QCoro::Task<void> AppModel::toggleFinishedIn(QPointer<AppModel> self, QString id) {
    // In-place writes: observers hear of each, the removal too when the list was closed.
    const bool wasOpen = self->finishedShown_.remove(id);
    Q_EMIT self->finishedShownChanged();
    if (wasOpen)
        co_return;
    self->finishedShown_.insert(id);
    Q_EMIT self->finishedShownChanged();
    co_await self->markFinishedSeen();
}

QCoro::Task<void> AppModel::markFinishedSeen() {
    return markFinishedSeenIn(QPointer(this));
}

QCoro::Task<void> AppModel::markFinishedSeenIn(QPointer<AppModel> self) {
    if (!self || self->markingSeen_ || !self->core_)
        co_return;
    const std::shared_ptr<CommandActor> core = self->core_;
    // Each Pellan is sent at most once per marking: a Pellan the Notch view still asks for
    // after its command went through is left to the next render, so a command that succeeds
    // without recording anything cannot repeat without end.
    QSet<QString> sent;
    bool allSucceeded = true;
    self->markingSeen_ = true;
    try {
        while (allSucceeded) {
            QList<QString> ids;
            for (const NotchCommand& command : self->notchView().commands) {
                const auto* view = std::get_if<NotchCommand::ViewRecentlyFinished>(&command.value);
                if (view && !sent.contains(view->pellanId) && !ids.contains(view->pellanId))
                    ids.append(view->pellanId);
            }
            if (ids.isEmpty())
                break;
            for (const QString& id : ids) {
                sent.insert(id);
                const bool succeeded =
                    co_await core->run(AppCommand::notch(NotchCommand::viewRecentlyFinished(id)));
                if (!self)
                    co_return;
                if (!succeeded)
                    allSucceeded = false; // the rest of this pass is still sent
            }
        }
    } catch (...) {
        // The actor never throws; should it, the next render may still mark.
        if (self)
            self->markingSeen_ = false;
        throw;
    }
    self->markingSeen_ = false;
}

} // namespace pellans
