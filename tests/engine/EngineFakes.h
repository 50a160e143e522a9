#pragma once

#include "core/engine/RefreshEngine.h"
#include "core/persistence/InMemoryStore.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace pellans::test {

// Goes on at a later turn of the event loop, as a real answer would.
QCoro::Task<void> nextTurn();

// A source whose answers the test sets. It records every fetch and lookup; it answers
// at once (no suspension) unless `suspends`, and waits at `gate` first when given one.
class FakeSource : public Source {
public:
    using Source::fetchItems;

    struct Fetch {
        QList<QString> pellanIds;
        QMap<QString, qint64> pages;
    };

    // What every fetch answers, by Pellan id (may hold ids that were not asked for).
    QMap<QString, SourceResult> results;
    bool suspends = false;
    Gate* gate = nullptr;
    // Runs when a fetch starts, before it waits.
    std::function<void()> onFetch;
    // Runs when the fetch is about to answer (after the gate): a change made meanwhile.
    std::function<QCoro::Task<void>()> beforeAnswer;
    bool throws = false;
    LookupResult lookUpAnswer = QList<Item>{};

    QList<Fetch> fetches;
    QList<QList<Url>> lookUps;

    // ---- Thread actions ----

    // One answer of a thread action, given once the gate (when set) opens.
    struct Act {
        ActionResult result = ActionResult::succeeded();
        Gate* gate = nullptr;
    };
    // The thread actions asked for, in order: "done T", "unsubscribe T", "read T", "read all".
    QStringList actions;
    // The answers of the next actions of each kind, first to last; an action with none left
    // succeeds. Every action answers on a later turn of the event loop.
    QMap<QString, QList<Act>> acts;
    // Runs when an action is asked for, before it waits.
    std::function<void(const QString&)> onAction;

    // ---- Counting every thread ----

    // One answer of the count: a page of threads, or a rate limit until a date (the same
    // page is asked for again when the count may go on). It waits at the gate first.
    struct CountPage {
        QList<CountedThread> threads;
        std::optional<QDateTime> rateLimitedUntil;
        Gate* gate = nullptr;
    };
    // The count's answers in order; then it succeeds, or fails with `countFailure`.
    QList<CountPage> countPages;
    std::optional<SourceFailure> countFailure;
    // How many pages were asked for. A stopped count asks for nothing more and fails as
    // offline, as the transport's abort makes it.
    int countRequests = 0;

    // ---- Linear inbox runs ----

    // What marking the inbox read finds unread, or how reading the inbox fails.
    std::variant<LinearFound, SourceFailure> unreadInbox = LinearFound{};
    // What a deletion search answers, and the deletions asked for.
    FindResult findAnswer = FindResult::found({});
    QList<LinearDeletion> finds;
    // Read runs started.
    int readRuns = 0;
    // Batches of 50 sent, by read runs and deletions alike. A batch waits at its gate (by
    // index) before it looks at the stop token; the batch at `failingBatch` fails.
    int batchRequests = 0;
    QMap<int, Gate*> batchGates;
    std::optional<std::pair<int, SourceFailure>> failingBatch;

    QCoro::Task<QMap<QString, SourceResult>>
    fetchItems(QList<Pellan> pellans, QMap<QString, qint64> pages, std::stop_token stop) override;
    QCoro::Task<LookupResult> lookUpItems(QList<Url> urls, std::stop_token stop) override;
    QCoro::Task<CountResult> countEveryThread(CountedCallback counted, PausedCallback paused,
                                              std::stop_token stop) override;
    QCoro::Task<BatchResult> markLinearInboxRead(MarkingCallback marking,
                                                 std::stop_token stop) override;
    QCoro::Task<FindResult> findLinearDeletion(LinearDeletion deletion,
                                               std::stop_token stop) override;
    QCoro::Task<BatchResult> deleteLinearNotifications(LinearFound found, DeletingCallback deleting,
                                                       std::stop_token stop) override;
    QCoro::Task<ActionResult> markThreadDone(QString threadId) override;
    QCoro::Task<ActionResult> markThreadRead(QString threadId) override;
    QCoro::Task<ActionResult> markAllThreadsRead() override;
    QCoro::Task<ActionResult> unsubscribeFromThread(QString threadId) override;

private:
    QCoro::Task<ActionResult> act(QString what);
    QCoro::Task<BatchResult> runBatches(LinearFound found, DeletingCallback progress,
                                        std::stop_token stop);
};

