/*
 * Marks items read locally first, then asks the source to do the same, and takes the local marks
 * back when the source refuses. markThreadRead and markAllThreadsRead each build an item test, a
 * state test and a sender, and hand them to markItemsRead. markItemsRead runs markStoredItems on
 * the change chain, which records marks in markedRead_ and writes them into the stored state. It
 * then awaits the caller's shown step and sends the request; on a failure it runs undoReadMarks on
 * the change chain. recordReadMarks adds marks for keys a source reports while it works, so that
 * undoReadMarks can take those back too.
 */
#include "core/engine/EngineLog.h"
#include "core/engine/RefreshEngine.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// A thread answer as the marking's result: nothing is retried here, so a retry date goes,
// and a thread request reports nothing done.
BatchResult batchOf(const ActionResult& answer) {
    // Only the failure kind is kept; any answer that is not a failure counts as success for the
    // whole marking.
    if (const ActionResult::Failed* failed = answer.asFailed())
        return BatchResult::failed(failed->failure, {}, std::nullopt);
    return BatchResult::succeeded();
}

// The source and id are parameters of the coroutine, so they live in its frame across the await.
QCoro::Task<BatchResult> sendThreadRead(std::shared_ptr<Source> source, QString threadId) {
    const ActionResult answer = co_await source->markThreadRead(std::move(threadId));
    co_return batchOf(answer);
}

QCoro::Task<BatchResult> sendAllThreadsRead(std::shared_ptr<Source> source) {
    const ActionResult answer = co_await source->markAllThreadsRead();
    co_return batchOf(answer);
}

} // namespace

QCoro::Task<void> RefreshEngine::markThreadRead(QString threadId, Shown shown) {
    ItemTest matching = [threadId](const Item& item) { return item.threadId == threadId; };
    // With this test, a thread that has no unread items in the stored list sends nothing and
    // answers nothing.
    StateTest never = [](const std::optional<PellanState>&) { return false; };
    // The MarkedMore and the marked keys go unused: a single-thread request reports no further
    // keys.
    MarkSend send = [threadId](std::shared_ptr<Source> source, std::shared_ptr<MarkedMore>,
                               QSet<QString>) {
        return sendThreadRead(std::move(source), threadId);
    };
    // A default-constructed stop_token never reports a stop, so a failure always takes the marks
    // back.
    const std::stop_token uncancelled;
    co_await markItemsRead(Pellan::notifications(), std::move(matching), std::move(never),
                           std::move(shown), std::move(send), uncancelled);
}

QCoro::Task<void> RefreshEngine::markAllThreadsRead(Shown shown) {
    ItemTest every = [](const Item&) { return true; };
    // GitHub is asked even when nothing is unread here: it may list unread threads that
    // this list does not hold.
    StateTest always = [](const std::optional<PellanState>&) { return true; };
    // One request covers every thread, so the keys marked from the stored items are not passed on.
    MarkSend send = [](std::shared_ptr<Source> source, std::shared_ptr<MarkedMore>, QSet<QString>) {
        return sendAllThreadsRead(std::move(source));
    };
    const std::stop_token uncancelled;
    co_await markItemsRead(Pellan::notifications(), std::move(every), std::move(always),
                           std::move(shown), std::move(send), uncancelled);
}

