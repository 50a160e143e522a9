/*
 * Sets up a NotchRootView that a FrameDriver drives on a clock moved by hand, with four pellan
 * cells and each of the view's callbacks recording into `calls`. Tests change `state` through
 * open, fold and measureAll. Each of these ends in apply, which rebuilds the stage and hands the
 * whole layout state to the view. advance moves the shared seconds and ticks the driver so
 * animations progress. render draws the view at its current size.
 */
#include "tests/notch/RootFixture.h"

#include "core/presentation/PellanView.h"
#include "tests/notchgeometry/GeometryTestSupport.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace pellans::test {

QList<NotchCell> fourCells() {
    QList<NotchCell> cells;
    // Counts start at 2 and rise by one per cell, so the four cells hold 2, 3, 4 and 5 items and
    // each cell differs from the others.
    qint64 count = 2;
    for (const Pellan* pellan : {&Pellan::notifications(), &Pellan::pullRequests(),
                                 &Pellan::issues(), &Pellan::linearInbox()}) {
        PellanView view;
        view.pellan = *pellan;
        view.itemCount = count++;
        cells.append(NotchCell::pellan(PellanCard{view, {}}));
    }
    return cells;
}

// Members initialise in declaration order, so clock exists before driver takes clock.function().
// That function shares the seconds pointer, so later changes to clock.seconds reach the driver.
RootFixture::RootFixture(NotchEdge edge, TextSize size)
    : driver(clock.function())
    , root(driver)
    , geometry(geometryOn(plainScreen(), edge, size)) {
    NotchView view;
    view.cells = fourCells();
    for (const NotchCell& cell : view.cells)
        cellIDs.append(cell.id());
    // Heights go both into the ordered log and into a separate list of (cell, height) pairs that
    // tests can compare by value.
    root.onContentHeight = [this](const QString& cell, qreal height) {
        calls.log.append(u"height:"_s + cell);
        calls.heights.append({cell, height});
    };
    root.focusCell = [this](const QString& cell) { calls.log.append(u"focus:"_s + cell); };
    root.step = [this](int steps) { calls.log.append(u"step:"_s + QString::number(steps)); };
    root.closeNotch = [this] { calls.log.append(u"close"_s); };
    root.openNotch = [this] { calls.log.append(u"open"_s); };
    root.openSettings = [this](bool accounts) {
        calls.log.append(accounts ? u"settings:accounts"_s : u"settings"_s);
    };
    root.dismissMenus = [this] { calls.log.append(u"dismiss"_s); };
    root.setNotchView(view);
    root.setBadge(Badge::reviewsRequested(3));
    root.setBadgePulses(0);
    state.edge = edge;
    apply();
    // stage() depends only on geometry, cellIDs and heights, and the constructor sets no heights,
    // so the view starts sized to the unmeasured stage's frame.
    root.resize(stage().frame.size().toSize());
}

NotchStage RootFixture::stage() const {
    return NotchStage::make(geometry, cellIDs, heights);
}

void RootFixture::apply() {
    // cardHeights and the stage are taken from the same heights in one step, so the view never
    // receives a stage built from other heights than the ones it is given.
    state.cardHeights = heights;
    state.stage = stage();
    root.setLayoutState(state);
}

void RootFixture::open(const NotchFocus& focus) {
    state.presence.phase = NotchPresence::Phase::open;
    state.focus = focus;
    apply();
}

void RootFixture::fold() {
    state.presence.phase = NotchPresence::Phase::collapsed;
    // Folding clears the focus as well as the phase, so a later open() without an argument starts
    // unfocused.
    state.focus = {};
    apply();
}

void RootFixture::measureAll(qreal height) {
    for (const QString& id : std::as_const(cellIDs))
        heights.set(height, id);
    apply();
}

void RootFixture::advance(double seconds) {
    *clock.seconds += seconds;
    // The clock starts at 100 seconds. The driver reads the new time only on this tick.
    driver.tick();
}

void RootFixture::settle() {
    // The first tick lands 0.1 s in, during animations. The second lands 3.1 s in, past them.
    advance(0.1);
    advance(3);
}

QImage RootFixture::render(const QColor& background, qreal pixelRatio) {
    // The image is sized in device pixels, so a 300 × 200 view at ratio 2 gives 600 × 400. Setting
    // the ratio keeps the view painting in logical coordinates.
    QImage image((QSizeF(root.size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(background);
    root.render(&image);
    return image;
}

} // namespace pellans::test
