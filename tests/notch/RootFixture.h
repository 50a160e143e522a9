#pragma once

// A root view on a plain 1440 × 900 screen with the four Pellans' cells, a hand-moved clock,
// and every action it reports recorded.

#include "app/notch/FrameDriver.h"
#include "app/notch/NotchRootView.h"
#include "app/notchgeometry/NotchGeometry.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace pellans::test {

struct RootClock {
    std::shared_ptr<double> seconds = std::make_shared<double>(100);
    MonotonicClock function() const {
        return [s = seconds] { return *s; };
    }
};

// The four Pellans' cells, each with a few items.
QList<NotchCell> fourCells();

struct RootCalls {
    // Every action in order, as short words: "close", "settings:accounts", "step:1", ...
    QStringList log;
    QList<std::pair<QString, qreal>> heights;
};

class RootFixture {
public:
    explicit RootFixture(NotchEdge edge = NotchEdge::right, TextSize size = TextSize::standard);

    RootClock clock;
    FrameDriver driver;
    NotchRootView root;
    RootCalls calls;
    NotchGeometry geometry;
    QStringList cellIDs;
    CardHeights heights;
    NotchLayoutState state;

    NotchStage stage() const;
    // Rebuilds the stage from the geometry, cells and heights and hands the state over.
    void apply();
    // Unfolded (phase open) with this focus.
    void open(const NotchFocus& focus = {});
    void fold();
    // Measures every cell's card at `height`.
    void measureAll(qreal height = 160);

    void advance(double seconds);
    // Runs the clock well past every animation, with a frame on the way and one at the end.
    void settle();
    double now() const { return *clock.seconds; }

    // The panel drawn over `background`.
    QImage render(const QColor& background = Qt::transparent, qreal pixelRatio = 1);
};

} // namespace pellans::test
