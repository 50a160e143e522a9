// Builds the application state and the Notch view of four Pellans with 1,000 items each, and,
// in the same run, the rows of the same items alone; the last line prints the ratio
// state and Notch view / rows.
//
//   make bench && build-bench/bench/app_state_bench

#include "core/model/Item.h"
#include "core/model/Pellan.h"
#include "core/presentation/AppState.h"
#include "core/presentation/NotchView.h"
#include "core/presentation/RowView.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace {

// Each Pellan from Pellan::all() gets this many items; the reserve in BM_Rows counts on four
// Pellans, 4 × 1,000 = 4,000 rows.
constexpr int itemsPerPellan = 1000;

// One fixed instant, so item ages, refresh times and date groups come out the same on every run
// and in both benchmarks.
QDateTime now() {
    return QDateTime::fromSecsSinceEpoch(1714564800, QTimeZone::utc());
}

// Built on the first call and shared after that, so AppState and NotchView::make get the same zone
// object.
const QTimeZone& zone() {
    static const QTimeZone berlin("Europe/Berlin");
    return berlin;
}

// Derives an item from its Pellan and index alone, so repeated calls give equal items. updatedAt
// steps back 17 minutes per index (n = 3 gives 3,060 seconds before now()), even indexes are
// unread, and authors cycle over 50 names (n = 57 gives someone7). The Linear inbox and
// notifications branches return early with their own fields; every other Pellan gets CI, checks
// and labels, with failing CI on every fourth index.
Item itemOf(const Pellan& pellan, int n) {
    Item item;
    item.url = Url(u"https://github.com/octo/"_s + pellan.id + u"/pull/"_s + QString::number(n));
    item.repository = u"octo/api"_s;
    item.number = n;
    item.title = u"Make the thing number "_s + QString::number(n) + u" faster and safer"_s;
    item.updatedAt = now().addSecs(-60LL * 17 * n);
    item.unread = n % 2 == 0;
    item.author = Author{u"someone"_s + QString::number(n % 50),
                         Url(u"https://avatars.githubusercontent.com/u/"_s + QString::number(n))};
    // The Linear URL replaces the GitHub one; every third index is an assignment and the others
    // are new comments.
    if (pellan.id == Pellan::linearInbox().id) {
        item.kind = ItemKind::linearIssue;
        item.url = Url(u"https://linear.app/acme/issue/ENG-"_s + QString::number(n));
        item.identifier = u"ENG-"_s + QString::number(n);
        item.threadId = u"notification-"_s + QString::number(n);
        item.reason = n % 3 == 0 ? u"issueAssignedToYou"_s : u"issueNewComment"_s;
        item.notifier = Notifier{u"Ada"_s, Url(u"https://public.linear.app/a.png"_s)};
        item.workflowState = WorkflowState{u"In Progress"_s, u"#f2c94c"_s, u"started"_s};
        return item;
    }
    // Every fourth notification is a release of kind other; the rest are pull requests.
    if (pellan.id == Pellan::notifications().id) {
        item.threadId = QString::number(9000000 + n);
        item.reason = u"review_requested"_s;
        item.repositoryOwner = item.author;
        item.subjectType = n % 4 == 0 ? u"Release"_s : u"PullRequest"_s;
        item.kind = n % 4 == 0 ? ItemKind::other : ItemKind::pullRequest;
        return item;
    }
    item.kind = pellan.kind == PellanKind::issues ? ItemKind::issue : ItemKind::pullRequest;
    item.ciStatus = n % 4 == 0 ? CiStatus::failing : CiStatus::passing;
    item.checks = Checks{9, 10};
    item.reviewRequestedFromViewer = n % 3 == 0;
    item.labels = QList<Label>{{u"bug"_s, u"d73a4a"_s}, {u"area: store"_s, u"5319e7"_s}};
    return item;
}

// Built once, on the first call, by the lambda that initialises the static; main calls this before
// any benchmark runs, so building the items is never timed.
const PellanStates& states() {
    static const PellanStates all = [] {
        PellanStates states;
        for (const Pellan& pellan : Pellan::all()) {
            PellanState state;
            for (int n = 0; n < itemsPerPellan; ++n)
                state.items.append(itemOf(pellan, n));
            state.refreshedAt = now();
            states.insert(pellan.id, state);
        }
        return states;
    }();
    return all;
}

// The baseline: only per-item RowView construction, over the same items the state benchmark reads.
void BM_Rows(benchmark::State& state) {
    const QDateTime at = now();
    for (auto _ : state) {
        QList<RowView> rows;
        // Reserving up front keeps list growth out of the measured time.
        rows.reserve(4 * itemsPerPellan);
        for (const Pellan& pellan : Pellan::all()) {
            for (const Item& item : states()[pellan.id].items)
                rows.append(RowView(pellan, item, at));
        }
        benchmark::DoNotOptimize(rows);
    }
}

// The whole state is rebuilt inside the loop, with a fresh NotchMemory each time, so no iteration
// reuses work from the one before.
void BM_StateAndNotchView(benchmark::State& state) {
    SignInState signedIn;
    signedIn.status = SignInState::Status::signedIn(u"mona"_s);
    const QDateTime at = now();
    for (auto _ : state) {
        AppState app(Pellan::all(), states(), {}, {}, {}, QList<QString>{}, true, signedIn,
                     LinearSignInState{}, LinearConnection::apiKey, at, zone());
        NotchMemory memory;
        NotchView notch = NotchView::make(app, memory, zone());
        // DoNotOptimize keeps the compiler from dropping the built values as unused.
        benchmark::DoNotOptimize(app);
        benchmark::DoNotOptimize(notch);
    }
}

BENCHMARK(BM_Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateAndNotchView)->Unit(benchmark::kMillisecond);

// Keeps the real time per iteration of each benchmark, to print the ratio at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only per-iteration runs without errors, so repetition aggregates are skipped. Keys are
    // function names, so a later run of the same benchmark overwrites an earlier one. Both
    // benchmarks report in milliseconds, so the ratio divides like units.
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
    // Warms the static item set so that neither benchmark pays for it.
    states();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& t = reporter.times;
    // When a filter runs only one benchmark, only one time is recorded and no ratio is printed;
    // the count() checks also keep operator[] from inserting zero entries.
    if (t.count("BM_Rows") && t.count("BM_StateAndNotchView"))
        std::printf("state and Notch view / rows: %.2f\n",
                    t["BM_StateAndNotchView"] / t["BM_Rows"]);
    return 0;
}
