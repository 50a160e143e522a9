#include "core/engine/RefreshEngine.h"

#include <algorithm>
#include <exception>

namespace pellans {

std::optional<qint64> RefreshEngine::followUpPages(const PellanState& state,
                                                   const QList<Item>& items,
                                                   const QSet<QString>& unreadsOnly) {
    if (!state.cutOff)
        return std::nullopt;
    if (!Pellan::notifications().listedUnreadsOnly(items, unreadsOnly).isEmpty())
        return std::nullopt;
    return items.isEmpty() ? 0 : 1;
}

QCoro::Task<void> RefreshEngine::markDone(QString threadId, Shown shown) {
    ThreadAction action = [](std::shared_ptr<Source> source, QString id) {
        return source->markThreadDone(std::move(id));
    };
    co_await actOnThread(std::move(threadId), std::move(shown), std::move(action));
}

QCoro::Task<void> RefreshEngine::unsubscribe(QString threadId, Shown shown) {
    ThreadAction action = [](std::shared_ptr<Source> source, QString id) {
        return source->unsubscribeFromThread(std::move(id));
    };
    co_await actOnThread(std::move(threadId), std::move(shown), std::move(action));
}

QCoro::Task<void> RefreshEngine::actOnThread(QString threadId, Shown shown, ThreadAction action) {
    const std::shared_ptr<Source> github = sources_.value(SourceName::github);
    if (!github)
        co_return;

    Change<TakenOut> takeOut = [threadId](RefreshEngine& engine) {
        return engine.takeThreadOut(threadId);
    };
    const TakenOut out = co_await change<TakenOut>(std::move(takeOut));
    if (out.leaving.isEmpty())
        co_return;

    co_await shown();

    // Queued before the action is sent, so that the emptied list fills up again as soon as
    // the work chain gets to it.
    SharedTask<void> followUp;
    if (out.followUp) {
        const qint64 more = *out.followUp;
        Operation refreshing = [more](RefreshEngine& engine) {
            return engine.refresh(Pellan::notifications().id, more);
        };
        followUp = enqueue(std::move(refreshing));
    }

    const ActionResult answer = co_await action(github, threadId);
    if (answer.isSucceeded()) {
        // Nothing will put these marks back: forget who wrote them.
        for (const Leaving& leaving : out.leaving) {
            if (doneWriters_.value(leaving.threadId) == out.writer)
                doneWriters_.remove(leaving.threadId);
        }
    } else {
        Change<void> puttingBack = [out](RefreshEngine& engine) {
            return engine.putThreadBack(out);
        };
        co_await change<void>(std::move(puttingBack));
    }

    if (followUp.isValid())
        co_await followUp;
}

QCoro::Task<RefreshEngine::TakenOut> RefreshEngine::takeThreadOut(QString threadId) {
    const QString pellanId = Pellan::notifications().id;
    const PellanStates first = co_await store_->pellanStates();
    const auto state = first.constFind(pellanId);
    const QList<Item> items = state != first.cend() ? state->items : QList<Item>();
    const QSet<QString> unreadsOnly = co_await store_->unreadsOnly();

    TakenOut out;
    QList<Item> remaining;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].threadId == threadId)
            out.leaving.append(Leaving{items[i], i, threadId});
        else
            remaining.append(items[i]);
    }
    if (out.leaving.isEmpty())
        co_return out;

    DoneThreads done = co_await store_->doneThreads();

    PellanStates second = co_await store_->pellanStates();
    if (const auto current = second.find(pellanId); current != second.end()) {
        current->items = remaining;
        co_await store_->setPellanStates(std::move(second));
    }

    // The last of the thread's items in list order gives the mark.
    for (const Leaving& leaving : std::as_const(out.leaving))
        done.insert(leaving.threadId, leaving.item.updatedAt);
    std::exception_ptr error;
    try {
        co_await store_->setDoneThreads(std::move(done));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // Without its mark the thread would come back with the next refresh anyway: show
        // it again now.
        PellanStates third = co_await store_->pellanStates();
        if (const auto current = third.find(pellanId); current != third.end()) {
            current->items = items;
            co_await store_->setPellanStates(std::move(third));
        }
        std::rethrow_exception(error);
    }

    out.writer = ++doneWrites_;
    for (const Leaving& leaving : std::as_const(out.leaving))
        doneWriters_.insert(leaving.threadId, out.writer);

    if (state != first.cend())
        out.followUp = followUpPages(*state, remaining, unreadsOnly);
    co_return out;
}

QCoro::Task<void> RefreshEngine::putThreadBack(TakenOut out) {
    // A mark written since by someone else (a second action on the thread after a refresh
    // brought it back, the all-threads run) stays, and so do the thread's items out of the
    // list: the thread is done for that writer.
    QSet<QString> owned;
    QList<PutBack> items;
    for (const Leaving& leaving : std::as_const(out.leaving)) {
        if (doneWriters_.value(leaving.threadId) != out.writer)
            continue;
        owned.insert(leaving.threadId);
        items.append(PutBack(leaving.item, leaving.index));
    }
    for (const QString& threadId : std::as_const(owned))
        doneWriters_.remove(threadId);

    DoneThreads done = co_await store_->doneThreads();
    for (const QString& threadId : std::as_const(owned))
        done.remove(threadId);
    co_await store_->setDoneThreads(std::move(done));
    co_await putBack(std::move(items), Pellan::notifications().id, std::nullopt);
}

QCoro::Task<void> RefreshEngine::putBack(QList<PutBack> items, QString pellanId,
                                         std::optional<SourceFailure> failure) {
    const auto key = itemKeys().constFind(pellanId);
    if (key == itemKeys().cend())
        co_return;
    PellanStates states = co_await store_->pellanStates();
    const auto state = states.find(pellanId);
    if (state == states.end())
        co_return;

    // "Already present" means present in the list as read: a thread's second item must come
    // back too, even though the first one's return put its key into the list.
    QSet<QString> present;
    bool presentWithoutKey = false;
    for (const Item& item : std::as_const(state->items)) {
        if (const std::optional<QString> itemKey = key.value()(item))
            present.insert(*itemKey);
        else
            presentWithoutKey = true;
    }

    QList<Item> list = state->items;
    for (const PutBack& back : std::as_const(items)) {
        const std::optional<QString> itemKey = key.value()(back.first);
        if (itemKey ? present.contains(*itemKey) : presentWithoutKey)
            continue;
        list.insert(std::clamp<qsizetype>(back.second, 0, list.size()), back.first);
    }
    state->items = list;
    if (failure)
        state->failure = *failure;
    co_await store_->setPellanStates(std::move(states));
}

} // namespace pellans
