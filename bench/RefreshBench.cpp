// One full refresh through the engine over a file store in a temporary folder (four Pellans
// of 1,000 items each, 1,000 dismissed items, 1,000 done marks, sources that answer at
// once), and the same four writes made straight to the store; the last line prints the
// ratio engine / writes.
//
//   make bench && build-bench/bench/refresh_bench

#include "core/engine/RefreshEngine.h"
#include "core/persistence/JSONFileStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace {

constexpr int itemsPerPellan = 1000;
constexpr int dismissedCount = 1000;
constexpr int doneCount = 1000;
// Each Pellan also keeps this many finished items, with indexes 1,000 to 1,019, past the listed
// ones.
constexpr int finishedPerPellan = 20;

// Seconds after a fixed base, so every fixture timestamp orders by its argument alone: done marks
// at 0 to 999, the stored refresh at 5,000, items from 10,000, and the engine's clock at 20,000.
QDateTime at(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(1714550400 + seconds, Qt::UTC);
}

// Unique for each Pellan index and item number; dismissed entries use pageOf(1, n), so they match
// Pellan 1's listed items.
Url pageOf(int pellan, int n) {
    return Url(u"https://github.com/owner"_s + QString::number(pellan) + u"/repository/pull/"_s +
               QString::number(n));
}

// Pellan 3 yields Linear issues with issue ids, and Pellan 0's items carry thread ids. Every
// seventh index is a draft, every third asks for the viewer's review, and even indexes are unread.
Item itemOf(int pellan, int n) {
    Item item;
    item.kind = pellan == 3 ? ItemKind::linearIssue : ItemKind::pullRequest;
    item.url = pageOf(pellan, n);
    item.repository = u"owner"_s + QString::number(pellan) + u"/repository"_s;
    item.number = n;
    item.title = u"Make the thing number "_s + QString::number(n) + u" faster and safer"_s;
    item.state = n % 7 == 0 ? ItemState::draft : ItemState::open;
    item.updatedAt = at(10000 + n);
    item.headCommitId = u"0123456789abcdef0123456789abcdef"_s + QString::number(n);
    item.ciStatus = CiStatus::passing;
    item.reviewRequestedFromViewer = n % 3 == 0;
    item.author = Author{u"someone"_s + QString::number(n % 50),
                         Url(u"https://avatars.githubusercontent.com/u/"_s + QString::number(n))};
    item.labels = QList<Label>{{u"bug"_s, u"d73a4a"_s}, {u"needs review"_s, u"0e8a16"_s}};
    item.unread = n % 2 == 0;
    if (pellan == 0)
        item.threadId = QString::number(9000000 + n);
    if (pellan == 3)
        item.issueId = u"issue-"_s + QString::number(n);
    return item;
}

// Indexes 0 to 999: the same list the store is seeded with and ReadySource returns.
QList<Item> listOf(int pellan) {
    QList<Item> items;
    for (int n = 0; n < itemsPerPellan; ++n)
        items.append(itemOf(pellan, n));
    return items;
}

// Answers every fetch at once with the same full lists.
class ReadySource : public Source {
public:
    using Source::fetchItems;

    // Each Pellan's position in Pellan::all() picks its list, so the answer equals what is stored,
    // with the same cut-off the store was seeded with.
    QCoro::Task<QMap<QString, SourceResult>>
    fetchItems(QList<Pellan> pellans, QMap<QString, qint64>, std::stop_token) override {
        QMap<QString, SourceResult> results;
        for (const Pellan& pellan : pellans) {
            const int index = int(Pellan::all().indexOf(pellan));
            results.insert(pellan.id,
                           SourceResult::items(listOf(index), CutOff::loadMore(itemsPerPellan)));
        }
        co_return results;
    }

    // Every lookup finds nothing.
    QCoro::Task<LookupResult> lookUpItems(QList<Url>, std::stop_token) override {
        co_return LookupResult(QList<Item>{});
    }
};

// directory is declared first, so it is built before the store writes into it and destroyed after
// the engine and the store; QTemporaryDir then deletes the folder and the store's files.
struct Fixture {
    QTemporaryDir directory;
    std::shared_ptr<JSONFileStore> store;
    std::unique_ptr<RefreshEngine> engine;

    // What the engine's refresh writes, for the straight writes.
    PellanStates states;
    DoneThreads done;
    SeenFinishedMap seen;
    DismissedItems dismissed;

