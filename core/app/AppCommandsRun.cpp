// The frame of every command, the Pellan and item commands, and the thread and bulk-run
// commands.

#include "core/app/AppCommands.h"

#include "core/app/CommandsLog.h"
#include "core/app/PellanCommands.h"
#include "core/model/DismissedItem.h"
#include "core/model/FinishedItem.h"
#include "core/model/SourceProfile.h"

#include <QHash>
#include <QSet>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The dismissed item keeps what the item looked like now, so that a later change of it
// shows it again. A URL no stored state lists is dismissed all the same.
QCoro::Task<void> dismissIn(std::shared_ptr<Store> store, Url url, Clock now) {
    // The item is looked up across every Pellan's stored state, stopping at the first URL match,
    // so the dismissed entry can keep what the item looked like; when no state lists the URL,
    // `found` stays empty and `DismissedItem::of` gets nothing to keep. The read and the write
    // below run inside the work-chain operation, so a refresh cannot land between them.
    const PellanStates states = co_await store->pellanStates();
    std::optional<Item> found;
    for (auto state = states.cbegin(); state != states.cend() && !found; ++state) {
        for (const Item& item : state->items) {
            if (item.url == url) {
                found = item;
                break;
            }
        }
    }
    // The entry is keyed by the URL and stamped with the clock read now, when the edit runs, not
    // when the command was issued.
    DismissedItems dismissed = co_await store->dismissedItems();
    dismissed.insert(url, DismissedItem::of(found, now()));
    co_await store->setDismissedItems(std::move(dismissed));
}

// Flips one Pellan's membership in the unreads-only set: with {"a"}, toggling "a" gives {} and
// toggling "b" gives {"a", "b"}.
QCoro::Task<void> toggleUnreadsOnlyIn(std::shared_ptr<Store> store, QString pellanId) {
    QSet<QString> unreadsOnly = co_await store->unreadsOnly();
    // `QSet::remove` answers whether the id was there, so one call both tests and removes.
    if (!unreadsOnly.remove(pellanId))
        unreadsOnly.insert(pellanId);
    co_await store->setUnreadsOnly(std::move(unreadsOnly));
}

// An empty list, never none: none would mean the migration has not run, and the next start
// would run it again.
QCoro::Task<void> dismissDroppedPellansIn(std::shared_ptr<Store> store) {
    co_await store->setDroppedPellans(QList<QString>());
}

// A Pellan id with no stored state gives an empty finished list, which is still handed to
// `recordSeen` and written back.
QCoro::Task<void> viewRecentlyFinishedIn(std::shared_ptr<Store> store, QString pellanId) {
    const PellanStates states = co_await store->pellanStates();
    const auto state = states.constFind(pellanId);
    const QList<FinishedItem> finished =
        state != states.cend() ? state->finished : QList<FinishedItem>();
    SeenFinishedMap seen = co_await store->seenFinishedItems();
    seen = FinishedItem::recordSeen(finished, std::move(seen));
    co_await store->setSeenFinishedItems(std::move(seen));
}

// The stored items of one Pellan, in their order, that the test picks.
template <typename Picks>
QCoro::Task<QList<Item>> storedItems(std::shared_ptr<Store> store, QString pellanId, Picks picks) {
    // An unknown Pellan id gives an empty list rather than a failure; the items keep their stored
    // order.
    const PellanStates states = co_await store->pellanStates();
    QList<Item> picked;
    const auto state = states.constFind(pellanId);
    if (state == states.cend())
        co_return picked;
    for (const Item& item : state->items) {
        if (picks(item))
            picked.append(item);
    }
    co_return picked;
}

// The refusal logs name the failure by its stored text and the count left, or "all".
QString leftText(const std::optional<qint64>& left) {
    // A count of 3 gives "3"; an absent count gives "all".
    return left ? QString::number(*left) : u"all"_s;
}

// Runs the engine's mark-read batch and logs a refusal at critical level without throwing, so the
// surrounding transaction still counts as gone through. An absent result, or one that is not a
// failure, logs nothing.
QCoro::Task<void> markLinearInboxReadLogged(std::shared_ptr<AppEngine> engine,
                                            AppEngine::Shown shown, AppEngine::Changed changed) {
    const std::optional<BatchResult> result =
        co_await engine->markLinearInboxRead(std::move(shown), std::move(changed));
    const BatchResult::Failed* failed = result ? result->asFailed() : nullptr;
    if (failed) {
        qCCritical(pellansCommandsLog).noquote()
            << u"Linear refused marking the inbox read: %1, %2 left unread"_s.arg(
                   enumText(failed->failure), leftText(failed->left));
    }
}

