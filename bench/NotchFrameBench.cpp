// Draws one frame of the unfolding Notch (progress 0.5, the grip halfway out so that its goo
// goes through the filters, four cells, an open card, the standard text size) into an image of
// the panel's size, and in the same run fills that image once with the Notch's dark colour;
// the last line prints the ratio frame / fill. It also rasterises that frame's outline to the
// window's shape, as the panel does on every frame without a compositing manager.
//
//   make bench && build-bench/bench/notch_frame_bench

#include "app/notch/FrameDriver.h"
#include "app/notch/NotchRootView.h"
#include "app/notch/SurfaceFill.h"
#include "app/notchgeometry/NotchGeometry.h"
#include "app/notchgeometry/NotchStage.h"
#include "core/presentation/PellanView.h"

#include <QApplication>
#include <QImage>
#include <QRegion>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace {

// The panel on the right edge of a 1440 × 900 screen, unfolding, with the first cell's card.
class Panel {
public:
    Panel()
        : driver_([] { return 0.0; })
        , root_(driver_) {
        NotchView view;
        qint64 count = 2;
        for (const Pellan* pellan : {&Pellan::notifications(), &Pellan::pullRequests(),
                                     &Pellan::issues(), &Pellan::linearInbox()}) {
            PellanView pellanView;
            pellanView.pellan = *pellan;
            pellanView.itemCount = count++;
            view.cells.append(NotchCell::pellan(PellanCard{pellanView, {}}));
        }
        QStringList ids;
        CardHeights heights;
        for (const NotchCell& cell : view.cells) {
            ids.append(cell.id());
            heights.set(180, cell.id());
        }

        const ScreenDescription screen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875),
                                       std::nullopt, std::nullopt, 0};
        NotchGeometry geometry = NotchGeometry::fromScreen(screen);
        geometry.edge = NotchEdge::right;
        geometry.textSize = TextSize::standard;

        NotchLayoutState state;
        state.stage = NotchStage::make(geometry, ids, heights);
        state.edge = geometry.edge;
        state.presence.phase = NotchPresence::Phase::open;
        state.focus = {ids.first(), true, true, false, {}};
        state.cardHeights = heights;

        root_.setNotchView(view);
        root_.setBadge(Badge::reviewsRequested(3));
        root_.setBadgePulses(0);
        root_.setLayoutState(state);
        root_.resize(state.stage->frame.size().toSize());
        root_.show();
        QCoreApplication::processEvents();
        root_.showUnfolding({0.5, 1, 0.5, 0});
        image_ = QImage(root_.size(), QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
    }

    void drawFrame() { root_.render(&image_); }
    void fillDark() { image_.fill(notchDark()); }
    // The window's shape without a compositing manager, at that pixel ratio.
    QRegion drawnRegion(qreal ratio) const { return root_.drawnRegion(ratio); }
    const QImage& image() const { return image_; }

private:
    FrameDriver driver_;
    NotchRootView root_;
    QImage image_;
};

// Made after the application and gone before it: widgets must not outlive it.
std::unique_ptr<Panel> shared;

Panel& panel() {
    return *shared;
}

void BM_Frame(benchmark::State& state) {
    Panel& p = panel();
    for (auto _ : state) {
        p.drawFrame();
        benchmark::DoNotOptimize(p.image().constBits());
    }
}

void BM_DarkFill(benchmark::State& state) {
    Panel& p = panel();
    for (auto _ : state) {
        p.fillDark();
        benchmark::DoNotOptimize(p.image().constBits());
    }
}

// The outline of the same frame rasterised to the window's shape, at pixel ratios 1 and 2.
void BM_DrawnRegion(benchmark::State& state) {
    Panel& p = panel();
    const qreal ratio = qreal(state.range(0));
    for (auto _ : state) {
        const QRegion region = p.drawnRegion(ratio);
        benchmark::DoNotOptimize(region.rectCount());
    }
}

BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DarkFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawnRegion)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    shared = std::make_unique<Panel>();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    shared.reset();

    auto& t = reporter.times;
    if (t.count("BM_Frame") && t.count("BM_DarkFill"))
        std::printf("frame / dark fill: %.2f\n", t["BM_Frame"] / t["BM_DarkFill"]);
    return 0;
}
