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
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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

private:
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
    SerialQueue changes_;
};

} // namespace pellans
