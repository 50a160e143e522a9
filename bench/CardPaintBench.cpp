// Paints one frame of an open notifications card, as tall as the Notch shows it, with 20 rows
// and with 1,000 rows. The card paints only what its viewport exposes, so the long list should
// cost under twice the short one. The last line prints the ratio.
//
//   make bench && build-bench/bench/card_paint_bench

#include "app/notch/FrameDriver.h"
#include "app/notchviews/AvatarCache.h"
#include "app/notchviews/CardModel.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/NotchCardView.h"
#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewEnvironment.h"
#include "app/platform/AccessibilityOptions.h"
#include "core/presentation/PellanHeading.h"
#include "core/presentation/ThreadRowView.h"
#include "tests/testsupport/Fakes.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace {

// The card's size in pixels; both row counts paint the same viewport, so only the list length
// differs.
constexpr int width = 437;
constexpr int height = 600;

// Ignores every action; toggleFinished completes at once without suspending.
class NoActions : public ViewActions {
public:
    void openItem(const Url&, const std::optional<QString>&) override {}
    void run(AppCommand) override {}
    QCoro::Task<void> toggleFinished(PellanView) override { co_return; }
};

// Reports no open thread-actions menu, so no menu is painted over the rows.
class NoMenus : public MenuActions {
public:
    std::optional<QString> threadActionsOpen() const override { return std::nullopt; }
    void setThreadActionsOpen(std::optional<QString>) override {}
    void dismissMenus() override {}
    void perform(NotchCommand) override {}
};

// No warning, no dropped note, no refresh in flight and a fixed now(), so each frame paints the
// same steady content; lastRefreshAt returns that same instant for every source.
class StillModel : public CardModel {
public:
    std::optional<RefreshWarning> refreshWarning() const override { return std::nullopt; }
    std::optional<QString> droppedNote() const override { return std::nullopt; }
    std::optional<QDateTime> lastRefreshAt(SourceName) const override { return now(); }
    QDateTime now() const override {
        return QDateTime::fromSecsSinceEpoch(1714564800, QTimeZone::utc());
    }
    qint64 refreshesInFlight() const override { return 0; }
    QCoro::Task<void> loadMore(QString) override { co_return; }
    void toggleMoreActions(const QString&) override {}
    void closeNotch() override {}
    void openSettings(std::optional<SettingsPage>) override {}
    void refresh() override {}
    void connectAccount(SourceName) override {}
    void openRefreshWarning() override {}
};

// For row n, the id and thread id come from n, even rows are unread with read set to the opposite,
// actions are offered from the unread flag and the short reference (n = 7 gives "api#7"), and the
// spoken label repeats the title.
RowView threadOf(int n) {
    ThreadRowView row;
    row.id = QString::number(n);
    row.url = Url(u"https://github.com/octo/api/pull/"_s + row.id);
    row.threadId = u"t"_s + row.id;
    row.title = u"Make the retry budget configurable per source, part "_s + row.id;
    row.reference = {u"api#"_s + row.id, u"octo/api#"_s + row.id};
    row.time = {QDateTime::fromSecsSinceEpoch(1714564800, QTimeZone::utc()), u"2h"_s,
                u"Notified"_s};
    row.icon = {NotificationIcon::Name::gitPullRequest, StatusTone::good, u"Open pull request"_s};
    row.owner = {u"octo"_s, std::nullopt};
    row.reason = u"Review requested"_s;
    row.unread = n % 2 == 0;
    row.read = !row.unread;
    row.actions = threadActionOffers(row.unread, row.reference.text);
    row.spokenLabel = row.title;
    return RowView(row);
}

// view.items holds count default items only to match itemCount; the rows carry what is painted.
// All rows sit in one today group, so 1,000 rows make one long group. The heading uses UTC.
NotchCell cellWith(int count) {
    PellanView view;
    view.pellan = Pellan::notifications();
    QList<RowView> rows;
    for (int n = 0; n < count; ++n)
        rows.append(threadOf(n));
    view.items = QList<Item>(count);
    view.itemCount = count;
    view.rows = rows;
    view.dateGroups = QList<DateGroup>{DateGroup{DateGroup::Heading::today, rows}};
    return NotchCell::pellan(PellanCard{view, PellanHeading::make(view, {}, QTimeZone::utc())});
}

// Members are built in declaration order: accessibility, frames and avatars must stay above
// environment, which takes them by reference or pointer when it is constructed.
struct World {
    AccessibilityOptions accessibility;
    FrameDriver frames;
    AvatarCache avatars{std::make_shared<test::FakeTransport>()};
    ViewEnvironment environment{ViewEnvironment::Host::notch, accessibility, frames, &avatars};
    NoActions actions;
    NoMenus menus;
    StillModel model;
};

// Ten passes of the event loop let layout and show work queued by show() finish before timing
// starts.
void settle() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// One frame of the card's visible area, painted as its window would be.
void BM_PaintFrame(benchmark::State& state) {
    // The world, the card and the image are set up once, outside the loop, so only the render is
    // timed.
    World world;
    world.environment.setTextSize(TextSize::standard);
    NotchCardView card({world.environment, world.actions, world.menus, world.model},
                       cellWith(int(state.range(0))));
    card.resize(width, height);
    card.show();
    settle();
    QImage frame(card.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing to transparent gives every iteration the same empty start.
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        // An empty region renders the card's whole rect; DrawChildren without DrawWindowBackground
        // paints the child widgets but not the background.
        card.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        // Ending the painter finishes the frame before its bits go to DoNotOptimize and before the
        // next fill.
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}

// Two runs of one benchmark, named BM_PaintFrame/20 and BM_PaintFrame/1000.
BENCHMARK(BM_PaintFrame)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

// Keys are benchmark_name(), which includes the argument; run_name.function_name would be
// BM_PaintFrame for both runs, and the second would overwrite the first.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets widgets show and paint without a display; a platform the user
    // sets is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& t = reporter.times;
    const std::string shortList = "BM_PaintFrame/20";
    const std::string longList = "BM_PaintFrame/1000";
    // Printed only when both lengths ran; for example, 3.0 ms and 4.5 ms print 1.500.
    if (t.count(shortList) && t.count(longList))
        std::printf("1,000 rows / 20 rows: %.3f\n", t[longList] / t[shortList]);
    return 0;
}
