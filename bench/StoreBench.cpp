// Loads and saves a large store.json through the file store, and the same document through
// a bare QJsonDocument parse and toJson with an atomic write; the last line prints the
// ratios ours / bare.
//
//   make bench && build-bench/bench/store_bench --benchmark_repetitions=5

#include "core/persistence/JSONFileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace {

// Four Pellans of 1,000 items each, plus 1,000 dismissed items, 1,000 done threads and 1,000
// notification threads, together make store.json large.
constexpr int pellanCount = 4;
constexpr int itemsPerPellan = 1000;
constexpr int dismissedCount = 1000;
constexpr int doneCount = 1000;
constexpr int threadCount = 1000;

// A fixed base plus an offset in seconds. Passing n for the n-th entry gives every entry of a list
// a distinct time.
QDateTime at(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(1714550400 + seconds, Qt::UTC);
}

// pellan chooses the owner in the address. pageOf(7, n) and pageOf(9, n) serve the dismissed items
// and the threads, so their addresses never match the items of owners 0 to 3.
Url pageOf(int pellan, int n) {
    return Url(u"https://github.com/owner"_s + QString::number(pellan) + u"/repository/pull/"_s +
               QString::number(n));
}

Item itemOf(int pellan, int n) {
    Item item;
    item.kind = ItemKind::pullRequest;
    item.url = pageOf(pellan, n);
    item.repository = u"owner"_s + QString::number(pellan) + u"/repository"_s;
    item.number = n;
    item.title = u"Make the thing number "_s + QString::number(n) + u" faster and safer"_s;
    item.state = n % 7 == 0 ? ItemState::draft : ItemState::open;
    item.updatedAt = at(n);
    item.headCommitId = u"0123456789abcdef0123456789abcdef"_s + QString::number(n);
    item.ciStatus = CiStatus::passing;
    item.reviewDecision = ReviewDecision::reviewRequired;
    item.reviewRequestedFromViewer = n % 3 == 0;
    item.author = Author{u"someone"_s + QString::number(n % 50),
                         Url(u"https://avatars.githubusercontent.com/u/"_s + QString::number(n))};
    item.checks = Checks{9, 10};
    item.labels = QList<Label>{
        {u"bug"_s, u"d73a4a"_s}, {u"needs review"_s, u"0e8a16"_s}, {u"area: store"_s, u"5319e7"_s}};
    item.unread = n % 2 == 0;
    return item;
}

// Thread ids start at 9000000, which keeps them apart from the done-thread ids that start at
// 8000000.
NotificationThread threadOf(int n) {
    return NotificationThread{
        QString::number(9000000 + n),
        u"review_requested"_s,
        at(n),
        n % 2 == 0,
        u"Review the change number "_s + QString::number(n),
        u"owner/repository"_s,
        Author{u"owner"_s, Url(u"https://avatars.githubusercontent.com/u/1"_s)},
        ItemKind::pullRequest,
        u"PullRequest"_s,
        n,
        pageOf(9, n)};
}

// Writes the large store into `directory` through the store itself.
void writeLargeStore(const QString& directory) {
    JSONFileStore store(directory);
    PellanStates states;
    for (int p = 0; p < pellanCount; ++p) {
        PellanState state;
        for (int n = 0; n < itemsPerPellan; ++n)
            state.items.append(itemOf(p, n));
        state.refreshedAt = at(5000);
        state.cutOff = CutOff::loadMore(1000);
        state.pages = 20;
        state.queries = QList<QString>{u"is:open author:@me archived:false"_s};
        // Keys come from Pellan::all() by index, so it must list at least pellanCount Pellans.
        states.insert(Pellan::all()[p].id, state);
    }
    DismissedItems dismissed;
    for (int n = 0; n < dismissedCount; ++n)
        dismissed.insert(pageOf(7, n), DismissedItem{u"abc"_s + QString::number(n), false, true,
                                                     std::nullopt, at(n)});
    DoneThreads done;
    for (int n = 0; n < doneCount; ++n)
        done.insert(QString::number(8000000 + n), at(n));
    NotificationsPoll poll;
    for (int n = 0; n < threadCount; ++n)
        poll.threads.append(threadOf(n));
    poll.url = Url(u"https://api.github.com/notifications?all=true&per_page=50"_s);
    poll.version = 2;
    // threadCount / 50 = 20 page sizes of 50 each, which add up to the 1,000 threads in the poll.
    poll.pageSizes = QList<qint64>(threadCount / 50, 50);
    poll.fetchedAt = at(5000);
    poll.nextPollAt = at(5060);

    // Each setter is awaited before the next one starts, so all five parts have been written
    // before main measures the file and the benchmarks read it.
    QCoro::waitFor(store.setPellanStates(states));
    QCoro::waitFor(store.setDismissedItems(dismissed));
    QCoro::waitFor(store.setDoneThreads(done));
    QCoro::waitFor(store.setNotificationsPoll(poll));
    QCoro::waitFor(store.setPellans(Pellan::all()));
}

