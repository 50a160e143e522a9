#pragma once

#include "core/engine/UserRun.h"
#include "core/model/AllThreadsRun.h"
#include "core/model/DismissedItem.h"
#include "core/model/Item.h"
#include "core/model/LinearRunValues.h"
#include "core/model/Pellan.h"
#include "core/model/PellanState.h"
#include "core/model/Source.h"
#include "core/model/SourceResults.h"
#include "core/persistence/Store.h"
#include "core/support/Clock.h"
#include "core/support/SerialQueue.h"
#include "core/support/SharedTask.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace pellans {

// The one object through which items are fetched and merged into the stored Pellan states,
// and through which every change is sent to GitHub or Linear.
//
// It orders its work on two chains. The work chain runs refreshes, load-more requests and
// the commands that must not overlap a refresh, one at a time in submission order. The
// change chain runs short read-modify-write steps on the stored states, the done threads
// and the local marks, one at a time, independently of the work chain: a refresh waiting
// for its sources does not hold up a change. A failing operation fails only its own waiter.
//
// Everything runs on the event-loop thread; operations interleave only where they await.
// An operation never waits for its own chain: a work-chain operation that awaited refresh(),
// exclusively() or loadMore() would wait for itself.
class RefreshEngine {
public:
    using Sources = QMap<SourceName, std::shared_ptr<Source>>;
    // An operation of either chain; it receives the engine.
    using Operation = std::function<QCoro::Task<void>(RefreshEngine&)>;
    template <typename T>
    using Change = std::function<QCoro::Task<T>(RefreshEngine&)>;
    // An item's key within a Pellan; absent when the item has none.
    using ItemKey = std::function<std::optional<QString>(const Item&)>;
    // Local read marks: Pellan id to (item key to the date through which it counts as read).
    using ReadMarks = QMap<QString, QMap<QString, QDateTime>>;
    // Linear issues deleted from the inbox locally: issue id to the date through which
    // their items stay hidden.
    using DeletedIssues = QMap<QString, QDateTime>;
    // The caller's own step once a local change is in place (the views render it), awaited
    // before anything is sent.
    using Shown = std::function<QCoro::Task<void>()>;
    // One action on a notification thread, sent to the given (GitHub) source.
    using ThreadAction =
        std::function<QCoro::Task<ActionResult>(std::shared_ptr<Source>, QString threadId)>;
    using ItemTest = std::function<bool(const Item&)>;
    using StateTest = std::function<bool(const std::optional<PellanState>&)>;
    // The read marks recorded from what a source reported while it was working (item key
    // to mark date), so that a failure takes them back as well. One per marking call.
    struct MarkedMore {
        QMap<QString, QDateTime> keys;
    };
    // Sends a marking call's request: the Pellan's source, the call's MarkedMore and the
    // keys the call marked from the stored items.
    using MarkSend = std::function<QCoro::Task<BatchResult>(
        std::shared_ptr<Source>, std::shared_ptr<MarkedMore>, QSet<QString> marked)>;
    // An item to put back into a Pellan's list, with its position before it was taken out.
    using PutBack = std::pair<Item, qsizetype>;
    using AllThreadsChanged = UserRun<AllThreadsRun>::Callback;
    using LinearReadChanged = UserRun<LinearInboxReadRun>::Callback;
    using LinearDeletionChanged = UserRun<LinearDeletionRun>::Callback;

    // At most this many actions of the all-threads run are in flight at once.
    static constexpr int sendsAtOnce = 4;

    RefreshEngine(Sources sources, std::shared_ptr<Store> store, Clock now, Sleep wait);
    // One source, registered as GitHub's.
    RefreshEngine(std::shared_ptr<Source> source, std::shared_ptr<Store> store, Clock now,
                  Sleep wait);

    RefreshEngine(const RefreshEngine&) = delete;
    RefreshEngine& operator=(const RefreshEngine&) = delete;

    // Registers the source under the name, or removes the entry when given none.
    void setSource(std::shared_ptr<Source> source, SourceName name);
    const Sources& sources() const { return sources_; }

    // Whether the user looks at the open Notch: a full refresh then keeps each Pellan's
    // loaded pages instead of going back to one.
    void setLooking(bool looking) { looking_ = looking; }
    bool isLooking() const { return looking_; }

