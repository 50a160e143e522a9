// Lays out 1,000 item rows on a row canvas, then lays them out again after one row changed:
// the canvas keeps the 999 unchanged rows with their measured heights, so the second pass
// should take under a tenth of the first. The last line prints the ratio.
//
//   make bench && build-bench/bench/row_measure_bench

#include "app/notch/FrameDriver.h"
#include "app/notchviews/AvatarCache.h"
#include "app/notchviews/ItemRowPainter.h"
#include "app/notchviews/RowCanvas.h"
#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewEnvironment.h"
#include "app/platform/AccessibilityOptions.h"
#include "tests/testsupport/Fakes.h"

#include <QApplication>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace {

// Number of rows the canvas lays out in each pass; rows() builds exactly this many.
constexpr int rowCount = 1000;
// The same width goes to resize and to contentHeight, so the heights are measured at the width the
// canvas has.
constexpr int width = 380;

// Gives RowCanvas the ViewActions it needs, with each override doing nothing, so laying out rows
// triggers no action.
class NoActions : public ViewActions {
public:
    void openItem(const Url&, const std::optional<QString>&) override {}
    void run(AppCommand) override {}
    QCoro::Task<void> toggleFinished(PellanView) override { co_return; }
};

// The optional parts depend on n, so the rows are not all alike: checks when n is divisible by 3,
// a label when divisible by 4, and a reason with signalsBelow when divisible by 5. For example,
// row 60 gets all three and row 7 gets none.
ItemRowView rowOf(int n) {
    ItemRowView row;
    row.id = QString::number(n);
    row.url = Url(u"https://github.com/octo/api/pull/"_s + row.id);
    row.title = u"Make the retry budget configurable per source, part "_s + row.id;
    row.reference = {u"api#"_s + row.id, u"octo/api#"_s + row.id};
    row.time = {QDateTime::fromSecsSinceEpoch(1714564800, QTimeZone::utc()), u"2h"_s, u"Updated"_s};
    row.avatar = {u"mona"_s, std::nullopt};
    row.status = RowStatus{u"Changes requested"_s, StatusTone::bad, std::nullopt};
    if (n % 3 == 0)
        row.checks = RowChecks{u"3/5"_s, CiStatus::failing, u"3 of 5 checks passed"_s};
    if (n % 4 == 0)
        row.labels = QList<RowLabel>{{u"bug"_s, u"#d73a4a"_s, u"#ffffff"_s}};
    if (n % 5 == 0) {
        row.reason = ItemRowView::Reason{u"Ada Lovelace commented"_s, u"Ada Lovelace"_s};
        row.signalsBelow = true;
    }
    row.dismiss = RowDismiss{u"Hide until it changes"_s, u"Dismiss"_s};
    row.spokenLabel = row.title;
    return row;
}

// Built on the first call and kept in a function-local static; main calls it before the
// benchmarks, so building the views is never timed.
const QList<ItemRowView>& rows() {
    static const QList<ItemRowView> all = [] {
        QList<ItemRowView> out;
        for (int n = 0; n < rowCount; ++n)
            out.append(rowOf(n));
        return out;
    }();
    return all;
}

std::vector<RowEntry> entries(const QList<ItemRowView>& views) {
    std::vector<RowEntry> out;
    out.reserve(size_t(views.size()));
    for (const ItemRowView& view : views)
        out.push_back({std::make_unique<ItemRowPainter>(view), !out.empty()});
    return out;
}

// environment is built from accessibility, frames and avatars, which are declared above it so they
// are constructed first.
struct World {
    AccessibilityOptions accessibility;
    FrameDriver frames;
    AvatarCache avatars{std::make_shared<test::FakeTransport>()};
    ViewEnvironment environment{ViewEnvironment::Host::notch, accessibility, frames, &avatars};
    NoActions actions;
};

// Every row measured anew.
void BM_MeasureAll(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        // A new canvas in every iteration, so nothing given to an earlier canvas carries over and
        // each pass starts from no rows.
        RowCanvas canvas(world.environment, world.actions);
        canvas.resize(width, 10);
        canvas.setRows(entries(rows()));
        benchmark::DoNotOptimize(canvas.contentHeight(width));
    }
}

// The same rows handed over again with one of them changed.
void BM_MeasureOneChanged(benchmark::State& state) {
    World world;
    // This canvas lives across iterations, and this first setRows fills it untimed. Every timed
    // setRows below therefore replaces rows the canvas already holds.
    RowCanvas canvas(world.environment, world.actions);
    canvas.resize(width, 10);
    canvas.setRows(entries(rows()));
    QList<ItemRowView> next = rows();
    int round = 0;
    for (auto _ : state) {
        // Changing the title and building the 1,000 painters is left out of the timing, so only
        // setRows and contentHeight are measured.
        state.PauseTiming();
        // The round number makes the title differ from the previous iteration's, for example
        // "round 1" then "round 2"; with a fixed title, only the first iteration would see a
        // change.
        next[500].title = u"A changed title, round "_s + QString::number(++round);
        std::vector<RowEntry> given = entries(next);
        state.ResumeTiming();
        canvas.setRows(std::move(given));
        benchmark::DoNotOptimize(canvas.contentHeight(width));
    }
}

BENCHMARK(BM_MeasureAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureOneChanged)->Unit(benchmark::kMillisecond);

// Prints as the console reporter does, and also keeps each benchmark's adjusted real time per
// iteration under its function name. Aggregates and failed runs are skipped, and a later
// repetition overwrites an earlier one.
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
    // Uses the offscreen platform unless one is already set, so the widgets can be created without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    rows();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& t = reporter.times;
    // The ratio prints only when both benchmarks ran, which a --benchmark_filter can prevent. For
    // example, 2.0 ms over 40.0 ms prints 0.050.
    if (t.count("BM_MeasureAll") && t.count("BM_MeasureOneChanged"))
        std::printf("one changed / all measured: %.3f\n",
                    t["BM_MeasureOneChanged"] / t["BM_MeasureAll"]);
    return 0;
}
