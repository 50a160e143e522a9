/*
 * Drives the run that counts every GitHub notification thread and then sends one action to each. A
 * count takes a ticket from allThreads_ and pages through the source, reporting the number so far
 * and any pause the source asks for. It then drops threads already done, and unread-only mode also
 * drops read threads. What remains becomes the confirming step, or the run ends. Confirming builds
 * a sending record for runSending, which shares one running task so that a second confirm waits
 * for it. Every step checks its ticket and stops or returns once the ticket is stale.
 */
#include "core/engine/EngineLog.h"
#include "core/engine/RefreshEngine.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

using Step = AllThreadsRun::Step;

// The third field is the run's unreadOnly, which stays false while counting because it is only
// read from the store afterwards.
AllThreadsRun countingRun(AllThreadsAction action, qint64 counted,
                          std::optional<QDateTime> pausedUntil = std::nullopt) {
    return AllThreadsRun{action, Step::counting(counted, std::move(pausedUntil)), false};
}

// Gives the milliseconds left until `end`, never negative: an end already past gives a zero wait.
Duration waitFor(const QDateTime& now, const QDateTime& end) {
    return Duration(std::max<qint64>(0, now.msecsTo(end)));
}

} // namespace

// A count whose ticket is still current is left running.
void RefreshEngine::stopStaleCount() {
    // A count whose run was cancelled, stopped or replaced would otherwise page on through
    // every thread, spending GitHub's rate limit for nothing.
    if (counting_ && !allThreads_->isCurrent(counting_->ticket)) {
        counting_->stop.request_stop();
        counting_.reset();
    }
}

QCoro::Task<void> RefreshEngine::countAllThreads(AllThreadsAction action,
                                                 AllThreadsChanged changed) {
    allThreads_->observe(std::move(changed));
    const std::shared_ptr<Source> github = sources_.value(SourceName::github);
    if (!github)
        co_return;
    // The start takes its ticket before it first waits: a count it replaces stops now.
    QCoro::Task<std::optional<UserRunTicket>> starting = allThreads_->start(countingRun(action, 0));
    stopStaleCount();
    const std::optional<UserRunTicket> ticket = co_await std::move(starting);
    // With no ticket the command ends without paging.
    if (!ticket)
        co_return;
    co_await count(action, *ticket, github, std::nullopt);
}

QCoro::Task<void> RefreshEngine::count(AllThreadsAction action, UserRunTicket ticket,
                                       std::shared_ptr<Source> github,
                                       std::optional<QDateTime> pause) {
    std::stop_source stop;
    // Recorded before any wait, so stopStaleCount can reach this count even while it waits out a
    // pause.
    counting_ = CountStop{ticket, stop};
    // A resumed count first waits out the stored pause, and ends without paging if the run was
    // taken over meanwhile.
    if (pause) {
        const bool goOn = co_await pauseCounting(*pause, action, ticket, stop);
        if (!goOn)
            co_return;
    }

    // Both callbacks share one stop_source, so either one can end the paging once the ticket turns
    // stale.
    CountedCallback counted = [this, action, ticket, stop](qint64 number) {
        return noteCounted(number, action, ticket, stop);
    };
    PausedCallback paused = [this, action, ticket, stop](QDateTime date) {
        return pauseCounting(std::move(date), action, ticket, stop);
    };
    const std::stop_token stopToken = stop.get_token();
    const CountResult result =
        co_await github->countEveryThread(std::move(counted), std::move(paused), stopToken);
    // Clears counting_ only if it still belongs to this count; a newer count may have stored its
    // own during the paging.
    if (counting_ && counting_->ticket == ticket)
        counting_.reset();
    if (!allThreads_->isCurrent(ticket))
        co_return;

    // A failed count ends the run with the failure and zero counts, and drops nothing.
    if (const std::optional<SourceFailure> failure = result.failure()) {
        AllThreadsRun ended{action, Step::ended(0, 0, *failure), false};
        co_await allThreads_->update(std::move(ended), ticket);
        co_return;
    }

    const QList<CountedThread> threads = result.asCounted()->threads;
    const DoneThreads done = co_await store_->doneThreads();
    const QSet<QString> unreadsOnly = co_await store_->unreadsOnly();
    const bool unreadOnly = unreadsOnly.contains(Pellan::notifications().id);

    QList<CountedThread> pending;
    std::optional<QDateTime> latest;
    // latest is the newest updatedAt over all counted threads, including skipped ones. A thread is
    // skipped when its done mark is at or after its updatedAt: marked at t=10 and updated at t=9,
    // it is skipped; updated at t=11, it is kept.
    for (const CountedThread& thread : threads) {
        if (!latest || thread.updatedAt > *latest)
            latest = thread.updatedAt;
        const auto mark = done.constFind(thread.threadId);
        if (mark != done.cend() && thread.updatedAt <= mark.value())
            continue;
        if (unreadOnly && !thread.unread)
            continue;
        pending.append(thread);
    }
    // Checked again because the two store reads above suspend, and the run may have been replaced
    // meanwhile.
    if (!allThreads_->isCurrent(ticket))
        co_return;

    // Ending with zero counts is the default, used when nothing is pending.
    AllThreadsRun next{action, Step::ended(0, 0), unreadOnly};
    if (!pending.isEmpty()) {
        next.step = Step::confirming(pending);
    } else if (!unreadOnly) {
        // Every thread counted is done: so is everything up to the newest of them.
        co_await dropActedThreads(latest);
    }
    co_await allThreads_->update(std::move(next), ticket);
}