// Same shape as the mark-read helper, for the deletion batch: a refusal is logged, never thrown.
QCoro::Task<void> confirmLinearDeletionLogged(std::shared_ptr<AppEngine> engine,
                                              AppEngine::Shown shown, AppEngine::Changed changed) {
    const std::optional<BatchResult> result =
        co_await engine->confirmLinearDeletion(std::move(shown), std::move(changed));
    const BatchResult::Failed* failed = result ? result->asFailed() : nullptr;
    if (failed) {
        qCCritical(pellansCommandsLog).noquote()
            << u"Linear refused deleting from the inbox: %1, %2 left"_s.arg(
                   enumText(failed->failure), leftText(failed->left));
    }
}

} // namespace

// Every command waits for the shared start-up first, so no command sees the store before the
// migration and source registration. `start()` is awaited outside the `try`.
QCoro::Task<bool> AppCommands::run(AppCommand command) {
    co_await start();
    try {
        // `std::visit` picks the `perform` overload by the variant's alternative and moves it in.
        // The task is created inside the `try`, so an exception thrown while building it is also
        // caught and logged.
        QCoro::Task<bool> performed =
            std::visit([this](auto& which) { return perform(std::move(which)); }, command.value);
        const bool answer = co_await std::move(performed);
        co_return answer;
    } catch (...) {
        // Any failure in a command, including a failed transaction or a failed browser open, ends
        // here: it is logged once and the answer is false.
        logCommandFailure(u"App command failed"_s, std::current_exception());
    }
    co_return false;
}

// Returns true only after the state store has run the change; a failure propagates as an exception
// to the catch in `run`.
QCoro::Task<bool> AppCommands::transaction(AppStateOrigin origin, AppStateStore::Change change) {
    co_await appState_->read(std::move(origin), std::move(change));
    co_return true;
}

// ---- Pellans and items ----

QCoro::Task<bool> AppCommands::perform(AppCommand::SwitchPellan command) {
    // The edit copies the store pointer and the command, so it still holds everything it needs
    // when the work chain runs it later.
    std::function<QCoro::Task<void>()> edit = [store = store_, command]() {
        return switchPellanIn(store, command.pellanId, command.on);
    };
    // If this transaction throws, the refresh below is skipped. Otherwise the refresh's answer
    // becomes the command's answer.
    co_await transaction(AppStateOrigin::local(), onWorkChain(std::move(edit)));
    co_return co_await refresh();
}

QCoro::Task<bool> AppCommands::perform(AppCommand::Move command) {
    // Offsets are passed through unchanged to `moveIn`, with `among` naming the list they index.
    std::function<QCoro::Task<void>()> edit = [store = store_, command]() {
        return moveIn(store, command.fromOffsets, command.toOffset, command.among);
    };
    co_await transaction(AppStateOrigin::local(), onWorkChain(std::move(edit)));
    co_return co_await refresh();
}

QCoro::Task<bool> AppCommands::perform(AppCommand::Dismiss command) {
    // The clock is copied in, not read here, so the dismissal time is the moment the edit actually
    // runs.
    std::function<QCoro::Task<void>()> edit = [store = store_, url = command.url, now = now_]() {
        return dismissIn(store, url, now);
    };
    co_await transaction(AppStateOrigin::local(), onWorkChain(std::move(edit)));
    // The refresh works the dismissal into the fresh items.
    co_return co_await refresh();
}

QCoro::Task<bool> AppCommands::perform(AppCommand::LoadMore command) {
    // The engine's load is itself the fetch, on its work chain: no refresh follows.
    AppStateStore::Change load = [engine = engine_, pellanId = command.pellanId]() {
        return engine->loadMore(pellanId);
    };
    co_return co_await transaction(AppStateOrigin::loadMore(command.pellanId), std::move(load));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::ToggleUnreadsOnly command) {
    // The filter applies when the state is derived: no refresh.
    std::function<QCoro::Task<void>()> edit = [store = store_, pellanId = command.pellanId]() {
        return toggleUnreadsOnlyIn(store, pellanId);
    };
    // The answer is the transaction's true; a failure throws to `run`.
    co_return co_await transaction(AppStateOrigin::local(), onWorkChain(std::move(edit)));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::Open command) {
    // Only pages of the two sources are opened, and only their threads marked read.
    if (!isSourcePage(command.url))
        co_return true;
    // A failed open throws, which skips the mark-read below; a thread is marked read only after
    // its page actually opened.
    co_await open_(command.url);
    if (!command.threadId)
        co_return true;
    // The shown step renders again with the local origin once the engine has marked the thread.
    AppStateStore::Change mark = [engine = engine_, threadId = *command.threadId,
                                  shown = shownStep(AppStateOrigin::local())]() {
        return engine->markThreadRead(threadId, shown);
    };
    co_return co_await transaction(AppStateOrigin::local(), std::move(mark));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::DismissDroppedPellans) {
    // Clears the dropped-Pellans list on the work chain; no refresh follows, since nothing fetched
    // depends on it.
    std::function<QCoro::Task<void>()> edit = [store = store_]() {
        return dismissDroppedPellansIn(store);
    };
    co_return co_await transaction(AppStateOrigin::local(), onWorkChain(std::move(edit)));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::Notch command) {
    // Notch commands are a nested variant dispatched the same way as `run`; their exceptions
    // propagate up to `run`'s catch.
    QCoro::Task<bool> performed = std::visit(
        [this](auto& which) { return perform(std::move(which)); }, command.command.value);
    co_return co_await std::move(performed);
}

