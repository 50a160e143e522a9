/*
 * Drives the two Linear inbox runs, "mark all as read" through linearRead_ and deleting found
 * notifications through linearDelete_, and stops both when Linear is disconnected. The runs
 * exclude each other: a read does not start while an unended deletion exists, a deletion is not
 * looked for while a read task runs, and starting either one dismisses the other's ended run. Each
 * long task sits in a SharedTask field with its stop_source, so a second call can join it and
 * stopLinearRuns can stop it. Deletion takes the issues' items out of the stored inbox first and
 * puts back those not archived if the source fails.
 */
#include "core/engine/EngineLog.h"
#include "core/engine/RefreshEngine.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

using DeletionStep = LinearDeletionRun::Step;

// An absent run has not ended.
bool hasEnded(const std::optional<LinearInboxReadRun>& run) {
    return run && run->userStep() == UserRunStep::ended;
}

// An absent run has not ended.
bool hasEnded(const std::optional<LinearDeletionRun>& run) {
    return run && run->userStep() == UserRunStep::ended;
}

} // namespace

// ---- "Mark all as read" ----

QCoro::Task<std::optional<BatchResult>>
RefreshEngine::markLinearInboxRead(Shown shown, LinearReadChanged changed) {
    // The observer is registered before any early return, so a caller that joins or is refused
    // still sees changes.
    linearRead_->observe(std::move(changed));
    // A read already running is joined: the caller gets the same result, and no second read
    // starts.
    if (linearInboxReading_.isValid()) {
        const SharedTask<std::optional<BatchResult>> running = linearInboxReading_;
        co_return co_await running;
    }
    const std::optional<LinearDeletionRun> deletion = linearDelete_->current();
    // A deletion that is finding, confirming or deleting blocks reading; nullopt means nothing
    // started.
    if (deletion && !hasEnded(deletion))
        co_return std::nullopt;
    // The run's own start rules can also refuse, again with nullopt.
    if (!linearRead_->allowsStart(LinearInboxReadRun::finding()))
        co_return std::nullopt;

    // The task is in place before anything waits, so that a second call joins it.
    std::stop_source stop;
    const SharedTask<std::optional<BatchResult>> task(
        startLinearInboxRead(std::move(shown), stop.get_token()));
    linearInboxReading_ = task;
    readingStop_ = stop;
    // The exception is caught so the field is cleared before it is rethrown; otherwise later calls
    // would join the failed task and rethrow its error.
    std::optional<BatchResult> result;
    std::exception_ptr error;
    try {
        result = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    // The field is cleared only while it still holds this task.
    if (linearInboxReading_ == task)
        linearInboxReading_ = {};
    if (error)
        std::rethrow_exception(error);
    co_return result;
}

QCoro::Task<std::optional<BatchResult>> RefreshEngine::startLinearInboxRead(Shown shown,
                                                                            std::stop_token stop) {
    // An ended deletion left on show is dismissed before the read takes over.
    if (hasEnded(linearDelete_->current()))
        co_await linearDelete_->set(std::nullopt);
    const std::optional<UserRunTicket> ticket =
        co_await linearRead_->start(LinearInboxReadRun::finding());
    // A refused start returns nullopt without marking anything.
    if (!ticket)
        co_return std::nullopt;
    co_return co_await runLinearInboxRead(*ticket, std::move(shown), std::move(stop));
}

QCoro::Task<std::optional<BatchResult>>
RefreshEngine::runLinearInboxRead(UserRunTicket ticket, Shown shown, std::stop_token stop) {
    // Every item and any stored state pass these tests, so the choice of what to mark rests with
    // the Linear source's markLinearInboxRead.
    ItemTest every = [](const Item&) { return true; };
    StateTest always = [](const std::optional<PellanState>&) { return true; };
    MarkSend send = [this, ticket, stop](std::shared_ptr<Source> linear,
                                         std::shared_ptr<MarkedMore> more, QSet<QString> marked) {
        // Each time the source reports what it found, noteLinearMarking records the read marks and
        // updates the run's count under this ticket.
        MarkingCallback marking = [this, ticket, more, marked](LinearFound found) {
            return noteLinearMarking(std::move(found), ticket, more, marked);
        };
        return linear->markLinearInboxRead(std::move(marking), stop);
    };

    std::optional<BatchResult> result;
    std::exception_ptr error;
    try {
        result = co_await markItemsRead(Pellan::linearInbox(), std::move(every), std::move(always),
                                        std::move(shown), std::move(send), stop);
    } catch (...) {
        error = std::current_exception();
    }
    // On an exception or a nullopt result, the run is removed if this ticket still owns it, then
    // the error is rethrown or nullopt returned.
    if (error || !result) {
        if (linearRead_->isCurrent(ticket) && linearRead_->current())
            co_await linearRead_->set(std::nullopt);
        if (error)
            std::rethrow_exception(error);
        co_return std::nullopt;
    }

    // A failure ends the run, showing the failure and how many were left.
    if (const BatchResult::Failed* failed = result->asFailed()) {
        co_await linearRead_->update(LinearInboxReadRun::ended(failed->failure, failed->left),
                                     ticket);
        co_return result;
    }
    // Nothing was unread: the run stays to say so until it is closed. Otherwise it is done
    // and goes.
    const std::optional<LinearInboxReadRun> run = linearRead_->current();
    // The run's count comes from the last noteLinearMarking update; a run that never reached
    // marking is removed.
    const LinearInboxReadRun::Marking* marking = run ? run->asMarking() : nullptr;
    if (marking && marking->count == 0)
        co_await linearRead_->update(LinearInboxReadRun::ended(), ticket);
    else if (run && linearRead_->isCurrent(ticket))
        co_await linearRead_->set(std::nullopt);
    co_return result;
}

QCoro::Task<void> RefreshEngine::noteLinearMarking(LinearFound found, UserRunTicket ticket,
                                                   std::shared_ptr<MarkedMore> more,
                                                   QSet<QString> marked) {
    // Reports under a stale ticket are ignored, so a stopped run writes no marks.
    if (!linearRead_->isCurrent(ticket))
        co_return;
    // Marks are recorded before the count is shown, so the displayed progress never runs ahead of
    // the stored marks.
    co_await recordReadMarks(found.issueIds, Pellan::linearInbox().id, std::move(more),
                             std::move(marked));
    co_await linearRead_->update(LinearInboxReadRun::marking(found.notifications.size()), ticket);
}

QCoro::Task<void> RefreshEngine::closeLinearInboxRead() {
    // Only an ended run is closed; a running one is left alone.
    if (hasEnded(linearRead_->current()))
        co_await linearRead_->set(std::nullopt);
}

// ---- Deletion ----

QCoro::Task<void> RefreshEngine::findLinearDeletion(LinearDeletion deletion,
                                                    LinearDeletionChanged changed) {
    // The observer is registered before the checks, as in markLinearInboxRead.
    linearDelete_->observe(std::move(changed));
    const std::shared_ptr<Source> linear = sources_.value(SourceName::linear);
    // With no Linear source, or while a read task is held, nothing starts and no run is set.
    if (!linear || linearInboxReading_.isValid())
        co_return;
    LinearDeletionRun finding{deletion, DeletionStep::finding()};
    const std::optional<UserRunTicket> ticket = co_await linearDelete_->start(std::move(finding));
    if (!ticket)
        co_return;
    // Once this deletion owns the run, an ended read still on show is dismissed.
    if (hasEnded(linearRead_->current()))
        co_await linearRead_->set(std::nullopt);

    // A default stop_token never reports a stop, so stopLinearRuns cannot cut finding short.
    const std::stop_token uncancelled;
    const FindResult result = co_await linear->findLinearDeletion(deletion, uncancelled);
    // A failure ends the run with that failure, found notifications move it to confirming, and
    // finding none ends it with nothing to delete.
    LinearDeletionRun next{deletion, DeletionStep::ended()};
    if (const std::optional<SourceFailure> failure = result.failure())
        next.step = DeletionStep::ended(*failure);
    else if (!result.asFound()->notifications.isEmpty())
        next.step = DeletionStep::confirming(*result.asFound());
    co_await linearDelete_->update(std::move(next), *ticket);
}

QCoro::Task<std::optional<BatchResult>>
RefreshEngine::confirmLinearDeletion(Shown shown, LinearDeletionChanged changed) {
    linearDelete_->observe(std::move(changed));
    const std::optional<LinearDeletionRun> run = linearDelete_->current();
    // Only a run waiting in confirming can go on; anything else returns nullopt.
    const DeletionStep::Confirming* confirming = run ? run->step.asConfirming() : nullptr;
    if (!confirming)
        co_return std::nullopt;
    const LinearFound found = confirming->found;
    const LinearDeletion deletion = run->deletion;
    // advance moves the run to deleting 0 of N, where N is the number of notifications found; a
    // refused advance returns nullopt.
    LinearDeletionRun deleting{deletion, DeletionStep::deleting(found.notifications.size(), 0)};
    const std::optional<UserRunTicket> ticket =
        co_await linearDelete_->advance(std::move(deleting));
    if (!ticket)
        co_return std::nullopt;

    std::stop_source stop;
    const SharedTask<BatchResult> task(
        deleteFoundIssues(found, deletion, *ticket, std::move(shown), stop.get_token()));
    linearDeleting_ = task;
    deletingStop_ = stop;
    std::optional<BatchResult> result;
    std::exception_ptr error;
    try {
        result = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    // Here only an exception removes the run. A failed BatchResult keeps the ended step that
    // deleteFoundIssues set.
    if (error && linearDelete_->isCurrent(*ticket) && linearDelete_->current())
        co_await linearDelete_->set(std::nullopt);
    if (linearDeleting_ == task)
        linearDeleting_ = {};
    if (error)
        std::rethrow_exception(error);
    co_return result;
}

QCoro::Task<BatchResult> RefreshEngine::deleteFoundIssues(LinearFound found,
                                                          LinearDeletion deletion,
                                                          UserRunTicket ticket, Shown shown,
                                                          std::stop_token stop) {
    const QList<QString> issueIds = found.issueIds;
    // The items leave the stored inbox before the deletion is sent. noted keeps each removed item
    // with its old index so it can be put back.
    Change<QList<std::pair<qsizetype, Item>>> takingOut = [issueIds](RefreshEngine& engine) {
        return engine.takeIssuesOut(issueIds);
    };
    const QList<std::pair<qsizetype, Item>> noted =
        co_await change<QList<std::pair<qsizetype, Item>>>(std::move(takingOut));

    co_await shown();

    const qint64 total = found.notifications.size();
    // With no Linear source, this default is returned: failed with other, nothing done, and every
    // notification left.
    BatchResult result = BatchResult::failed(SourceFailure::other, {}, total);
    if (const std::shared_ptr<Source> linear = sources_.value(SourceName::linear)) {
        // Each progress report publishes deleting(total, deleted) under this ticket.
        DeletingCallback progress = [this, deletion, total, ticket](qint64 deleted) {
            LinearDeletionRun run{deletion, DeletionStep::deleting(total, deleted)};
            return linearDelete_->update(std::move(run), ticket);
        };
        result = co_await linear->deleteLinearNotifications(found, std::move(progress), stop);
    } else {
        qCWarning(pellansEngineLog) << "no Linear source to delete the notifications; they stay";
    }

    // A stale ticket (Linear was disconnected): what is out stays out, hidden until the
    // issues change.
    if (!linearDelete_->isCurrent(ticket))
        co_return result;

    const BatchResult::Failed* failed = result.asFailed();
    // On success the run is removed and the issues stay in deletedIssues_.
    if (!failed) {
        if (linearDelete_->current())
            co_await linearDelete_->set(std::nullopt);
        co_return result;
    }
    const QList<QString> done = failed->done;
    const SourceFailure failure = failed->failure;
    const std::optional<qint64> left = failed->left;
    // On failure, items the source did not archive are put back, and the run ends showing the
    // failure and how many were left.
    Change<void> puttingBack = [issueIds, done, noted, failure](RefreshEngine& engine) {
        return engine.putIssuesBack(issueIds, done, noted, failure);
    };
    co_await change<void>(std::move(puttingBack));
    LinearDeletionRun ended{deletion, DeletionStep::ended(failure, left)};
    co_await linearDelete_->update(std::move(ended), ticket);
    co_return result;
}

QCoro::Task<QList<std::pair<qsizetype, Item>>>
RefreshEngine::takeIssuesOut(QList<QString> issueIds) {
    const QDateTime now = now_();
    const QSet<QString> deleting(issueIds.cbegin(), issueIds.cend());
    PellanStates states = co_await store_->pellanStates();
    QList<std::pair<qsizetype, Item>> noted;
    const auto state = states.find(Pellan::linearInbox().id);
    if (state != states.end()) {
        QList<Item> kept;
        // The noted index is the item's position in the list before removal.
        for (qsizetype i = 0; i < state->items.size(); ++i) {
            const Item& item = state->items[i];
            // Items without an issueId are always kept.
            if (item.issueId && deleting.contains(*item.issueId))
                noted.append({i, item});
            else
                kept.append(item);
        }
        state->items = kept;
        co_await store_->setPellanStates(std::move(states));
    }
    // Every requested id is marked deleted at now, even ids with no item and even when there is no
    // inbox state.
    for (const QString& issueId : std::as_const(issueIds))
        deletedIssues_.insert(issueId, now);
    co_return noted;
}

QCoro::Task<void> RefreshEngine::putIssuesBack(QList<QString> issueIds, QList<QString> done,
                                               QList<std::pair<qsizetype, Item>> noted,
                                               SourceFailure failure) {
    // done lists the ids the source archived despite failing; those stay out and stay in
    // deletedIssues_.
    const QSet<QString> archived(done.cbegin(), done.cend());
    for (const QString& issueId : std::as_const(issueIds)) {
        if (!archived.contains(issueId))
            deletedIssues_.remove(issueId);
    }
    QList<PutBack> back;
    for (const auto& [index, item] : std::as_const(noted)) {
        // An item without an issueId is always put back.
        if (!item.issueId || !archived.contains(*item.issueId))
            back.append(PutBack(item, index));
    }
    // Only needsSignIn is shown on the inbox; after any other failure the items return with no
    // failure shown.
    const std::optional<SourceFailure> shownFailure =
        failure == SourceFailure::needsSignIn ? std::optional(failure) : std::nullopt;
    co_await putBack(std::move(back), Pellan::linearInbox().id, shownFailure);
}

QCoro::Task<void> RefreshEngine::cancelLinearDeletion() {
    co_await linearDelete_->clear();
}

// ---- Disconnecting ----

QCoro::Task<void> RefreshEngine::stopLinearRuns() {
    // The sources see the stop before their next batch; the tasks clear their own fields.
    if (linearInboxReading_.isValid())
        readingStop_.request_stop();
    if (linearDeleting_.isValid())
        deletingStop_.request_stop();
    // The store cleanup goes through change, the same path the deletion's own store edits take.
    Change<void> forgetting = [](RefreshEngine& engine) { return engine.forgetLinearRuns(); };
    co_await change<void>(std::move(forgetting));
}

QCoro::Task<void> RefreshEngine::forgetLinearRuns() {
    // Both deleted issues and the inbox's read marks are forgotten before both runs are reset.
    deletedIssues_.clear();
    markedRead_.remove(Pellan::linearInbox().id);
    co_await linearRead_->reset();
    co_await linearDelete_->reset();
}

} // namespace pellans