// The store directory shared by all benchmarks. main sets it before any benchmark runs.
QString& folder() {
    static QString path;
    return path;
}

QString file() {
    return QDir(folder()).filePath(u"store.json"_s);
}

QByteArray readAll(const QString& path) {
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

void BM_LoadOurs(benchmark::State& state) {
    for (auto _ : state) {
        // A new store in every iteration, so no iteration reuses state that an earlier store
        // object already loaded.
        JSONFileStore store(folder());
        PellanStates states = QCoro::waitFor(store.pellanStates());
        benchmark::DoNotOptimize(states);
    }
}

void BM_LoadBare(benchmark::State& state) {
    for (auto _ : state) {
        // The baseline reads the bytes and parses them into a generic document, without converting
        // anything into model types.
        QJsonDocument document = QJsonDocument::fromJson(readAll(file()));
        benchmark::DoNotOptimize(document);
    }
}

void BM_SaveOurs(benchmark::State& state) {
    JSONFileStore store(folder());
    // The store is loaded once before the loop, so only the saves are timed.
    QCoro::waitFor(store.pellanStates());
    bool flip = false;
    for (auto _ : state) {
        // One member changes; the whole file is written again.
        flip = !flip;
        QCoro::waitFor(store.setUnreadsOnly(flip ? QSet<QString>{u"notifications"_s}
                                                 : QSet<QString>{u"linear-inbox"_s}));
    }
}

void BM_SaveBare(benchmark::State& state) {
    // Parsed once outside the loop; each iteration only serialises the document and writes the
    // file.
    const QJsonDocument document = QJsonDocument::fromJson(readAll(file()));
    for (auto _ : state) {
        const QByteArray bytes = document.toJson(QJsonDocument::Indented);
        // QSaveFile writes to a temporary file and replaces store.json on commit; this is the
        // atomic write the bare save stands for.
        QSaveFile out(file());
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.commit();
    }
}

BENCHMARK(BM_LoadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBare)->Unit(benchmark::kMillisecond);

// Keeps the real time per iteration of each benchmark, to print the ratios at the end: the
// median of the repetitions when there are several (--benchmark_repetitions), which a busy
// machine disturbs less than any single run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Iteration runs fill times and the median aggregate fills medians. Other aggregates, such as
    // the mean, are ignored.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times[name] = run.GetAdjustedRealTime();
        }
    }
    double time(const std::string& name) const {
        const auto median = medians.find(name);
        // Prefers the median and falls back to the iteration time. at() throws for a name found in
        // neither map, so callers check has() first.
        return median != medians.end() ? median->second : times.at(name);
    }
    bool has(const std::string& name) const { return times.count(name) || medians.count(name); }

    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The temporary directory lives until main returns, so the store stays in place for every
    // benchmark and is removed afterwards.
    QTemporaryDir directory;
    folder() = directory.path() + u"/Pellans"_s;
    // The store is written before benchmark::Initialize, so the file exists whichever benchmarks a
    // filter selects.
    writeLargeStore(folder());
    std::printf("store.json: %lld bytes\n", static_cast<long long>(QFile(file()).size()));

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& r = reporter;
    // All four benchmarks must have run. For example, loads of 30 ms ours and 20 ms bare print
    // load 1.50.
    if (r.has("BM_LoadOurs") && r.has("BM_LoadBare") && r.has("BM_SaveOurs") &&
        r.has("BM_SaveBare"))
        std::printf("ours / bare: load %.2f, save %.2f\n",
                    r.time("BM_LoadOurs") / r.time("BM_LoadBare"),
                    r.time("BM_SaveOurs") / r.time("BM_SaveBare"));
    return 0;
}
