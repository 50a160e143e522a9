// Builds the rows of 1,000 notification threads and 1,000 pull requests, and encodes the
// same items with their JSON codec; the last line prints the ratio rows / encoding.
//
//   make bench && build-bench/bench/rows_bench

#include "core/model/Item.h"
#include "core/model/Pellan.h"
#include "core/presentation/RowView.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace {

constexpr int itemCount = 1000;

// A fixed instant instead of the clock, so every run computes the same relative times for the same
// items.
QDateTime now() {
    return QDateTime::fromSecsSinceEpoch(1714564800, QTimeZone::utc());
}

QDateTime minutesBefore(int minutes) {
    // The 64-bit literal keeps the product in qint64. For example, minutesBefore(60) is one hour
    // before now().
    return now().addSecs(-60LL * minutes);
}

Url pageOf(const QString& kind, int n) {
    return Url(u"https://github.com/octo/api/"_s + kind + u'/' + QString::number(n));
}

// A mix of subjects, so the release version and CI-run word searches run as often as a
// busy inbox would make them run.
Item notificationOf(int n) {
    Item item;
    item.url = pageOf(u"pull"_s, n);
    item.repository = u"octo/api"_s;
    item.number = n;
    item.threadId = QString::number(9000000 + n);
    item.updatedAt = minutesBefore(n * 17);
    // Every second item is unread and every third one has review_requested as its reason, so both
    // values of each field occur.
    item.unread = n % 2 == 0;
    item.reason = n % 3 == 0 ? u"review_requested"_s : u"subscribed"_s;
    item.repositoryOwner = Author{u"octo"_s, Url(u"https://avatars.githubusercontent.com/u/9"_s)};
    // n % 5 cycles through five subject kinds. For example, n = 7 falls in case 2, a release, and
    // n = 8 falls in case 3, a workflow run.
    switch (n % 5) {
    case 0:
        item.kind = ItemKind::pullRequest;
        item.subjectType = u"PullRequest"_s;
        item.title = u"Make the parser faster, part "_s + QString::number(n);
        item.ciStatus = CiStatus::pending;
        item.checks = Checks{3, 5};
        item.reviewRequestedFromViewer = true;
        break;
    case 1:
        item.kind = ItemKind::issue;
        item.subjectType = u"Issue"_s;
        item.title = u"Crash when the list is empty #"_s + QString::number(n);
        item.state = ItemState::closed;
        item.closeReason = CloseReason::notPlanned;
        break;
    case 2:
        item.kind = ItemKind::other;
        item.subjectType = u"Release"_s;
        // Release and workflow-run subjects here carry no item number, so the number set above is
        // cleared.
        item.number.reset();
        item.title = u"Release v2."_s + QString::number(n) + u".0-rc.1"_s;
        break;
    case 3:
        item.kind = ItemKind::other;
        item.subjectType = u"WorkflowRun"_s;
        item.number.reset();
        item.title = u"CI workflow run succeeded for main"_s;
        break;
    default:
        item.kind = ItemKind::discussion;
        item.subjectType = u"Discussion"_s;
        item.title = u"How should the cache behave?"_s;
        item.answered = true;
        break;
    }
    return item;
}

// Numbers and URLs start at 5000, so they never meet the notifications' 0 to 999. Every seventh
// item is a draft, every fourth fails CI and every third requests the viewer's review, and all of
// them carry the same four labels.
Item pullRequestOf(int n) {
    Item item;
    item.kind = ItemKind::pullRequest;
    item.url = pageOf(u"pull"_s, 5000 + n);
    item.repository = u"octo/api"_s;
    item.number = 5000 + n;
    item.title = u"Make the thing number "_s + QString::number(n) + u" faster and safer"_s;
    item.state = n % 7 == 0 ? ItemState::draft : ItemState::open;
    item.updatedAt = minutesBefore(n * 13);
    item.headCommitId = u"0123456789abcdef0123456789abcdef"_s + QString::number(n);
    item.ciStatus = n % 4 == 0 ? CiStatus::failing : CiStatus::passing;
    item.reviewDecision = ReviewDecision::reviewRequired;
    item.reviewRequestedFromViewer = n % 3 == 0;
    item.author = Author{u"someone"_s + QString::number(n % 50),
                         Url(u"https://avatars.githubusercontent.com/u/"_s + QString::number(n))};
    item.checks = Checks{9, 10};
    item.labels = QList<Label>{{u"bug"_s, u"d73a4a"_s},
                               {u"needs review"_s, u"0e8a16"_s},
                               {u"area: store"_s, u"5319e7"_s},
                               {u"later"_s, u"ffffff"_s}};
    return item;
}