    // A full refresh of every switched-on Pellan whose source is registered. At most one
    // full refresh waits behind running work; every further call joins it and gets its
    // outcome.
    QCoro::Task<void> refresh();
    // Runs the operation on the work chain and waits for it.
    QCoro::Task<void> exclusively(std::function<QCoro::Task<void>()> operation);
    // Loads one more page of the Pellan, unless its search stops where it is.
    QCoro::Task<void> loadMore(QString pellanId);
    // Queues the operation on the work chain; the caller decides whether to wait for it.
    SharedTask<void> enqueue(Operation operation);

    // Runs the operation on the change chain and waits for it. An operation never awaits
    // its own chain.
    template <typename T>
    QCoro::Task<T> change(Change<T> operation) {
        std::function<QCoro::Task<T>()> job = [this, operation = std::move(operation)]() {
            return operation(*this);
        };
        SharedTask<T> handle = changes_.template enqueue<T>(std::move(job));
        if constexpr (std::is_void_v<T>) {
            co_await handle;
        } else {
            co_return co_await handle;
        }
    }

    // Nothing runs or waits on the work chain.
    bool isIdle() const { return work_.isIdle(); }
    // A full refresh waits behind running work and has not started.
    bool hasFollowUp() const { return followUp_.isValid(); }

    // The item key per Pellan id: "notifications" keys by thread, "linear-inbox" by Linear
    // issue; other Pellans have none.
    static const QMap<QString, ItemKey>& itemKeys();

    // The three bulk runs. Their holders are shared and never replaced; the getters copy
    // the current run without waiting for anything.
    const std::shared_ptr<UserRun<AllThreadsRun>>& allThreads() const { return allThreads_; }
    const std::shared_ptr<UserRun<LinearInboxReadRun>>& linearRead() const { return linearRead_; }
    const std::shared_ptr<UserRun<LinearDeletionRun>>& linearDelete() const {
        return linearDelete_;
    }
    std::optional<AllThreadsRun> allThreadsRun() const { return allThreads_->current(); }
    std::optional<LinearInboxReadRun> linearInboxRead() const { return linearRead_->current(); }
    std::optional<LinearDeletionRun> linearDeletion() const { return linearDelete_->current(); }

    // What the user did locally and the sources have not caught up with. Kept in memory
    // only; written by the read-marking and deletion operations.
    ReadMarks& markedRead() { return markedRead_; }
    DeletedIssues& deletedIssues() { return deletedIssues_; }

    // The items with those the user marked read locally shown as read (same length and
    // order). With pruning (the items are a fresh list from the source) a mark goes once its
    // item comes back read or updated after the mark.
    QList<Item> applyReadMarks(QList<Item> items, const QString& pellanId, bool pruning);
    // The items without those of Linear issues deleted locally that have not changed since.
    // With pruning (a fresh Linear list) an entry goes once its issue is updated after it,
    // and, unless a deletion is under way, once its issue is no longer listed.
    QList<Item> hideDeletedIssues(QList<Item> items, bool pruning);

    // One run of the pipeline: fetches the switched-on Pellans (only the one given, with
    // `more` extra pages, when `only` is set), merges the answers into their states, applies
    // the local overrides and saves. Runs as an operation of the work chain; fails with the
    // first store error.
    QCoro::Task<void> refresh(std::optional<QString> only, qint64 more);
    // The page count per Pellan id, only for counts of 2 or more.
    QMap<QString, qint64> pagesToLoad(const QList<Pellan>& pellans, const PellanStates& states,
                                      const std::optional<QString>& only, qint64 more) const;
    // A Pellan's next state from its previous one and its result (absent: no answer).
    PellanState nextState(const Pellan& pellan, const std::optional<PellanState>& previous,
                          const std::optional<SourceResult>& result,
                          const DismissedItems& dismissed) const;
    // Looks up the pending items of the given Pellans of one source in one request and
    // answers the states with those that finished moved to their finished lists. A failed
    // lookup changes nothing.
    QCoro::Task<PellanStates> resolvePendingLookups(std::shared_ptr<Source> source,
                                                    QList<QString> pellanIds, PellanStates next,
                                                    DismissedItems dismissed);

    // ---- Read marks ----
    //
    // The items turn read in the stored state at once, under marks that keep them read
    // through later refreshes until the source catches up; a failed request takes back the
    // marks the source did not confirm. Both fail only with a store failure.