QCoro::Task<void> RefreshEngine::noteCounted(qint64 counted, AllThreadsAction action,
                                             UserRunTicket ticket, std::stop_source stop) {
    if (!allThreads_->isCurrent(ticket)) {
        stop.request_stop();
        co_return;
    }
    // Only a run still counting gets the new number; a run already past counting keeps its step.
    const std::optional<AllThreadsRun> run = allThreads_->current();
    if (run && run->step.asCounting())
        co_await allThreads_->update(countingRun(action, counted), ticket);
    // Whoever took the run over while it was told stops the next page too.
    if (!allThreads_->isCurrent(ticket))
        stop.request_stop();
}

QCoro::Task<bool> RefreshEngine::pauseCounting(QDateTime until, AllThreadsAction action,
                                               UserRunTicket ticket, std::stop_source stop) {
    if (!allThreads_->isCurrent(ticket)) {
        stop.request_stop();
        co_return false;
    }
    // Resumes at least one second from now, even when the source names a time already past.
    const QDateTime resume = std::max(until, now_().addSecs(1));
    const std::optional<AllThreadsRun> run = allThreads_->current();
    const AllThreadsRun::Step::Counting* counting = run ? run->step.asCounting() : nullptr;
    // Carries the count so far into the paused step, so the shown number does not fall back to 0.
    const qint64 counted = counting ? counting->counted : 0;

    co_await allThreads_->update(countingRun(action, counted, resume), ticket);
    const Duration pause = waitFor(now_(), resume);
    const std::stop_token stopToken = stop.get_token();
    // wait_ is given the stop token, so a stop requested during the pause can cut it short.
    co_await wait_(pause, stopToken);
    if (!allThreads_->isCurrent(ticket)) {
        stop.request_stop();
        co_return false;
    }
    // Takes the pause time out of the step again before paging on.
    co_await allThreads_->update(countingRun(action, counted), ticket);
    co_return true;
}

QCoro::Task<void> RefreshEngine::confirmAllThreads(AllThreadsChanged changed) {
    allThreads_->observe(std::move(changed));
    // A sending already under way is joined rather than restarted: a second confirm waits for the
    // same task and starts nothing.
    if (sendingAll_.isValid()) {
        const SharedTask<void> running = sendingAll_;
        co_await running;
        co_return;
    }
    const std::optional<AllThreadsRun> run = allThreads_->current();
    const AllThreadsRun::Step::Confirming* confirming = run ? run->step.asConfirming() : nullptr;
    if (!confirming)
        co_return;

    AllThreadsRun::Sending record;
    // countedThrough becomes the newest updatedAt among the pending threads. For example, threads
    // updated at t=3 and t=7 give 7.
    record.total = confirming->threads.size();
    record.pending = confirming->threads;
    // A run over unread threads only leaves read threads behind: it never says that
    // everything up to a date is done.
    if (!run->unreadOnly) {
        for (const CountedThread& thread : confirming->threads) {
            if (!record.countedThrough || thread.updatedAt > *record.countedThrough)
                record.countedThrough = thread.updatedAt;
        }
    }
    AllThreadsRun sending{run->action, Step::sending(record), run->unreadOnly};
    // With no ticket from advance, nothing is sent.
    const std::optional<UserRunTicket> ticket = co_await allThreads_->advance(sending);
    if (!ticket)
        co_return;
    co_await runSending(std::move(sending), std::move(record), *ticket);
}

