/*
 * Supplies the default answers for operations a source does not serve. Each one returns a failed
 * result carrying SourceFailure::other immediately. The three callbacks behind the shorter forms
 * do nothing, except that the paused callback answers false.
 */
#include "core/model/Source.h"

namespace pellans {

QCoro::Task<ActionResult> Source::markThreadDone(QString) {
    co_return ActionResult::failed(SourceFailure::other);
}

QCoro::Task<ActionResult> Source::markThreadRead(QString) {
    co_return ActionResult::failed(SourceFailure::other);
}

QCoro::Task<ActionResult> Source::markAllThreadsRead() {
    co_return ActionResult::failed(SourceFailure::other);
}

QCoro::Task<ActionResult> Source::unsubscribeFromThread(QString) {
    co_return ActionResult::failed(SourceFailure::other);
}

QCoro::Task<CountResult> Source::countEveryThread(CountedCallback, PausedCallback,
                                                  std::stop_token) {
    co_return CountResult::failed(SourceFailure::other);
}

QCoro::Task<BatchResult> Source::markLinearInboxRead(MarkingCallback, std::stop_token) {
    co_return BatchResult::failed(SourceFailure::other);
}

QCoro::Task<FindResult> Source::findLinearDeletion(LinearDeletion, std::stop_token) {
    co_return FindResult::failed(SourceFailure::other);
}

QCoro::Task<BatchResult> Source::deleteLinearNotifications(LinearFound found, DeletingCallback,
                                                           std::stop_token) {
    // Along with the failure, this passes an empty second argument and the number of notifications
    // in found.
    co_return BatchResult::failed(SourceFailure::other, {}, qint64(found.notifications.size()));
}

PausedCallback Source::giveUpWhenPaused() {
    // Answering false makes a count give up at the first rate limit instead of waiting it out.
    return [](QDateTime) -> QCoro::Task<bool> { co_return false; };
}

MarkingCallback Source::ignoreMarking() {
    return [](LinearFound) -> QCoro::Task<void> { co_return; };
}

DeletingCallback Source::ignoreProgress() {
    return [](qint64) -> QCoro::Task<void> { co_return; };
}

} // namespace pellans