QCoro::Task<std::optional<BatchResult>>
RefreshEngine::markItemsRead(Pellan pellan, ItemTest matching, StateTest always, Shown shown,
                             MarkSend send, std::stop_token stop) {
    // A Pellan without an item key cannot hold marks, so nothing is marked and nothing is
    // answered.
    if (!itemKeys().contains(pellan.id))
        co_return std::nullopt;

    // The Pellan and both tests are captured by copy because the step runs later, on the change
    // chain.
    Change<std::optional<QList<Marked>>> marking = [pellan, matching,
                                                    always](RefreshEngine& engine) {
        return engine.markStoredItems(pellan, matching, always);
    };
    const std::optional<QList<Marked>> marks =
        co_await change<std::optional<QList<Marked>>>(std::move(marking));
    // Absent means nothing matched and the state test said no; nothing was sent.
    if (!marks)
        co_return std::nullopt;

    // Awaited after the marks are stored, so the views show the items read before the request goes
    // out.
    co_await shown();

    QSet<QString> marked;
    for (const Marked& mark : *marks)
        marked.insert(mark.key);
    // Shared with the sender, so keys it records through recordReadMarks during sending are taken
    // back on failure as well.
    const auto more = std::make_shared<MarkedMore>();

    // Starts as a failure, so a missing source leads straight to taking the marks back.
    BatchResult result = BatchResult::failed(SourceFailure::other, {}, std::nullopt);
    const std::shared_ptr<Source> source = sources_.value(pellan.source);
    if (source) {
        result = co_await send(source, more, marked);
    } else {
        qCInfo(pellansEngineLog).noquote()
            << u"no %1 source to mark the items of \"%2\" read; the marks are taken back"_s.arg(
                   enumText(pellan.source), pellan.id);
    }

    // Recorded keys are inserted last and win over stored marks: key "a" marked at 10:00 and
    // recorded at 10:05 is taken back under 10:05.
    QMap<QString, QDateTime> takeBack;
    for (const Marked& mark : *marks)
        takeBack.insert(mark.key, mark.updatedAt);
    for (auto recorded = more->keys.cbegin(); recorded != more->keys.cend(); ++recorded)
        takeBack.insert(recorded.key(), recorded.value());

    const BatchResult::Failed* failed = result.asFailed();
    // On success the marks stay until a refresh with pruning finds that the source caught up.
    if (!failed)
        co_return result;
    // A cancelled run was stopped on purpose (Linear was disconnected): whatever it
    // marked is dropped with the rest of the run's local state.
    if (stop.stop_requested())
        co_return result;

    // Captured by copy, since the undo runs later on the change chain.
    Change<void> undo = [takeBack, pellanId = pellan.id, done = failed->done,
                         failure = failed->failure](RefreshEngine& engine) {
        return engine.undoReadMarks(takeBack, pellanId, done, failure);
    };
    co_await change<void>(std::move(undo));
    co_return result;
}