QCoro::Task<bool> AppCommands::perform(NotchCommand::ViewRecentlyFinished command) {
    // Records the Pellan's finished items as seen on the work chain; no refresh is needed.
    std::function<QCoro::Task<void>()> edit = [store = store_, pellanId = command.pellanId]() {
        return viewRecentlyFinishedIn(store, pellanId);
    };
    co_return co_await transaction(AppStateOrigin::local(), onWorkChain(std::move(edit)));
}

// ---- Single threads ----

QCoro::Task<bool> AppCommands::perform(AppCommand::MarkRead command) {
    // The engine's own call carries the change; the shown step re-renders with the local origin
    // after it.
    AppStateStore::Change mark = [engine = engine_, threadId = command.threadId,
                                  shown = shownStep(AppStateOrigin::local())]() {
        return engine->markThreadRead(threadId, shown);
    };
    co_return co_await transaction(AppStateOrigin::local(), std::move(mark));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::MarkDone command) {
    // Mark-done and unsubscribe share one path; only the flag chooses the engine call.
    co_return co_await actOnThread(std::move(command.threadId), false);
}

QCoro::Task<bool> AppCommands::perform(AppCommand::Unsubscribe command) {
    co_return co_await actOnThread(std::move(command.threadId), true);
}

QCoro::Task<bool> AppCommands::actOnThread(QString threadId, bool unsubscribing) {
    // The origin names the rows that leave, so the views can let them go at once; the
    // engine takes the items out of the stored state itself.
    auto ofThread = [threadId](const Item& item) { return item.threadId == threadId; };
    // The leaving rows are read from the stored notifications before the engine acts. An item with
    // no thread id never equals `threadId`, so it never leaves.
    const QList<Item> leaving =
        co_await storedItems(store_, Pellan::notifications().id, std::move(ofThread));
    const AppStateOrigin origin = AppStateOrigin::localRemoval(Pellan::notifications().id, leaving);
    AppStateStore::Change act = [engine = engine_, threadId, unsubscribing,
                                 shown = shownStep(origin)]() {
        // The same shown step, built with the removal origin, follows either engine call.
        return unsubscribing ? engine->unsubscribe(threadId, shown)
                             : engine->markDone(threadId, shown);
    };
    co_return co_await transaction(origin, std::move(act));
}

QCoro::Task<bool> AppCommands::perform(NotchCommand::MarkAllThreadsRead) {
    // One engine call marks every thread read; the shown step re-renders with the local origin.
    AppStateStore::Change mark = [engine = engine_, shown = shownStep(AppStateOrigin::local())]() {
        return engine->markAllThreadsRead(shown);
    };
    co_return co_await transaction(AppStateOrigin::local(), std::move(mark));
}

// ---- The run over every thread ----

QCoro::Task<bool> AppCommands::perform(NotchCommand::CountAllThreads command) {
    // The changed step republishes the runs while the count progresses, so the Notch can follow
    // it.
    AppStateStore::Change count = [engine = engine_, action = command.action,
                                   changed = changedStep(AppStateOrigin::local())]() {
        return engine->countAllThreads(action, changed);
    };
    co_return co_await transaction(AppStateOrigin::local(), std::move(count));
}

QCoro::Task<bool> AppCommands::perform(NotchCommand::ConfirmAllThreads) {
    // The run is read from the engine before any transaction. When there is no run, or it is not
    // waiting for confirmation, the confirm is stale: the state is only reloaded and rendered, and
    // the answer is true.
    const std::optional<AllThreadsRun> run = engine_->allThreadsRun();
    const AllThreadsRun::Step::Confirming* confirming = run ? run->step.asConfirming() : nullptr;
    if (!confirming) {
        co_await appState_->reloadAndRender(AppStateOrigin::local());
        co_return true;
    }
    // The first listed time of a thread counts; an item updated since the count stays.
    QHash<QString, QDateTime> pending;
    // When a thread is listed twice, its first time wins. If thread t is listed at 10:00 and then
    // at 10:05, pending keeps 10:00, so a stored item of t updated at 10:05 does not count as
    // leaving.
    for (const CountedThread& thread : confirming->threads) {
        if (!pending.contains(thread.threadId))
            pending.insert(thread.threadId, thread.updatedAt);
    }
    auto counted = [pending](const Item& item) {
        // Items with no thread id are never counted.
        if (!item.threadId)
            return false;
        const auto listed = pending.constFind(*item.threadId);
        return listed != pending.cend() && *listed == item.updatedAt;
    };
    const QList<Item> leaving =
        co_await storedItems(store_, Pellan::notifications().id, std::move(counted));
    const AppStateOrigin origin = AppStateOrigin::localRemoval(Pellan::notifications().id, leaving);
    // Only the changed step is passed; it republishes the runs with the removal origin, so the
    // counted rows leave the views at once.
    AppStateStore::Change confirm = [engine = engine_, changed = changedStep(origin)]() {
        return engine->confirmAllThreads(changed);
    };
    co_return co_await transaction(origin, std::move(confirm));
}