    QCoro::Task<void> markThreadRead(QString threadId, Shown shown);
    QCoro::Task<void> markAllThreadsRead(Shown shown);
    // The marking every read operation shares: marks the Pellan's unread items that
    // `matching` accepts (nothing to mark and `always` false: nothing happens and nothing
    // is answered), awaits `shown`, sends, and on a failure takes back what the answer does
    // not report done, unless `stop` was requested by then. Answers the source's result;
    // without a registered source the result is the failure `other`. Throws store failures.
    QCoro::Task<std::optional<BatchResult>> markItemsRead(Pellan pellan, ItemTest matching,
                                                          StateTest always, Shown shown,
                                                          MarkSend send, std::stop_token stop);
    // Records marks, dated now, for the keys a source reported while it works (skipping
    // those in `skip` and those already in `more`), and writes their effect into the
    // Pellan's stored state. Never fails: a failed write leaves the marks in place.
    QCoro::Task<void> recordReadMarks(QList<QString> keys, QString pellanId,
                                      std::shared_ptr<MarkedMore> more, QSet<QString> skip);

    // ---- Single-thread actions ----
    //
    // The thread's items leave the "notifications" list and the thread is marked done before
    // anything is sent; a refused action puts them back where they were. They throw only
    // store failures and the failure of the follow-up refresh of an emptied list.

    QCoro::Task<void> markDone(QString threadId, Shown shown);
    QCoro::Task<void> unsubscribe(QString threadId, Shown shown);
    QCoro::Task<void> actOnThread(QString threadId, Shown shown, ThreadAction action);
    // Re-inserts items into the Pellan's stored list at their old positions (clamped to the
    // end), in the given order, skipping those whose key the stored list already holds.
    // With a failure, the state records it. A step of the change chain: run it from one.
    QCoro::Task<void> putBack(QList<PutBack> items, QString pellanId,
                              std::optional<SourceFailure> failure);

    // ---- The all-threads run ----

    // Starts a run (unless the held run refuses it) and counts every thread; returns when
    // the count has ended.
    QCoro::Task<void> countAllThreads(AllThreadsAction action, AllThreadsChanged changed);
    // Moves a confirming run to sending and waits for the sending; while a sending runs,
    // only waits for it.
    QCoro::Task<void> confirmAllThreads(AllThreadsChanged changed);
    // Drops a run that is not sending.
    QCoro::Task<void> cancelAllThreads();
    // Takes up the stored run once after start-up, when none is held.
    QCoro::Task<void> resumeAllThreads(AllThreadsChanged changed);
    // Drops the run whatever it does; a sending stops at its next step without a trace.
    QCoro::Task<void> stopAllThreads();
    // Moves the stored all-done mark forward to the date (never back).
    QCoro::Task<void> dropActedThreads(std::optional<QDateTime> through);

    // ---- The Linear inbox runs ----

    // "Mark all as read": a second call while one runs joins it. Answers nothing when no
    // run started.
    QCoro::Task<std::optional<BatchResult>> markLinearInboxRead(Shown shown,
                                                                LinearReadChanged changed);
    // Dismisses an ended inbox read run.
    QCoro::Task<void> closeLinearInboxRead();
    QCoro::Task<void> findLinearDeletion(LinearDeletion deletion, LinearDeletionChanged changed);
    // Deletes what a confirming run found; answers nothing when no run was confirming.
    QCoro::Task<std::optional<BatchResult>> confirmLinearDeletion(Shown shown,
                                                                  LinearDeletionChanged changed);
    // Drops a deletion run that is not deleting.
    QCoro::Task<void> cancelLinearDeletion();
    // Linear was disconnected: stops both runs' work, forgets the issues deleted and the
    // Linear inbox's read marks, and drops both runs.
    QCoro::Task<void> stopLinearRuns();

private:
    // One mark taken from a stored item.
    struct Marked {
        QString key;
        QDateTime updatedAt;
    };
    // One item taken out of the "notifications" list.
    struct Leaving {
        Item item;
        qsizetype index = 0;
        QString threadId;
    };
    struct TakenOut {
        QList<Leaving> leaving;
        // Pages of the follow-up refresh of a list left with nothing to show.
        std::optional<qint64> followUp;
        // Who wrote the threads' done marks (see doneWriters_).
        quint64 writer = 0;
    };

    // The count in progress and what stops its paging.
    struct CountStop {
        UserRunTicket ticket = 0;
        std::stop_source stop;
    };

    // The follow-up refresh a "notifications" state needs once its items are these: one
    // more page when nothing is listed but items are held, the first page when none are
    // held; none without a cut-off or while something is listed.
    static std::optional<qint64> followUpPages(const PellanState& state, const QList<Item>& items,
                                               const QSet<QString>& unreadsOnly);

