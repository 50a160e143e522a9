/*
 * Implements the test doubles the engine tests use: a fake source that records what it is asked
 * and answers with what the test set, and a store that logs, fails or waits per operation before
 * handing over to the in-memory store. It also builds items, states and callbacks for fixtures.
 * Delays come from nextTurn, which resumes a coroutine on a later event-loop turn, and from Gate
 * waits, so the test decides when each answer arrives. Tests set the fakes' fields before the
 * engine calls them and read the records afterwards.
 */
#include "tests/engine/EngineFakes.h"

#include "core/support/EventLoop.h"

#include <coroutine>

using namespace Qt::StringLiterals;

namespace pellans::test {

namespace {

// An awaiter that always suspends and posts its resumption to the event loop, so the awaiting
// coroutine goes on only once the loop runs again.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        postToEventLoop([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<void> nextTurn() {
    NextTurn turn;
    co_await turn;
}

QCoro::Task<QMap<QString, SourceResult>>
FakeSource::fetchItems(QList<Pellan> pellans, QMap<QString, qint64> pages, std::stop_token) {
    // The fetch is recorded before any wait, so a test can see it while the gate holds the answer.
    Fetch fetch;
    for (const Pellan& pellan : pellans)
        fetch.pellanIds.append(pellan.id);
    fetch.pages = pages;
    fetches.append(fetch);
    // The hooks run in order: onFetch, gate, a turn when suspends, beforeAnswer, then the throw,
    // so a throw still comes after every wait.
    if (onFetch)
        onFetch();
    if (gate)
        co_await gate->wait();
    if (suspends)
        co_await nextTurn();
    if (beforeAnswer)
        co_await beforeAnswer();
    if (throws)
        throw Error(u"the source broke"_s);
    // Answers every stored result whether or not its Pellan was asked for; the stop token is not
    // looked at.
    co_return QMap<QString, SourceResult>(results);
}

QCoro::Task<LookupResult> FakeSource::lookUpItems(QList<Url> urls, std::stop_token) {
    // Records the URLs, then answers lookUpAnswer, on a later turn when suspends is set.
    lookUps.append(urls);
    if (suspends)
        co_await nextTurn();
    co_return LookupResult(lookUpAnswer);
}

QCoro::Task<CountResult> FakeSource::countEveryThread(CountedCallback counted,
                                                      PausedCallback paused, std::stop_token stop) {
    // Copied at the start, so changes the test makes to countPages during a count do not affect
    // it.
    const QList<CountPage> pages = countPages;
    QList<CountedThread> threads;
    for (const CountPage& page : pages) {
        // The stop is checked before a page counts as requested and again after the wait, so a
        // stop during the gate or turn asks for no more pages.
        if (stop.stop_requested())
            co_return CountResult::failed(SourceFailure::offline);
        ++countRequests;
        if (page.gate)
            co_await page.gate->wait();
        co_await nextTurn();
        if (stop.stop_requested())
            co_return CountResult::failed(SourceFailure::offline);
        // A rate-limited entry adds none of its threads; paused decides whether to go on, and on
        // going on the loop moves to the next entry.
        if (page.rateLimitedUntil) {
            const bool goOn = co_await paused(*page.rateLimitedUntil);
            if (!goOn)
                co_return CountResult::failed(SourceFailure::rateLimited);
            continue;
        }
        threads += page.threads;
        // counted gets the running total: pages of 2 and 3 threads report 2, then 5.
        co_await counted(threads.size());
    }
    // countFailure is looked at only once every page has been answered.
    if (countFailure)
        co_return CountResult::failed(*countFailure);
    co_return CountResult::counted(threads);
}

QCoro::Task<BatchResult> FakeSource::markLinearInboxRead(MarkingCallback marking,
                                                         std::stop_token stop) {
    ++readRuns;
    co_await nextTurn();
    // A failure in unreadInbox fails the run with no issues done and no remaining count, before
    // marking is called.
    if (const auto* failure = std::get_if<SourceFailure>(&unreadInbox))
        co_return BatchResult::failed(*failure, {}, std::nullopt);
    const LinearFound found = std::get<LinearFound>(unreadInbox);
    co_await marking(found);
    // Marking hears what was found before the batches run; read runs pass no progress callback.
    co_return co_await runBatches(found, DeletingCallback(), stop);
}

QCoro::Task<FindResult> FakeSource::findLinearDeletion(LinearDeletion deletion, std::stop_token) {
    finds.append(deletion);
    co_await nextTurn();
    co_return FindResult(findAnswer);
}

QCoro::Task<BatchResult> FakeSource::deleteLinearNotifications(LinearFound found,
                                                               DeletingCallback deleting,
                                                               std::stop_token stop) {
    // Deletion shares the batching with read runs and reports progress through deleting.
    return runBatches(std::move(found), std::move(deleting), std::move(stop));
}

QCoro::Task<BatchResult> FakeSource::runBatches(LinearFound found, DeletingCallback progress,
                                                std::stop_token stop) {
    const qsizetype total = found.notifications.size();
    // What is left from the batch at `start` on, with the issues wholly handled before it.
    const auto failedAt = [&found, total](qsizetype start, SourceFailure failure) {
        // Example: with 120 notifications and a failure at start 50, any issue with a notification
        // at index 50 or later is unhandled, the other entries of issueIds are done in their
        // order, and 70 remain.
        QSet<QString> unhandled;
        for (qsizetype i = start; i < total; ++i) {
            if (found.notifications[i].issueId)
                unhandled.insert(*found.notifications[i].issueId);
        }
        QList<QString> done;
        for (const QString& issueId : found.issueIds) {
            if (!unhandled.contains(issueId))
                done.append(issueId);
        }
        return BatchResult::failed(failure, done, qint64(total - start));
    };
    // Batches of 50 notifications; with none, the loop does not run and the result is success.
    for (qsizetype start = 0; start < total; start += 50) {
        const int batch = int(start / 50);
        // The gate is looked up by batch index (start / 50); a batch without one goes straight on.
        if (Gate* gate = batchGates.value(batch, nullptr))
            co_await gate->wait();
        // The stop is checked after the gate, so a test can stop a run while a batch waits and see
        // it fail as other from that batch on.
        if (stop.stop_requested())
            co_return failedAt(start, SourceFailure::other);
        // Counted before the failure check, so a failing batch still counts as sent.
        ++batchRequests;
        co_await nextTurn();
        if (failingBatch && failingBatch->first == batch)
            co_return failedAt(start, failingBatch->second);
        if (progress)
            co_await progress(std::min<qint64>(start + 50, total));
    }
    co_return BatchResult::succeeded();
}

QCoro::Task<ActionResult> FakeSource::markThreadDone(QString threadId) {
    return act(u"done "_s + threadId);
}

QCoro::Task<ActionResult> FakeSource::markThreadRead(QString threadId) {
    return act(u"read "_s + threadId);
}

QCoro::Task<ActionResult> FakeSource::markAllThreadsRead() {
    return act(u"read all"_s);
}

QCoro::Task<ActionResult> FakeSource::unsubscribeFromThread(QString threadId) {
    return act(u"unsubscribe "_s + threadId);
}

QCoro::Task<ActionResult> FakeSource::act(QString what) {
    actions.append(what);
    Act next;
    // Takes the next queued answer for this exact action text; with none left, the default Act
    // succeeds without a gate.
    if (const auto queued = acts.find(what); queued != acts.end() && !queued->isEmpty())
        next = queued->takeFirst();
    // onAction runs before the gate, so a test sees the action while its answer is held.
    if (onAction)
        onAction(what);
    if (next.gate)
        co_await next.gate->wait();
    co_await nextTurn();
    co_return ActionResult(next.result);
}

TestStore::TestStore(QList<Pellan> pellans, PellanStates states)
    : InMemoryStore(std::move(pellans), std::move(states), std::nullopt) {}

QCoro::Task<void> TestStore::enter(QString operation) {
    log.append(operation);
    // A call fails when its operation is in failing or when its failingCall countdown reaches
    // zero.
    bool fails = failing.contains(operation);
    if (const auto call = failingCall.find(operation); call != failingCall.end()) {
        // Counts down once per call: with 2, the first call passes and the second fails, and the
        // entry is then removed so later calls pass.
        if (--call.value() == 0) {
            failingCall.erase(call);
            fails = true;
        }
    }
    if (Gate* gate = gates.value(operation, nullptr))
        co_await gate->wait();
    if (suspends)
        co_await nextTurn();
    // The throw comes after the gate and the turn, so a failing call waits just like a working
    // one.
    if (fails)
        throw StorageError(operation + u" failed"_s);
}

QCoro::Task<QList<Pellan>> TestStore::pellans() {
    co_await enter(u"pellans"_s);
    co_return co_await InMemoryStore::pellans();
}

QCoro::Task<PellanStates> TestStore::pellanStates() {
    co_await enter(u"pellanStates"_s);
    co_return co_await InMemoryStore::pellanStates();
}

QCoro::Task<void> TestStore::setPellanStates(PellanStates states) {
    co_await enter(u"setPellanStates"_s);
    co_await InMemoryStore::setPellanStates(std::move(states));
}

QCoro::Task<DismissedItems> TestStore::dismissedItems() {
    co_await enter(u"dismissedItems"_s);
    co_return co_await InMemoryStore::dismissedItems();
}

QCoro::Task<void> TestStore::setDismissedItems(DismissedItems items) {
    co_await enter(u"setDismissedItems"_s);
    co_await InMemoryStore::setDismissedItems(std::move(items));
}

QCoro::Task<SeenFinishedMap> TestStore::seenFinishedItems() {
    co_await enter(u"seenFinishedItems"_s);
    co_return co_await InMemoryStore::seenFinishedItems();
}

QCoro::Task<void> TestStore::setSeenFinishedItems(SeenFinishedMap items) {
    co_await enter(u"setSeenFinishedItems"_s);
    co_await InMemoryStore::setSeenFinishedItems(std::move(items));
}

QCoro::Task<DoneThreads> TestStore::doneThreads() {
    co_await enter(u"doneThreads"_s);
    co_return co_await InMemoryStore::doneThreads();
}

QCoro::Task<void> TestStore::setDoneThreads(DoneThreads threads) {
    co_await enter(u"setDoneThreads"_s);
    co_await InMemoryStore::setDoneThreads(std::move(threads));
}

QCoro::Task<void> TestStore::setAllThreadsRun(std::optional<AllThreadsRun> run) {
    co_await enter(u"setAllThreadsRun"_s);
    co_await InMemoryStore::setAllThreadsRun(run);
    // Appended only after the base store accepts the run, so a failing call adds nothing.
    keptRuns.append(run);
}

// These readers and the put methods go straight to the in-memory store, skipping enter, so they
// are not logged and cannot fail or wait.
PellanStates TestStore::states() {
    return run(InMemoryStore::pellanStates());
}

DoneThreads TestStore::done() {
    return run(InMemoryStore::doneThreads());
}

DismissedItems TestStore::dismissed() {
    return run(InMemoryStore::dismissedItems());
}

SeenFinishedMap TestStore::seen() {
    return run(InMemoryStore::seenFinishedItems());
}

void TestStore::putStates(PellanStates states) {
    run(InMemoryStore::setPellanStates(std::move(states)));
}

void TestStore::putDone(DoneThreads done) {
    run(InMemoryStore::setDoneThreads(std::move(done)));
}

void TestStore::putDismissed(DismissedItems dismissed) {
    run(InMemoryStore::setDismissedItems(std::move(dismissed)));
}

void TestStore::putSeen(SeenFinishedMap seen) {
    run(InMemoryStore::setSeenFinishedItems(std::move(seen)));
}

QDateTime at(qint64 seconds) {
    // Seconds are added to a fixed base instant in UTC, so fixtures compare by their offsets.
    return QDateTime::fromSecsSinceEpoch(1714564800 + seconds, Qt::UTC);
}

// Builds a pull request whose URL and title come from its number; it has no thread id, so the
// notifications item key gives nothing for it.
Item pullRequest(int number, ItemState state, qint64 updated) {
    Item item;
    item.kind = ItemKind::pullRequest;
    item.url = Url(u"https://github.com/o/r/pull/"_s + QString::number(number));
    item.repository = u"o/r"_s;
    item.number = number;
    item.title = u"Pull request "_s + QString::number(number);
    item.state = state;
    item.updatedAt = at(updated);
    return item;
}

Item threadItem(const QString& threadId, qint64 updated, bool unread) {
    Item item;
    item.kind = ItemKind::issue;
    item.url = Url(u"https://github.com/o/r/issues/"_s + threadId);
    item.repository = u"o/r"_s;
    item.title = u"Thread "_s + threadId;
    item.updatedAt = at(updated);
    item.threadId = threadId;
    item.unread = unread;
    return item;
}

Item linearItem(const QString& issueId, qint64 updated, bool unread) {
    Item item;
    item.kind = ItemKind::linearIssue;
    item.url = Url(u"https://linear.app/team/issue/"_s + issueId);
    // The issue id also serves as the identifier and as the last part of the URL.
    item.issueId = issueId;
    item.identifier = issueId;
    item.repository = u"Team"_s;
    item.title = u"Issue "_s + issueId;
    item.updatedAt = at(updated);
    item.unread = unread;
    return item;
}

// Takes queries and kind from the Pellan and sets refreshedAt to at(0), so fixture states differ
// only in items and pages.
PellanState stateOf(const Pellan& pellan, QList<Item> items, qint64 pages) {
    PellanState state;
    state.items = std::move(items);
    state.refreshedAt = at(0);
    state.pages = pages;
    state.queries = pellan.queryTexts();
    state.kind = pellan.kind;
    return state;
}

QCoro::Task<void> nothingToShow() {
    co_return;
}

RefreshEngine::Shown ShownProbe::callback() {
    // Captures this, so the probe must outlive the engine's use of the callback. Each call
    // snapshots the store through the unlogged readers, leaving the store's log and failures
    // untouched, and copies the github fake's actions.
    return [this] {
        ++calls;
        states = rig->store->states();
        done = rig->store->done();
        actions = rig->github->actions;
        return nothingToShow();
    };
}

} // namespace pellans::test