QCoro::Task<void> RefreshEngine::runSending(AllThreadsRun run, AllThreadsRun::Sending record,
                                            UserRunTicket ticket) {
    // Each sending gets a fresh stop source, so a stop requested for an earlier sending does not
    // end this one.
    sendingStop_ = std::stop_source();
    const std::stop_token stop = sendingStop_.get_token();
    const SharedTask<void> task(sendAllThreads(std::move(run), std::move(record), ticket, stop));
    sendingAll_ = task;
    std::exception_ptr error;
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    // Clears sendingAll_ only if no other sending replaced it meanwhile. Any error is rethrown
    // only after this bookkeeping.
    if (sendingAll_ == task)
        sendingAll_ = {};
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> RefreshEngine::cancelAllThreads() {
    QCoro::Task<void> clearing = allThreads_->clear();
    stopStaleCount();
    co_await std::move(clearing);
}

QCoro::Task<void> RefreshEngine::resumeAllThreads(AllThreadsChanged changed) {
    allThreads_->observe(std::move(changed));
    // A run already held in memory wins over the stored one, and the resume does nothing.
    if (allThreads_->current())
        co_return;
    const std::optional<AllThreadsRun> stored = co_await store_->allThreadsRun();
    if (!stored)
        co_return;
    const std::shared_ptr<Source> github = sources_.value(SourceName::github);

    if (const AllThreadsRun::Step::Counting* counting = stored->step.asCounting()) {
        const std::optional<QDateTime> pause = counting->pausedUntil;
        if (!pause || !github) {
            // A count stopped halfway is not worth taking up: the user starts it again.
            co_await allThreads_->set(std::nullopt);
            co_return;
        }
        // A paused count restarts from 0 counted and first waits out the stored pause.
        QCoro::Task<UserRunTicket> resuming =
            allThreads_->resume(countingRun(stored->action, 0, pause));
        stopStaleCount();
        const UserRunTicket ticket = co_await std::move(resuming);
        co_await count(stored->action, ticket, github, pause);
        co_return;
    }
    // A stored sending resumes with its record as saved, pending threads included.
    if (const AllThreadsRun::Sending* sending = stored->step.asSending()) {
        const AllThreadsRun::Sending record = *sending;
        const UserRunTicket ticket = co_await allThreads_->resume(*stored);
        co_await runSending(*stored, record, ticket);
        co_return;
    }
    // Any other stored step, such as confirming or ended, is shown again as it was stored.
    co_await allThreads_->set(stored);
}

QCoro::Task<void> RefreshEngine::stopAllThreads() {
    Change<void> stopping = [](RefreshEngine& engine) { return engine.stopAllThreadsNow(); };
    // A std::exception is logged and not passed on; other exception types still reach the caller.
    try {
        co_await change<void>(std::move(stopping));
    } catch (const std::exception& error) {
        qCWarning(pellansEngineLog) << "stopping the all-threads run failed:" << error.what();
    }
}

QCoro::Task<void> RefreshEngine::stopAllThreadsNow() {
    // The sending is let go, not cancelled: its ticket turns stale here and it ends at its
    // next step. Only a pause it is waiting out ends early.
    sendingAll_ = {};
    sendingStop_.request_stop();
    QCoro::Task<void> resetting = allThreads_->reset();
    stopStaleCount();
    co_await std::move(resetting);
}

// Only moves allDoneThrough forward: an equal or older date leaves the stored one, and no date
// changes nothing.
QCoro::Task<void> RefreshEngine::dropActedThreads(std::optional<QDateTime> through) {
    if (!through)
        co_return;
    const std::optional<QDateTime> stored = co_await store_->allDoneThrough();
    if (!stored || *through > *stored)
        co_await store_->setAllDoneThrough(through);
}

} // namespace pellans