QCoro::Task<std::optional<QList<RefreshEngine::Marked>>>
RefreshEngine::markStoredItems(Pellan pellan, ItemTest matching, StateTest always) {
    // markItemsRead checked that this Pellan has a key, so the lookup finds one.
    const ItemKey key = itemKeys().value(pellan.id);
    // The first read only chooses what to mark; the marks are written into a second, fresh read.
    const PellanStates first = co_await store_->pellanStates();
    std::optional<PellanState> state;
    if (const auto found = first.constFind(pellan.id); found != first.cend())
        state = *found;

    QList<Marked> marks;
    if (state) {
        for (const Item& item : state->items) {
            const std::optional<QString> itemKey = key(item);
            // Items without a key are skipped, and only those whose unread equals true are marked.
            if (itemKey && item.unread == true && matching(item))
                marks.append(Marked{*itemKey, item.updatedAt});
        }
    }
    // When marks are empty and the state test is true, the Pellan still gets an empty entry in
    // markedRead_ below.
    if (marks.isEmpty() && !always(state))
        co_return std::nullopt;

    // A copy of the previous entry, so a failed write restores it exactly, including its absence.
    const auto priorEntry = markedRead_.constFind(pellan.id);
    const std::optional<QMap<QString, QDateTime>> prior =
        priorEntry != markedRead_.cend() ? std::optional(*priorEntry) : std::nullopt;
    QMap<QString, QDateTime>& pellanMarks = markedRead_[pellan.id];
    // A key marked before gets the new item date in place of the old one.
    for (const Marked& mark : marks)
        pellanMarks.insert(mark.key, mark.updatedAt);

    std::exception_ptr error;
    try {
        // Applied without pruning so that no mark is dropped; a Pellan with no stored state writes
        // nothing but keeps its marks.
        PellanStates second = co_await store_->pellanStates();
        const auto stored = second.find(pellan.id);
        if (stored != second.end()) {
            stored->items = applyReadMarks(std::move(stored->items), pellan.id, false);
            co_await store_->setPellanStates(std::move(second));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // Nothing shows the marks: they go back to exactly what they were.
        if (prior)
            markedRead_.insert(pellan.id, *prior);
        else
            markedRead_.remove(pellan.id);
        std::rethrow_exception(error);
    }
    co_return marks;
}

QCoro::Task<void> RefreshEngine::undoReadMarks(QMap<QString, QDateTime> marks, QString pellanId,
                                               QList<QString> done, SourceFailure failure) {
    // A mark recorded again since (another date) or already gone belongs to someone else.
    QSet<QString> undone;
    // A mark is taken back only if it still holds the same date and the answer does not report its
    // key done: key "a" taken back at 10:00 but marked again at 10:05 stays.
    const auto pellanMarks = markedRead_.find(pellanId);
    if (pellanMarks != markedRead_.end()) {
        for (auto mark = marks.cbegin(); mark != marks.cend(); ++mark) {
            const auto current = pellanMarks->constFind(mark.key());
            if (current != pellanMarks->cend() && current.value() == mark.value() &&
                !done.contains(mark.key()))
                undone.insert(mark.key());
        }
        for (const QString& key : std::as_const(undone))
            pellanMarks->remove(key);
    }

    const ItemKey key = itemKeys().value(pellanId);
    PellanStates states = co_await store_->pellanStates();
    const auto state = states.find(pellanId);
    // Without a stored state the marks are already gone, but no item changes.
    if (state == states.end() || !key)
        co_return;
    for (Item& item : state->items) {
        const std::optional<QString> itemKey = key(item);
        // Only items whose marks were removed turn unread; items under marks that stay remain
        // read.
        if (itemKey && undone.contains(*itemKey))
            item.unread = true;
    }
    // Only a sign-in failure is written into the state; other failures leave its failure as it
    // was.
    if (failure == SourceFailure::needsSignIn)
        state->failure = SourceFailure::needsSignIn;
    co_await store_->setPellanStates(std::move(states));
}

QCoro::Task<void> RefreshEngine::recordReadMarks(QList<QString> keys, QString pellanId,
                                                 std::shared_ptr<MarkedMore> more,
                                                 QSet<QString> skip) {
    // Every key recorded by this call gets the same date.
    const QDateTime now = now_();
    QList<QString> taken;
    for (const QString& key : keys) {
        // Keys marked from the stored items and keys already recorded keep their earlier dates.
        if (skip.contains(key) || more->keys.contains(key))
            continue;
        more->keys.insert(key, now);
        taken.append(key);
    }
    for (const QString& key : std::as_const(taken))
        markedRead_[pellanId].insert(key, now);

    // The write runs on the change chain, like every other change to the stored states.
    Change<void> write = [pellanId](RefreshEngine& engine) {
        return engine.writeReadMarks(pellanId);
    };
    // A store error is only logged; the marks in markedRead_ stay.
    try {
        co_await change<void>(std::move(write));
    } catch (const std::exception& error) {
        qCWarning(pellansEngineLog).noquote()
            << u"storing the items of \"%1\" marked read failed; the marks stay:"_s.arg(pellanId)
            << error.what();
    }
}

QCoro::Task<void> RefreshEngine::writeReadMarks(QString pellanId) {
    PellanStates states = co_await store_->pellanStates();
    const auto state = states.find(pellanId);
    if (state == states.end())
        co_return;
    // Without pruning, so no mark is dropped; a Pellan with no stored state writes nothing.
    state->items = applyReadMarks(std::move(state->items), pellanId, false);
    co_await store_->setPellanStates(std::move(states));
}

} // namespace pellans
