#pragma once

#include "core/engine/EngineLog.h"
#include "core/model/UserRunStep.h"
#include "core/support/SerialQueue.h"
#include "core/support/SharedTask.h"

#include <QCoroTask>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace pellans {

// Handed out by a UserRun to the job that now drives its run; never 0.
using UserRunTicket = qint64;

// Holds the current bulk run of one kind (all threads, Linear inbox read, Linear deletion).
//
// It decides whether a newly started run may replace the held one, hands out tickets so
// that the steps of a replaced, advanced or stopped run can no longer write, and tells two
// callbacks of every change: `keep` (where the owner keeps the run, such as the store) and
// the change callback (the views), in that order.
//
// Everything runs on the one event-loop thread, so no lock is needed: each operation makes
// its decision and stores the run before its first suspension (coroutines start eagerly).
// The callbacks of all operations go through one queue in the order of their stores, so
// the last run given to `keep` is always the held one, even when a slow `keep` of an
// earlier operation is still running when a later one stores. Each operation waits for
// its own callbacks. None fails: a callback's error is logged.
template <UserRunSteps T>
class UserRun {
public:
    using Callback = std::function<QCoro::Task<void>(std::optional<T>)>;

    explicit UserRun(Callback keep)
        : keep_(std::move(keep))
        , changed_(doNothing()) {}

    UserRun(const UserRun&) = delete;
    UserRun& operator=(const UserRun&) = delete;

    // The held run, copied.
    std::optional<T> current() const { return run_; }
    // Whether the ticket is the newest one: a job whose ticket is not stops quietly.
    bool isCurrent(UserRunTicket ticket) const { return ticket == tickets_; }
    // The number of tickets handed out so far; the newest ticket equals it.
    UserRunTicket tickets() const { return tickets_; }

    // The change callback of later stores. One already taken by an earlier store is still
    // the one called for it.
    void observe(Callback changed) { changed_ = changed ? std::move(changed) : doNothing(); }

    // Starts a new run when the held one allows it (see allowsStart): answers the new
    // ticket, or nothing when refused (and then calls nothing).
    QCoro::Task<std::optional<UserRunTicket>> start(T run) {
        if (!allowsStart(run))
            co_return std::nullopt;
        const UserRunTicket ticket = ++tickets_;
        SharedTask<void> told = store(std::optional<T>(std::move(run)));
        co_await told;
        co_return ticket;
    }

    // Stores the run (or none) without taking a ticket.
    QCoro::Task<void> set(std::optional<T> run) {
        SharedTask<void> told = store(std::move(run));
        co_await told;
    }

    // A running job's progress: stored only while its ticket is the newest and a run is held.
    QCoro::Task<void> update(T run, UserRunTicket ticket) {
        if (!isCurrent(ticket) || !run_)
            co_return;
        SharedTask<void> told = store(std::optional<T>(std::move(run)));
        co_await told;
    }

    // Takes a kept run up again, whatever is held; answers the new ticket.
    QCoro::Task<UserRunTicket> resume(T run) {
        const UserRunTicket ticket = ++tickets_;
        SharedTask<void> told = store(std::optional<T>(std::move(run)));
        co_await told;
        co_return ticket;
    }

    // The user's yes: moves a run that asks to the given run with a new ticket; nothing
    // when no run is held or it does not ask.
    QCoro::Task<std::optional<UserRunTicket>> advance(T run) {
        if (!run_ || run_->userStep() != UserRunStep::asking)
            co_return std::nullopt;
        const UserRunTicket ticket = ++tickets_;
        SharedTask<void> told = store(std::optional<T>(std::move(run)));
        co_await told;
        co_return ticket;
    }

    // The user's cancel: drops a held run that is not acting.
    QCoro::Task<void> clear() {
        if (!run_ || run_->userStep() == UserRunStep::acting)
            co_return;
        ++tickets_;
        SharedTask<void> told = store(std::nullopt);
        co_await told;
    }

    // Drops the run whatever it does, and makes every earlier ticket stale.
    QCoro::Task<void> reset() {
        ++tickets_;
        SharedTask<void> told = store(std::nullopt);
        co_await told;
    }

    // A run that acts is never replaced; one that finds or asks is replaced only by a run
    // of another choice (the same choice is the same job, already under way); an ended
    // one always.
    bool allowsStart(const T& run) const {
        if (!run_)
            return true;
        switch (run_->userStep()) {
        case UserRunStep::acting:
            return false;
        case UserRunStep::finding:
        case UserRunStep::asking:
            return !(run_->choice() == run.choice());
        case UserRunStep::ended:
            return true;
        }
        return true;
    }

private:
    static Callback doNothing() {
        return [](std::optional<T>) -> QCoro::Task<void> { co_return; };
    }

    // Stores the run and queues its two callbacks behind those of earlier stores.
    SharedTask<void> store(std::optional<T> run) {
        run_ = run;
        std::function<QCoro::Task<void>()> job = [keep = keep_, changed = changed_,
                                                  run = std::move(run)]() {
            return tell(keep, changed, run);
        };
        return callbacks_.template enqueue<void>(std::move(job));
    }

    static QCoro::Task<void> tell(Callback keep, Callback changed, std::optional<T> run) {
        try {
            co_await keep(run);
        } catch (const std::exception& error) {
            qCWarning(pellansEngineLog) << "keeping a bulk run failed:" << error.what();
        } catch (...) {
            qCWarning(pellansEngineLog) << "keeping a bulk run failed";
        }
        try {
            co_await changed(run);
        } catch (const std::exception& error) {
            qCWarning(pellansEngineLog) << "telling of a bulk run failed:" << error.what();
        } catch (...) {
            qCWarning(pellansEngineLog) << "telling of a bulk run failed";
        }
    }

    Callback keep_;
    Callback changed_;
    std::optional<T> run_;
    UserRunTicket tickets_ = 0;
    SerialQueue callbacks_;
};

} // namespace pellans
