/*
 * Moves the Notch through four phases on hover. Entering turns collapsed into opening after
 * openingDelay, and turns collapsing straight back into open. Leaving turns opening straight back
 * into collapsed, and turns open into collapsing after closingDelay. Pending work sits in
 * presenceWait_, and each transition cancels it before scheduling anew; presenceStep finishes a
 * timed phase once its sleep ends. Becoming expanded tells the core the user is looking and may
 * refresh, while ceasing to be expanded clears finished items, menus and looking.
 */
#include "app/appmodel/AppModel.h"

namespace pellans {

using Phase = NotchPresence::Phase;

void AppModel::writePhase(Phase phase) {
    // An in-place write: observers hear of it even when the phase stays.
    presence_.phase = phase;
    Q_EMIT presenceChanged();
}

void AppModel::hoverBegan() {
    // With attention pending, a collapsed notch or one still in its opening delay skips that
    // delay: the phase jumps to open and the opened work runs as the pending task, without
    // presenceStep's phase logic.
    if (attentionPending() &&
        (presence_.phase == Phase::collapsed || presence_.phase == Phase::opening)) {
        // A highlighted cell is worth showing at once.
        cancel(presenceWait_);
        writePhase(Phase::open);
        PendingTask::startIn(presenceWait_,
                             [this](std::stop_token) { return notchOpenedIn(QPointer(this)); });
        return;
    }
    const Phase before = presence_.phase;
    Phase after = before;
    Duration delay{0};
    bool immediate = false;
    // Only collapsed and collapsing react here; from open or opening the phase is rewritten
    // unchanged, so observers are still notified but the pending step is left alone.
    if (before == Phase::collapsed) {
        after = Phase::opening;
        delay = openingDelay;
    } else if (before == Phase::collapsing) {
        after = Phase::open;
        immediate = true;
    }
    writePhase(after);
    if (after != before)
        schedulePresence(delay, immediate);
}

void AppModel::hoverEnded() {
    const Phase before = presence_.phase;
    Phase after = before;
    Duration delay{0};
    bool immediate = false;
    // Leaving during the opening delay cancels the pending open at once. Leaving an open notch
    // starts the closing delay, and leaving while collapsing or collapsed changes nothing.
    if (before == Phase::opening) {
        after = Phase::collapsed;
        immediate = true;
    } else if (before == Phase::open) {
        after = Phase::collapsing;
        delay = closingDelay;
    }
    writePhase(after);
    if (after != before)
        schedulePresence(delay, immediate);
}

// Cancels first, so a timed step scheduled by an earlier transition can never finish after a newer
// one has been made.
void AppModel::schedulePresence(Duration delay, bool immediate) {
    cancel(presenceWait_);
    if (immediate)
        return; // the cancelled task's handle stays
    PendingTask::startIn(presenceWait_, [this, delay](std::stop_token stop) {
        return presenceStep(QPointer(this), sleep_, delay, std::move(stop));
    });
}

QCoro::Task<void> AppModel::presenceStep(QPointer<AppModel> self, Sleep sleep, Duration delay,
                                         std::stop_token stop) {
    try {
        // The sleep is injected; any throw from it is treated as cancellation.
        co_await sleep(delay, stop);
    } catch (...) {
        co_return; // cancelled: nothing changes
    }
    // The model may have been destroyed or the step cancelled during the sleep; either way the
    // phase is left untouched.
    if (!self || stop.stop_requested())
        co_return;
    // Only the two timed phases advance; any other phase is kept. wasExpanded is judged on the
    // phase as it was before this write.
    const Phase before = self->presence_.phase;
    if (before == Phase::opening)
        self->writePhase(Phase::open);
    else if (before == Phase::collapsing)
        self->writePhase(Phase::collapsed);
    const bool wasExpanded = NotchPresence{before}.isExpanded();
    // The opened work runs only on a change into an expanded phase; the model can disappear while
    // the refresh is awaited, hence the second check.
    if (self->presence_.isExpanded() && !wasExpanded) {
        co_await notchOpenedIn(self);
        if (!self)
            co_return;
    }
    // Other work may have run meanwhile: read the phase again.
    if (!self->presence_.isExpanded() && wasExpanded) {
        self->setFinishedShown({});
        self->dismissMenus();
        if (self->core_)
            self->core_->setLooking(false);
    }
}

QCoro::Task<void> AppModel::notchOpenedIn(QPointer<AppModel> self) {
    if (!self)
        co_return;
    // The local shared_ptr keeps the core alive across the awaited refresh even if the model drops
    // its own reference.
    const std::shared_ptr<CommandActor> core = self->core_;
    if (!core)
        co_return;
    core->setLooking(true);
    const std::optional<QDateTime>& last = self->lastRefreshAt_;
    // A refresh still running counts as recent: the time is stamped when it starts.
    if (!last || last->msecsTo(self->now_()) > refreshAge.count())
        co_await core->refresh();
}

QCoro::Task<void> AppModel::openNotch() {
    return openNotchIn(QPointer(this));
}

// Opens from any phase, bypassing the hover delays: the pending step is cancelled and the opened
// work runs whether or not the notch was already open.
QCoro::Task<void> AppModel::openNotchIn(QPointer<AppModel> self) {
    cancel(self->presenceWait_);
    self->writePhase(Phase::open);
    co_await notchOpenedIn(self);
}

// Collapses at once from any phase, and unlike leaving with the pointer it also clears attention.
void AppModel::closeNotch() {
    cancel(presenceWait_);
    clearAttention();
    writePhase(Phase::collapsed);
    setFinishedShown({});
    dismissMenus();
    if (core_)
        core_->setLooking(false);
}

void AppModel::dismissMenus() {
    setMoreActionsOpen(std::nullopt);
    setThreadActionsOpen(std::nullopt);
    // A menu that asks() is withdrawn and the core is told to cancel that operation, without
    // waiting for the command to finish.
    if (allThreadsRun_ && allThreadsRun_->asks()) {
        setAllThreadsRun(std::nullopt);
        sendUnwaited(AppCommand::notch(NotchCommand::cancelAllThreads()));
    }
    if (linearDeletion_ && linearDeletion_->asks()) {
        setLinearDeletion(std::nullopt);
        sendUnwaited(AppCommand::notch(NotchCommand::cancelLinearDeletion()));
    }
}

} // namespace pellans