    QCoro::Task<std::optional<QList<Marked>>> markStoredItems(Pellan pellan, ItemTest matching,
                                                              StateTest always);
    QCoro::Task<void> undoReadMarks(QMap<QString, QDateTime> marks, QString pellanId,
                                    QList<QString> done, SourceFailure failure);
    QCoro::Task<void> writeReadMarks(QString pellanId);

    QCoro::Task<TakenOut> takeThreadOut(QString threadId);
    QCoro::Task<void> putThreadBack(TakenOut out);

    QCoro::Task<void> count(AllThreadsAction action, UserRunTicket ticket,
                            std::shared_ptr<Source> github, std::optional<QDateTime> pause);
    QCoro::Task<void> noteCounted(qint64 counted, AllThreadsAction action, UserRunTicket ticket,
                                  std::stop_source stop);
    QCoro::Task<bool> pauseCounting(QDateTime until, AllThreadsAction action, UserRunTicket ticket,
                                    std::stop_source stop);
    void stopStaleCount();
    QCoro::Task<void> runSending(AllThreadsRun run, AllThreadsRun::Sending record,
                                 UserRunTicket ticket);
    QCoro::Task<void> sendAllThreads(AllThreadsRun run, AllThreadsRun::Sending record,
                                     UserRunTicket ticket, std::stop_token stop);
    QCoro::Task<void> publishSending(AllThreadsRun run, AllThreadsRun::Sending record,
                                     UserRunTicket ticket);
    QCoro::Task<AllThreadsRun::Sending> pauseSending(AllThreadsRun run,
                                                     AllThreadsRun::Sending record,
                                                     UserRunTicket ticket, std::stop_token stop);
    QCoro::Task<bool> changedSinceCounted(CountedThread thread);
    QCoro::Task<void> recordSentThread(CountedThread thread, UserRunTicket ticket);
    QCoro::Task<std::optional<qint64>> notificationsFollowUp();
    QCoro::Task<void> stopAllThreadsNow();

    QCoro::Task<std::optional<BatchResult>> startLinearInboxRead(Shown shown, std::stop_token stop);
    QCoro::Task<std::optional<BatchResult>> runLinearInboxRead(UserRunTicket ticket, Shown shown,
                                                               std::stop_token stop);
    QCoro::Task<void> noteLinearMarking(LinearFound found, UserRunTicket ticket,
                                        std::shared_ptr<MarkedMore> more, QSet<QString> marked);
    QCoro::Task<BatchResult> deleteFoundIssues(LinearFound found, LinearDeletion deletion,
                                               UserRunTicket ticket, Shown shown,
                                               std::stop_token stop);
    QCoro::Task<QList<std::pair<qsizetype, Item>>> takeIssuesOut(QList<QString> issueIds);
    QCoro::Task<void> putIssuesBack(QList<QString> issueIds, QList<QString> done,
                                    QList<std::pair<qsizetype, Item>> noted, SourceFailure failure);
    QCoro::Task<void> forgetLinearRuns();

    QCoro::Task<void> loadMoreNow(QString pellanId);
    // The pipeline's last step, on the change chain: the final states with the local
    // overrides, saved with the pruned done threads. Answers what it saved.
    QCoro::Task<PellanStates> saveRefreshed(std::optional<QString> only, QList<Pellan> active,
                                            PellanStates next, QMap<QString, SourceResult> results,
                                            DismissedItems dismissed);

    Sources sources_;
    std::shared_ptr<Store> store_;
    Clock now_;
    Sleep wait_;
    bool looking_ = false;
    SerialQueue work_;
    SharedTask<void> followUp_;
    std::shared_ptr<UserRun<AllThreadsRun>> allThreads_;
    ReadMarks markedRead_;
    std::shared_ptr<UserRun<LinearInboxReadRun>> linearRead_;
    std::shared_ptr<UserRun<LinearDeletionRun>> linearDelete_;
    DeletedIssues deletedIssues_;
    // Which operation last wrote each thread's done mark: the take-out of a single-thread
    // action (by its writer number) while it owns the mark. The mark's other writers (a
    // later take-out, the all-threads run) replace or remove the entry, so that a refused
    // action puts back only what it still owns.
    QMap<QString, quint64> doneWriters_;
    quint64 doneWrites_ = 0;
    std::optional<CountStop> counting_;
    SharedTask<void> sendingAll_;
    // Ends the pauses of the sending when it is stopped.
    std::stop_source sendingStop_;
    SharedTask<std::optional<BatchResult>> linearInboxReading_;
    std::stop_source readingStop_;
    SharedTask<BatchResult> linearDeleting_;
    std::stop_source deletingStop_;
    SerialQueue changes_;
};

} // namespace pellans