QCoro::Task<bool> AppCommands::perform(NotchCommand::CancelAllThreads) {
    // Cancelling passes no shown or changed step to the engine.
    AppStateStore::Change cancel = [engine = engine_]() { return engine->cancelAllThreads(); };
    co_return co_await transaction(AppStateOrigin::local(), std::move(cancel));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::ResumeAllThreads) {
    // Resuming republishes the runs through the changed step as the run proceeds.
    AppStateStore::Change resume = [engine = engine_,
                                    changed = changedStep(AppStateOrigin::local())]() {
        return engine->resumeAllThreads(changed);
    };
    co_return co_await transaction(AppStateOrigin::local(), std::move(resume));
}

// ---- The Linear inbox runs ----

QCoro::Task<bool> AppCommands::perform(NotchCommand::MarkLinearInboxRead) {
    // A refusal by Linear ends the run, which shows it; it is logged, not a failure.
    AppStateStore::Change mark = [engine = engine_, shown = shownStep(AppStateOrigin::local()),
                                  changed = changedStep(AppStateOrigin::local())]() {
        // The shown step renders the outcome; the changed step publishes the run's progress.
        return markLinearInboxReadLogged(engine, shown, changed);
    };
    co_return co_await transaction(AppStateOrigin::local(), std::move(mark));
}

QCoro::Task<bool> AppCommands::perform(NotchCommand::CloseLinearInboxRead) {
    // Closing passes no shown or changed step to the engine.
    AppStateStore::Change close = [engine = engine_]() { return engine->closeLinearInboxRead(); };
    co_return co_await transaction(AppStateOrigin::local(), std::move(close));
}

QCoro::Task<bool> AppCommands::perform(NotchCommand::FindLinearDeletion command) {
    // The deletion from the command is handed to the engine unchanged; progress is published
    // through the changed step.
    AppStateStore::Change find = [engine = engine_, deletion = command.deletion,
                                  changed = changedStep(AppStateOrigin::local())]() {
        return engine->findLinearDeletion(deletion, changed);
    };
    co_return co_await transaction(AppStateOrigin::local(), std::move(find));
}

QCoro::Task<bool> AppCommands::perform(NotchCommand::ConfirmLinearDeletion) {
    // Same staleness rule as confirming all threads: with no deletion run waiting for
    // confirmation, the state is only re-rendered and the answer is true.
    const std::optional<LinearDeletionRun> run = engine_->linearDeletion();
    const LinearDeletionRun::Step::Confirming* confirming =
        run ? run->step.asConfirming() : nullptr;
    if (!confirming) {
        co_await appState_->reloadAndRender(AppStateOrigin::local());
        co_return true;
    }
    QSet<QString> issueIds;
    // The found issue ids go into a set, so each stored item's test is a single lookup.
    for (const QString& issueId : confirming->found.issueIds)
        issueIds.insert(issueId);
    auto found = [issueIds](const Item& item) {
        // Items with no issue id never leave.
        return item.issueId && issueIds.contains(*item.issueId);
    };
    const QList<Item> leaving =
        co_await storedItems(store_, Pellan::linearInbox().id, std::move(found));
    const AppStateOrigin origin = AppStateOrigin::localRemoval(Pellan::linearInbox().id, leaving);
    // Both steps carry the removal origin, so the leaving rows disappear whether the view renders
    // or the runs are republished.
    AppStateStore::Change confirm = [engine = engine_, shown = shownStep(origin),
                                     changed = changedStep(origin)]() {
        return confirmLinearDeletionLogged(engine, shown, changed);
    };
    co_return co_await transaction(origin, std::move(confirm));
}

QCoro::Task<bool> AppCommands::perform(NotchCommand::CancelLinearDeletion) {
    // Cancelling the deletion run needs no render step; the answer is the transaction's.
    AppStateStore::Change cancel = [engine = engine_]() { return engine->cancelLinearDeletion(); };
    co_return co_await transaction(AppStateOrigin::local(), std::move(cancel));
}

} // namespace pellans