// The in-memory store with a log of the engine's calls, failures on demand and points
// where a call waits for the test.
class TestStore : public InMemoryStore {
public:
    explicit TestStore(QList<Pellan> pellans = Pellan::all(), PellanStates states = {});

    // The operations called, by name ("pellanStates", "setPellanStates", ...), in order.
    QStringList log;
    // Operations that throw a StorageError.
    QSet<QString> failing;
    // Operations that wait at a gate before they act.
    QMap<QString, Gate*> gates;
    // Every call answers on a later turn of the event loop.
    bool suspends = false;
    // Operation to the number of its next call that throws a StorageError, once (1: the
    // next call).
    QMap<QString, int> failingCall;
    // How many setAllThreadsRun calls have finished, and the run each stored.
    QList<std::optional<AllThreadsRun>> keptRuns;

    QCoro::Task<QList<Pellan>> pellans() override;
    QCoro::Task<PellanStates> pellanStates() override;
    QCoro::Task<void> setPellanStates(PellanStates states) override;
    QCoro::Task<DismissedItems> dismissedItems() override;
    QCoro::Task<void> setDismissedItems(DismissedItems items) override;
    QCoro::Task<SeenFinishedMap> seenFinishedItems() override;
    QCoro::Task<void> setSeenFinishedItems(SeenFinishedMap items) override;
    QCoro::Task<DoneThreads> doneThreads() override;
    QCoro::Task<void> setDoneThreads(DoneThreads threads) override;
    QCoro::Task<void> setAllThreadsRun(std::optional<AllThreadsRun> run) override;

    // The stored values, read and written without a log entry.
    PellanStates states();
    DoneThreads done();
    DismissedItems dismissed();
    SeenFinishedMap seen();
    void putStates(PellanStates states);
    void putDone(DoneThreads done);
    void putDismissed(DismissedItems dismissed);
    void putSeen(SeenFinishedMap seen);

private:
    QCoro::Task<void> enter(QString operation);
};

// Items for fixtures. Dates are seconds after 2024-05-01T12:00:00Z.
QDateTime at(qint64 seconds);
Item pullRequest(int number, ItemState state = ItemState::open, qint64 updated = 0);
Item threadItem(const QString& threadId, qint64 updated = 0, bool unread = true);
Item linearItem(const QString& issueId, qint64 updated = 0, bool unread = true);
// A state holding the items, fetched with the Pellan's queries and kind.
PellanState stateOf(const Pellan& pellan, QList<Item> items, qint64 pages = 1);

// An engine over a test store with a GitHub and a Linear fake source; the clock stands at
// at(1000).
struct EngineRig {
    FakeClock clock{at(1000)};
    FakeSleeper sleeper;
    std::shared_ptr<TestStore> store = std::make_shared<TestStore>();
    std::shared_ptr<FakeSource> github = std::make_shared<FakeSource>();
    std::shared_ptr<FakeSource> linear = std::make_shared<FakeSource>();
    RefreshEngine engine{
        RefreshEngine::Sources{{SourceName::github, github}, {SourceName::linear, linear}}, store,
        clock.function(), sleeper.returning()};

    ~EngineRig() { settle(); }

    // Runs a full refresh, or a single-Pellan one, to its end.
    void refresh() { run(engine.refresh()); }
    void refresh(const QString& only, qint64 more) { run(engine.refresh(only, more)); }
};

// A `shown` callback that records what the store and the GitHub source held when it ran.
struct ShownProbe {
    explicit ShownProbe(EngineRig* rig)
        : rig(rig) {}

    EngineRig* rig;
    int calls = 0;
    PellanStates states;
    DoneThreads done;
    QStringList actions;

    RefreshEngine::Shown callback();
};

// A `shown` callback that does nothing.
QCoro::Task<void> nothingToShow();

// A change callback of a run holder that records every run it is told of.
template <typename T>
struct RunChanges {
    QList<std::optional<T>> runs;

    typename UserRun<T>::Callback callback() {
        return [this](std::optional<T> run) {
            runs.append(std::move(run));
            return nothingToShow();
        };
    }
};

} // namespace pellans::test
