/*
 * Sends an "unsubscribe" or "mark done" action to GitHub for each thread an all-threads run
 * counted, at most sendsAtOnce at a time, and publishes the run's progress through allThreads_
 * after each step. sendAllThreads drains a queue built from record.pending through a BoundedGroup.
 * Before a thread is sent, changedSinceCounted checks it, and recordSentThread stores each
 * success. A rate-limited answer puts the thread back at the front and sets pausedUntil, which
 * pauseSending waits out once nothing is in flight. A run that ends under a current ticket reports
 * its totals and may enqueue a follow-up notifications refresh.
 */
#include "core/engine/EngineLog.h"
#include "core/engine/RefreshEngine.h"
#include "core/support/TaskGroup.h"

#include <deque>
#include <exception>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

using Step = AllThreadsRun::Step;

// One thread's answer.
struct Sent {
    CountedThread thread;
    ActionResult result;
};

QCoro::Task<Sent> sendOne(std::shared_ptr<Source> github, AllThreadsAction action,
                          CountedThread thread) {
    // The default failure is replaced on both branches; any action other than unsubscribe is sent
    // as markThreadDone.
    ActionResult result = ActionResult::failed(SourceFailure::other);
    if (action == AllThreadsAction::unsubscribe)
        result = co_await github->unsubscribeFromThread(thread.threadId);
    else
        result = co_await github->markThreadDone(thread.threadId);
    Sent sent{std::move(thread), std::move(result)};
    co_return sent;
}

// Removes every pending entry with this id, duplicates included, so the next published record no
// longer lists the thread.
void dropPending(AllThreadsRun::Sending& record, const QString& threadId) {
    record.pending.removeIf(
        [&threadId](const CountedThread& thread) { return thread.threadId == threadId; });
}

} // namespace

QCoro::Task<void> RefreshEngine::publishSending(AllThreadsRun run, AllThreadsRun::Sending record,
                                                UserRunTicket ticket) {
    run.step = Step::sending(std::move(record));
    co_await allThreads_->update(std::move(run), ticket);
}

QCoro::Task<AllThreadsRun::Sending> RefreshEngine::pauseSending(AllThreadsRun run,
                                                                AllThreadsRun::Sending record,
                                                                UserRunTicket ticket,
                                                                std::stop_token stop) {
    // The remaining pause in milliseconds. A pause already past gives a negative number, which is
    // clamped to 0 so wait_ returns at once; a pausedUntil 30 s ahead waits 30000 ms.
    const qint64 left = record.pausedUntil ? now_().msecsTo(*record.pausedUntil) : 0;
    co_await wait_(Duration(std::max<qint64>(0, left)), stop);
    // The pause is cleared and published before returning, and the caller replaces its record with
    // this one, so the sending loop starts threads again.
    record.pausedUntil.reset();
    co_await publishSending(std::move(run), record, ticket);
    co_return record;
}

QCoro::Task<bool> RefreshEngine::changedSinceCounted(CountedThread thread) {
    PellanStates states;
    // A failed read counts as unchanged: the thread is still sent, and only a warning is logged.
    try {
        states = co_await store_->pellanStates();
    } catch (const std::exception& error) {
        qCWarning(pellansEngineLog).noquote()
            << u"reading the states before sending to the thread %1 failed; it is sent:"_s.arg(
                   thread.threadId)
            << error.what();
        co_return false;
    }
    // A missing notifications state, or no item for the thread, also counts as unchanged.
    const auto state = states.constFind(Pellan::notifications().id);
    if (state == states.cend())
        co_return false;
    for (const Item& item : state->items) {
        // The first item with this thread id decides. The thread has changed only if its stored
        // updatedAt is strictly later than the one counted.
        if (item.threadId == thread.threadId)
            co_return item.updatedAt > thread.updatedAt;
    }
    co_return false;
}

QCoro::Task<void> RefreshEngine::recordSentThread(CountedThread thread, UserRunTicket ticket) {
    // Under a stale ticket nothing is written: the thread is not marked done and its items stay
    // listed.
    if (!allThreads_->isCurrent(ticket))
        co_return;
    DoneThreads done = co_await store_->doneThreads();
    // insert overwrites any earlier mark for the thread with the updatedAt that was counted.
    done.insert(thread.threadId, thread.updatedAt);
    co_await store_->setDoneThreads(std::move(done));
    // This run now owns the mark: an earlier action on the thread that is refused later
    // leaves it, and the thread, alone.
    doneWriters_.remove(thread.threadId);

    PellanStates states = co_await store_->pellanStates();
    const auto state = states.find(Pellan::notifications().id);
    if (state == states.end())
        co_return;
    // Removes the thread's items from the stored notifications list, so it disappears without
    // waiting for a refresh.
    state->items.removeIf([&thread](const Item& item) { return item.threadId == thread.threadId; });
    co_await store_->setPellanStates(std::move(states));
}

QCoro::Task<std::optional<qint64>> RefreshEngine::notificationsFollowUp() {
    const PellanStates states = co_await store_->pellanStates();
    const auto state = states.constFind(Pellan::notifications().id);
    // With no notifications state there is no follow-up. Otherwise followUpPages decides from the
    // items and the unreads-only set.
    if (state == states.cend())
        co_return std::nullopt;
    const QSet<QString> unreadsOnly = co_await store_->unreadsOnly();
    co_return followUpPages(*state, state->items, unreadsOnly);
}