    Fixture() {
        // A subfolder of the temporary folder, not the folder itself.
        store = std::make_shared<JSONFileStore>(directory.path() + u"/Pellans"_s);
        PellanStates stored;
        SeenFinishedMap seenFinished;
        for (int p = 0; p < 4; ++p) {
            const Pellan& pellan = Pellan::all()[p];
            PellanState state;
            state.items = listOf(p);
            state.refreshedAt = at(5000);
            state.cutOff = CutOff::loadMore(itemsPerPellan);
            state.queries = pellan.queryTexts();
            state.kind = pellan.kind;
            for (int n = 0; n < finishedPerPellan; ++n) {
                Item item = itemOf(p, itemsPerPellan + n);
                item.state = ItemState::merged;
                state.finished.append(FinishedItem::of(item));
                seenFinished.insert(item.url, item.updatedAt);
            }
            stored.insert(pellan.id, state);
        }
        DismissedItems dismissedItems;
        for (int n = 0; n < dismissedCount; ++n)
            dismissedItems.insert(pageOf(1, n), DismissedItem::of(itemOf(1, n), at(5000)));
        DoneThreads doneThreads;
        // Threads beyond the loaded pages, marked before everything listed: they stay.
        for (int n = 0; n < doneCount; ++n)
            doneThreads.insert(QString::number(8000000 + n), at(n));

        // Each seeding write completes before the next starts, so the store holds the full
        // starting state before the engine is made.
        QCoro::waitFor(store->setPellans(Pellan::all()));
        QCoro::waitFor(store->setPellanStates(stored));
        QCoro::waitFor(store->setDismissedItems(dismissedItems));
        QCoro::waitFor(store->setDoneThreads(doneThreads));
        QCoro::waitFor(store->setSeenFinishedItems(seenFinished));

        const auto source = std::make_shared<ReadySource>();
        // Both source names share one ReadySource, and the engine's clock always reads at(20000).
        engine = std::make_unique<RefreshEngine>(
            RefreshEngine::Sources{{SourceName::github, source}, {SourceName::linear, source}},
            store, [] { return at(20000); }, sleepOrReturn);

        // One untimed refresh first, so the timed ones start from the state a refresh leaves; its
        // stored results are read back for BM_StraightWrites.
        QCoro::waitFor(engine->refresh());
        states = QCoro::waitFor(store->pellanStates());
        done = QCoro::waitFor(store->doneThreads());
        seen = QCoro::waitFor(store->seenFinishedItems());
        dismissed = QCoro::waitFor(store->dismissedItems());
    }
};

// Set in main to the fixture that main owns; the benchmarks only borrow it.
Fixture* current = nullptr;

Fixture& fixture() {
    return *current;
}

// Each iteration waits for a whole refresh, fetches and store writes included.
void BM_EngineRefresh(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        QCoro::waitFor(f.engine->refresh());
}

// The four writes in a row, with the data the first refresh left, as a floor for the engine's
// cost.
void BM_StraightWrites(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QCoro::waitFor(f.store->setPellanStates(f.states));
        QCoro::waitFor(f.store->setDoneThreads(f.done));
        QCoro::waitFor(f.store->setSeenFinishedItems(f.seen));
        QCoro::waitFor(f.store->setDismissedItems(f.dismissed));
    }
}

BENCHMARK(BM_EngineRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StraightWrites)->Unit(benchmark::kMillisecond);

// Keeps the real time per iteration of each benchmark, to print the ratio at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Built after the application object and kept until main returns, so it lives through every
    // benchmark.
    auto made = std::make_unique<Fixture>();
    current = made.get();
    // Prints the sizes read back, which show what each timed write carries.
    std::printf("saved: %lld states, %lld done marks, %lld seen, %lld dismissed\n",
                static_cast<long long>(fixture().states.size()),
                static_cast<long long>(fixture().done.size()),
                static_cast<long long>(fixture().seen.size()),
                static_cast<long long>(fixture().dismissed.size()));

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& t = reporter.times;
    // Without both times, as under a filter, no ratio is printed.
    if (t.count("BM_EngineRefresh") && t.count("BM_StraightWrites"))
        std::printf("engine / writes: %.2f\n", t["BM_EngineRefresh"] / t["BM_StraightWrites"]);
    return 0;
}