// Built once on the first call and then shared. Nothing calls it before the benchmarks, so the
// first timed iteration that uses it also pays for building the 1,000 items.
const QList<Item>& notifications() {
    static const QList<Item> items = [] {
        QList<Item> list;
        for (int n = 0; n < itemCount; ++n)
            list.append(notificationOf(n));
        return list;
    }();
    return items;
}

const QList<Item>& pullRequests() {
    static const QList<Item> items = [] {
        QList<Item> list;
        for (int n = 0; n < itemCount; ++n)
            list.append(pullRequestOf(n));
        return list;
    }();
    return items;
}

// One RowView per item, for both Pellans, all at the same fixed instant. reserve sizes each list
// up front, so growing the lists adds little to the measured time.
void BM_Rows(benchmark::State& state) {
    const QDateTime at = now();
    for (auto _ : state) {
        QList<RowView> threadRows;
        threadRows.reserve(itemCount);
        for (const Item& item : notifications())
            threadRows.append(RowView(Pellan::notifications(), item, at));
        QList<RowView> itemRows;
        itemRows.reserve(itemCount);
        for (const Item& item : pullRequests())
            itemRows.append(RowView(Pellan::pullRequests(), item, at));
        benchmark::DoNotOptimize(threadRows);
        benchmark::DoNotOptimize(itemRows);
    }
}

// The reference workload for the ratio: the same 2,000 items encoded with toJson into two arrays.
void BM_Encode(benchmark::State& state) {
    for (auto _ : state) {
        QJsonArray threads;
        for (const Item& item : notifications())
            threads.append(toJson(item));
        QJsonArray items;
        for (const Item& item : pullRequests())
            items.append(toJson(item));
        benchmark::DoNotOptimize(threads);
        benchmark::DoNotOptimize(items);
    }
}

// The notifications Pellan's day bands, in a zone with daylight-saving time.
void BM_DayBands(benchmark::State& state) {
    const QDateTime at = now();
    const QTimeZone berlin("Europe/Berlin");
    // The rows are built once, before the timed loop, so only DateGroup::group is measured.
    QList<RowView> rows;
    for (const Item& item : notifications())
        rows.append(RowView(Pellan::notifications(), item, at));
    for (auto _ : state) {
        // The rows were built at the same instant that is passed here, so each iteration groups
        // identical input.
        QList<DateGroup> groups = DateGroup::group(rows, at, berlin);
        benchmark::DoNotOptimize(groups);
    }
}

BENCHMARK(BM_Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayBands)->Unit(benchmark::kMillisecond);

// Keeps the real time per iteration of each benchmark, to print the ratio at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Only iteration runs without errors are kept. Aggregates are ignored, and with repetitions
    // the last repetition's time wins.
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
    // Nothing in this program creates widgets, so a QCoreApplication is enough.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& t = reporter.times;
    // Each ratio prints only when every benchmark it needs has run. For example, rows 3.0 ms and
    // encoding 2.0 ms print 1.50; with day bands at 1.0 ms, the second line prints (3.0 + 1.0) /
    // 2.0 = 2.00.
    if (t.count("BM_Rows") && t.count("BM_Encode"))
        std::printf("rows / encoding: %.2f\n", t["BM_Rows"] / t["BM_Encode"]);
    if (t.count("BM_Rows") && t.count("BM_Encode") && t.count("BM_DayBands"))
        std::printf("rows and day bands / encoding: %.2f\n",
                    (t["BM_Rows"] + t["BM_DayBands"]) / t["BM_Encode"]);
    return 0;
}