QCoro::Task<void> RefreshEngine::sendAllThreads(AllThreadsRun run, AllThreadsRun::Sending record,
                                                UserRunTicket ticket, std::stop_token stop) {
    const std::shared_ptr<Source> github = sources_.value(SourceName::github);
    if (!github) {
        // Without a GitHub source the run ends at once with needsSignIn, and every counted thread
        // is reported as failed.
        run.step = Step::ended(record.total, record.total, SourceFailure::needsSignIn);
        co_await allThreads_->update(std::move(run), ticket);
        co_return;
    }

    // The queue is a copy. record.pending shrinks separately through dropPending, and inFlight
    // counts the sends added to the group whose answers have not yet been taken.
    std::deque<CountedThread> queue(record.pending.cbegin(), record.pending.cend());
    BoundedGroup<Sent> group(sendsAtOnce);
    int inFlight = 0;

    // A pause carried in with the record is waited out before the first send.
    if (!queue.empty() && record.pausedUntil)
        record = co_await pauseSending(run, record, ticket, stop);

    while (!queue.empty() || inFlight > 0) {
        // A newer ticket (the run was stopped) starts nothing more; what is in flight still
        // answers, and is dropped.
        if (!allThreads_->isCurrent(ticket))
            queue.clear();

        // Fills up to sendsAtOnce. A pause set by a rate-limited answer stops new starts while the
        // sends already in flight answer.
        while (!record.pausedUntil && inFlight < sendsAtOnce && !queue.empty()) {
            const CountedThread thread = queue.front();
            queue.pop_front();
            const bool changed = co_await changedSinceCounted(thread);
            if (changed) {
                // Changed after it was counted: what the user confirmed no longer holds.
                record.total -= 1;
                dropPending(record, thread.threadId);
                co_await publishSending(run, record, ticket);
                continue;
            }
            group.add(
                [github, action = run.action, thread] { return sendOne(github, action, thread); });
            ++inFlight;
        }
        // Reached when a stale ticket cleared the queue, or when every remaining thread was
        // dropped as changed.
        if (inFlight == 0)
            break;

        const std::optional<Sent> answer = co_await group.next();
        --inFlight;
        // An empty answer ends the loop; threads still queued stay in record.pending.
        if (!answer)
            break;
        // Answers under a stale ticket are not counted or recorded.
        if (allThreads_->isCurrent(ticket)) {
            const ActionResult::Failed* failed = answer->result.asFailed();
            if (failed && failed->failure == SourceFailure::rateLimited) {
                // Tried again first, once the pause is over.
                queue.push_front(answer->thread);
                const QDateTime now = now_();
                // Without retryAt the pause is 60 s. It is at least 1 s from now and never
                // shortens an existing pause: a retryAt 0.5 s ahead gives 1 s, and answers with 10
                // s and then 40 s give 40 s.
                const QDateTime retry = failed->retryAt.value_or(now.addSecs(60));
                const QDateTime candidate = std::max(retry, now.addSecs(1));
                record.pausedUntil =
                    record.pausedUntil ? std::max(candidate, *record.pausedUntil) : candidate;
                co_await publishSending(run, record, ticket);
            } else {
                // Any answer other than rate-limited, success or failure, counts as answered and
                // leaves pending.
                record.answered += 1;
                dropPending(record, answer->thread.threadId);
                if (failed) {
                    record.failed += 1;
                } else {
                    const CountedThread thread = answer->thread;
                    Change<void> recording = [thread, ticket](RefreshEngine& engine) {
                        return engine.recordSentThread(thread, ticket);
                    };
                    try {
                        // If recording the success fails, the error is logged, but the thread
                        // still counts as answered and not as failed.
                        co_await change<void>(std::move(recording));
                    } catch (const std::exception& error) {
                        qCWarning(pellansEngineLog).noquote()
                            << u"recording the thread %1 as done failed:"_s.arg(thread.threadId)
                            << error.what();
                    }
                }
                co_await publishSending(run, record, ticket);
            }
        }

        // A pause starts once everything in flight has answered.
        if (inFlight == 0 && !queue.empty() && record.pausedUntil)
            record = co_await pauseSending(run, record, ticket, stop);
    }

    // Under a stale ticket there is no end step, no dropping of acted threads and no follow-up.
    if (!allThreads_->isCurrent(ticket))
        co_return;
    run.step = Step::ended(record.total, record.failed);
    co_await allThreads_->update(run, ticket);
    // Acted threads are dropped only when no answered thread failed.
    if (record.failed == 0)
        co_await dropActedThreads(record.countedThrough);

    Change<std::optional<qint64>> checking = [](RefreshEngine& engine) {
        return engine.notificationsFollowUp();
    };
    const std::optional<qint64> more = co_await change<std::optional<qint64>>(std::move(checking));
    // No page count means no follow-up refresh is needed.
    if (!more)
        co_return;
    const qint64 pages = *more;
    Operation refreshing = [pages](RefreshEngine& engine) {
        return engine.refresh(Pellan::notifications().id, pages);
    };
    // The refresh is awaited, so sendAllThreads finishes only after the follow-up refresh has run.
    const SharedTask<void> followUp = enqueue(std::move(refreshing));
    co_await followUp;
}

} // namespace pellans
