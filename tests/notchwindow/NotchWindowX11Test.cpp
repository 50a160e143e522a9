// The Notch panel against a real X server: an Xvfb of its own (tests/testsupport/with-xvfb), with
// no window manager and no compositing manager. The user's other windows, mouse and keyboard are
// another X11 client (XClient) driving XTest, so the X server itself decides where each click goes.

#include "app/notch/NotchWindow.h"
#include "app/notchgeometry/ScreenSpace.h"
#include "tests/testsupport/Printers.h"
#include "tests/testsupport/x11/X11Test.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace notchwindowx11test {

constexpr xcb_keysym_t altKeysym = 0xffe9;     // XK_Alt_L
constexpr xcb_keysym_t controlKeysym = 0xffe3; // XK_Control_L

// Where the panel sits on Xvfb's 1280 × 800 screen, in Qt's global coordinates (y downward),
// and the same frame in the geometry's y-up space, as the panel takes it.
const QRect panelRect(400, 0, 300, 120);
QRectF yUp(const QRectF& rect) {
    return flippedVertically(rect);
}

// Hot regions in window coordinates: a tab on the top edge and a badge beside it.
const QRectF tab(100, 0, 100, 30);
const QRectF badge(210, 0, 40, 30);
// The panel's own point inside the screen.
QPoint onScreen(const QPointF& windowPoint) {
    return panelRect.topLeft() + windowPoint.toPoint();
}
// A spot of the screen far from every window of the tests.
const QPoint parking(1200, 700);

// A simple stand-in for the Notch's content: a dark rounded shape over each hot region, drawn
// shifted like the real content. It counts the presses that reach it.
class StandIn : public QWidget {
public:
    explicit StandIn(NotchWindow& panel)
        : panel_(panel) {}

    int presses = 0;
    int paints = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(panel_.stageOffset());
        for (const QRectF& rect : panel_.hotRegion()) {
            QPainterPath path;
            path.addRoundedRect(rect, 10, 10);
            painter.fillPath(path, QColor(0x1c, 0x1c, 0x1e));
            painter.setPen(QPen(Qt::white, 2));
            painter.drawEllipse(rect.center(), 6, 6);
        }
    }

private:
    NotchWindow& panel_;
};

// Everything the panel reported, in order.
struct Reports {
    QList<bool> hovers;
    QList<QPointF> pointers;
    // "move w,h", "end", "pointer", "menu" in the order they came.
    QStringList log;
    int menus = 0;

    void wire(NotchWindow& panel) {
        panel.onHover = [this](bool on) { hovers.append(on); };
        panel.onPointer = [this](QPointF point) {
            pointers.append(point);
            log.append(u"pointer"_s);
        };
        panel.onMove = [this](std::optional<QSizeF> offset) {
            log.append(offset ? u"move %1,%2"_s.arg(offset->width()).arg(offset->height())
                              : u"end"_s);
        };
    }
    void clear() {
        hovers.clear();
        pointers.clear();
        log.clear();
        menus = 0;
    }
};

class NotchWindowX11Test : public X11Test {
protected:
    NotchWindowX11Test()
        : X11Test(parking) {}

    void TearDown() override {
        // Nothing held over into the next test.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        X11Test::TearDown();
    }

    // Everything the X server sent so far has been handled, and what the application asked
    // of the server meanwhile has been done; posted work beyond one turn waits.
    void settle() {
        ASSERT_TRUE(settler.settle()) << "the X server's events did not reach the application";
        QCoreApplication::processEvents();
    }

    // Shows the panel with the stand-in content on the test's frame.
    void show(NotchWindow& panel, const QList<QRectF>& hotRegion, QRectF rect = panelRect) {
        panel.setContent(new StandIn(panel));
        panel.setFrame(yUp(rect));
        panel.setHotRegion(hotRegion);
        panel.show();
        ASSERT_TRUE(processUntil([&] { return panel.windowHandle()->isExposed(); }));
        settle();
    }

    static StandIn& content(NotchWindow& panel) { return *static_cast<StandIn*>(panel.content()); }
};

TEST_F(NotchWindowX11Test, IsADockAboveOtherWindowsOnEveryDesktopFromBeforeItsFirstShow) {
    NotchWindow panel;
    const auto window = xcb_window_t(panel.winId());
    const auto checkProperties = [&] {
        EXPECT_EQ(x.atomsProperty(window, "_NET_WM_WINDOW_TYPE"),
                  QList<xcb_atom_t>{x.atom("_NET_WM_WINDOW_TYPE_DOCK")});
        const QList<xcb_atom_t> states = x.atomsProperty(window, "_NET_WM_STATE");
        for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            EXPECT_TRUE(states.contains(x.atom(state))) << state;
        EXPECT_EQ(x.cardinalProperty(window, "_NET_WM_DESKTOP"), 0xFFFFFFFFu);
    };
    // Where the window manager reads them: before the window is mapped.
    checkProperties();
    show(panel, {tab});
    // Showing keeps them (Qt writes its own states on show).
    checkProperties();
    EXPECT_EQ(panel.accessibleName(), u"Pellans"_s);
}

TEST_F(NotchWindowX11Test, ShowingOrClickingThePanelLeavesTheFocusWhereItWas) {
    const xcb_window_t plain = x.createWindow(QRect(100, 200, 300, 200), 0xf0f0f0);
    x.focus(plain);
    ASSERT_EQ(x.focusedWindow(), plain);

    NotchWindow panel;
    show(panel, {tab});
    EXPECT_EQ(x.focusedWindow(), plain);
    x.click(onScreen(tab.center()));
    settle();
    EXPECT_EQ(content(panel).presses, 1);
    EXPECT_EQ(x.focusedWindow(), plain);
    EXPECT_NE(QGuiApplication::focusWindow(), panel.windowHandle());
    x.destroyWindow(plain);
}

TEST_F(NotchWindowX11Test, TakesClicksOnlyOnItsHotRegionsAndLetsTheRestThrough) {
    // A window below the whole panel and more.
    const xcb_window_t below = x.createWindow(QRect(300, 0, 600, 300), 0xd0e4f5);
    NotchWindow panel;
    show(panel, {tab, badge});

    // The input shape is the hot regions, and without a compositing manager so is the drawn
    // shape.
    const QList<QRect> expected{tab.toRect(), badge.toRect()};
    EXPECT_EQ(x.shape(xcb_window_t(panel.winId()), XCB_SHAPE_SK_INPUT), expected);
    EXPECT_EQ(x.shape(xcb_window_t(panel.winId()), XCB_SHAPE_SK_BOUNDING), expected);

    struct Case {
        const char* name;
        QPointF point; // in window coordinates
        bool onPanel;
    };
    const Case cases[] = {
        {"inside the tab", tab.center(), true},
        {"the tab's top left pixel", tab.topLeft(), true},
        {"inside the badge", badge.center(), true},
        {"between tab and badge", QPointF(205, 10), false},
        {"below the tab, still in the frame", QPointF(150, 60), false},
        {"the frame's far corner", QPointF(295, 115), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content(panel).presses = 0;
        x.takeButtonPresses(below);
        x.click(onScreen(c.point));
        settle();
        EXPECT_EQ(content(panel).presses, c.onPanel ? 1 : 0);
        EXPECT_EQ(x.takeButtonPresses(below), c.onPanel ? 0 : 1);
    }

    // With no hot regions every click passes through.
    panel.setHotRegion({});
    settle();
    EXPECT_EQ(x.shape(xcb_window_t(panel.winId()), XCB_SHAPE_SK_INPUT), QList<QRect>{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content(panel).presses = 0;
        x.click(onScreen(c.point));
        settle();
        EXPECT_EQ(content(panel).presses, 0);
        EXPECT_EQ(x.takeButtonPresses(below), 1);
    }
    x.destroyWindow(below);
}

TEST_F(NotchWindowX11Test, AFractionalFrameIsRoundedOutwardAndTheShapesShiftedByTheFraction) {
    NotchWindow panel;
    // 400.25 to 700.75 across, 0.5 to 120.5 down.
    const QRectF rect(400.25, 0.5, 300.5, 120);
    show(panel, {tab}, rect);
    EXPECT_EQ(panel.geometry(), QRect(400, 0, 301, 121));
    EXPECT_EQ(panel.stageOffset(), QPointF(0.25, 0.5));
    // The tab from 100.25 to 200.25 and 0.5 to 30.5 in the window: every pixel it touches.
    EXPECT_EQ(x.shape(xcb_window_t(panel.winId()), XCB_SHAPE_SK_INPUT),
              QList<QRect>{QRect(100, 0, 101, 31)});

    // The pointer is reported in the stage's coordinates.
    Reports reports;
    reports.wire(panel);
    x.movePointer(QPoint(500, 10));
    settle();
    ASSERT_FALSE(reports.pointers.isEmpty());
    EXPECT_EQ(reports.pointers.last(), QPointF(99.75, 9.5));
}

TEST_F(NotchWindowX11Test, WithACompositingManagerTheWholeWindowIsDrawn) {
    NotchWindow panel;
    show(panel, {tab});
    const auto window = xcb_window_t(panel.winId());
    EXPECT_TRUE(x.isBoundingShaped(window));

    // A compositing manager blends the transparent pixels: the panel hears it start, without
    // any reshaping of its own.
    x.ownSelection("_NET_WM_CM_S0");
    settle();
    EXPECT_FALSE(x.isBoundingShaped(window));
    panel.setHotRegion({tab, badge});
    settle();
    EXPECT_FALSE(x.isBoundingShaped(window));
    EXPECT_EQ(x.shape(window, XCB_SHAPE_SK_INPUT), (QList<QRect>{tab.toRect(), badge.toRect()}));

    x.disownSelection("_NET_WM_CM_S0");
    settle();
    EXPECT_TRUE(x.isBoundingShaped(window));
    EXPECT_EQ(x.shape(window, XCB_SHAPE_SK_BOUNDING), (QList<QRect>{tab.toRect(), badge.toRect()}));
}

TEST_F(NotchWindowX11Test, WithoutACompositingManagerOnlyWhatTheContentDrawsIsShown) {
    NotchWindow panel;
    // The content draws a rounded tab: two rows of a narrower band at the top, then the tab.
    QRegion drawn(QRect(102, 0, 96, 2));
    drawn += QRect(100, 2, 100, 28);
    panel.drawnShape = [&drawn](qreal) { return drawn; };
    show(panel, {tab});
    const auto window = xcb_window_t(panel.winId());
    EXPECT_EQ(x.shape(window, XCB_SHAPE_SK_BOUNDING),
              (QList<QRect>{QRect(102, 0, 96, 2), QRect(100, 2, 100, 28)}));
    // The input shape stays the hot regions.
    EXPECT_EQ(x.shape(window, XCB_SHAPE_SK_INPUT), QList<QRect>{tab.toRect()});

    // Each change of the drawing reshapes the window.
    drawn = QRegion(QRect(100, 0, 100, 20));
    panel.drawnShapeChanged();
    settle();
    EXPECT_EQ(x.shape(window, XCB_SHAPE_SK_BOUNDING), QList<QRect>{QRect(100, 0, 100, 20)});

    // With a compositing manager the whole window is drawn, whatever the content draws.
    x.ownSelection("_NET_WM_CM_S0");
    settle();
    EXPECT_FALSE(x.isBoundingShaped(window));
    drawn = QRegion(QRect(100, 0, 50, 20));
    panel.drawnShapeChanged();
    settle();
    EXPECT_FALSE(x.isBoundingShaped(window));
    x.disownSelection("_NET_WM_CM_S0");
    settle();
    EXPECT_EQ(x.shape(window, XCB_SHAPE_SK_BOUNDING), QList<QRect>{QRect(100, 0, 50, 20)});
}

TEST_F(NotchWindowX11Test, ReportsTheHoverOnceForEachCrossingOfTheHotRegions) {
    NotchWindow panel;
    Reports reports;
    reports.wire(panel);
    show(panel, {tab, badge});
    reports.clear();

    // Onto the tab, then about on it: true once, and the pointer at every motion.
    x.movePointer(onScreen(tab.center()));
    settle();
    EXPECT_EQ(reports.hovers, QList<bool>{true});
    EXPECT_TRUE(panel.hover().isOnNotch);
    x.movePointer(onScreen(tab.center() + QPointF(10, 3)));
    settle();
    EXPECT_EQ(reports.hovers, QList<bool>{true});
    ASSERT_FALSE(reports.pointers.isEmpty());
    EXPECT_EQ(reports.pointers.last(), tab.center() + QPointF(10, 3));

    // The top edge of the panel is y = 0.
    x.movePointer(onScreen(QPointF(120, 0)));
    settle();
    EXPECT_EQ(reports.pointers.last(), QPointF(120, 0));

    // Off the panel: false once.
    x.movePointer(parking);
    settle();
    EXPECT_EQ(reports.hovers, (QList<bool>{true, false}));
    EXPECT_FALSE(panel.hover().isOnNotch);

    // The same regions again check nothing; other ones check once, also with a still pointer.
    reports.clear();
    panel.setHotRegion({tab, badge});
    settle();
    EXPECT_TRUE(reports.pointers.isEmpty());
    x.movePointer(onScreen(QPointF(150, 60)));
    settle();
    EXPECT_TRUE(reports.pointers.isEmpty()) << "off the hot regions the panel hears nothing";
    panel.setHotRegion({tab, QRectF(0, 40, 300, 40)});
    EXPECT_EQ(reports.pointers, QList<QPointF>{QPointF(150, 60)});
    EXPECT_EQ(reports.hovers, QList<bool>{true});
    settle();

    // Emptying the list under the pointer ends the hover once.
    reports.clear();
    panel.setHotRegion({});
    settle();
    EXPECT_EQ(reports.hovers, QList<bool>{false});

    // A new frame checks once too.
    reports.clear();
    panel.setHotRegion({tab});
    settle();
    reports.clear();
    panel.setFrame(yUp(panelRect.translated(0, 40)));
    EXPECT_EQ(reports.pointers, QList<QPointF>{QPointF(150, 20)});
    EXPECT_EQ(reports.hovers, QList<bool>{true});
}

TEST_F(NotchWindowX11Test, ARightClickOrAControlClickAsksForTheContextMenu) {
    NotchWindow panel;
    Reports reports;
    QPointer<QMenu> shown;
    panel.contextMenu = [&] {
        ++reports.menus;
        auto menu = std::make_unique<QMenu>();
        menu->addAction(u"Quit Pellans"_s);
        shown = menu.get();
        return menu;
    };
    show(panel, {tab});

    struct Case {
        const char* name;
        uint8_t button;
        bool control;
    };
    for (const Case c : {Case{"right click", 3, false}, Case{"Control-click", 1, true}}) {
        SCOPED_TRACE(c.name);
        reports.menus = 0;
        if (c.control)
            x.pressKey(controlKeysym);
        x.click(onScreen(tab.center()), c.button);
        if (c.control)
            x.releaseKey(controlKeysym);
        EXPECT_TRUE(processUntil([&] { return shown && shown->isVisible(); }));
        EXPECT_EQ(reports.menus, 1);
        EXPECT_EQ(content(panel).presses, 0) << "the content never sees the click";
        if (shown)
            shown->close();
        settle();
        EXPECT_TRUE(shown.isNull()) << "a closed menu is deleted";
    }

    // A plain click goes to the content.
    reports.menus = 0;
    x.click(onScreen(tab.center()));
    settle();
    EXPECT_EQ(reports.menus, 0);
    EXPECT_EQ(content(panel).presses, 1);
}

TEST_F(NotchWindowX11Test, AnAltDragReportsOffsetsFromThePressThenOneEndThenAPointerCheck) {
    NotchWindow panel;
    Reports reports;
    reports.wire(panel);
    show(panel, {tab});
    const QPoint start = onScreen(tab.center());
    x.movePointer(start);
    settle();
    reports.clear();

    x.pressKey(altKeysym);
    x.press(1);
    settle();
    EXPECT_TRUE(panel.isMoving());
    // Steps leave the hot regions and the panel: the press holds the pointer.
    x.movePointer(start + QPoint(30, 10));
    settle();
    x.movePointer(start + QPoint(50, -10));
    settle();
    x.movePointer(start + QPoint(-300, 400));
    settle();
    x.release(1);
    x.releaseKey(altKeysym);
    settle();

    EXPECT_FALSE(panel.isMoving());
    // Height upward; each offset from the press, never from the step before. The end comes
    // once and is followed by a check (the pointer's leaving may bring another).
    ASSERT_GE(reports.log.size(), 5) << reports.log.join(u", "_s).toStdString();
    EXPECT_EQ(reports.log.first(5).join(u", "_s),
              u"move 30,-10, move 50,10, move -300,-400, end, pointer"_s);
    EXPECT_EQ(reports.log.sliced(4).count(u"pointer"_s), reports.log.size() - 4)
        << reports.log.join(u", "_s).toStdString();
    EXPECT_EQ(content(panel).presses, 0);
    // The check after the end found the pointer off the panel.
    EXPECT_EQ(reports.hovers, (QList<bool>{false}));
}

TEST_F(NotchWindowX11Test, TrackingHearsThePointerEverywhereEvenWhileAnotherClientGrabsIt) {
    NotchWindow panel;
    Reports reports;
    reports.wire(panel);
    show(panel, {tab});
    panel.startPointerTracking();
    ASSERT_TRUE(panel.hasPointerMonitor()) << "Xvfb offers XInput 2";
    // Only the desktop's raw events from here on.
    panel.pointerPoll()->stop();
    const QPoint origin = panelRect.topLeft();

    struct Case {
        const char* name;
        QPoint to; // on the screen
    };
    const Case cases[] = {
        {"inside the frame, off the hot regions", onScreen(QPointF(150, 60))},
        {"onto the tab", onScreen(tab.center())},
        {"far from the panel", QPoint(30, 780)},
        {"back near it", QPoint(390, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        x.movePointer(c.to);
        settle();
        ASSERT_FALSE(reports.pointers.isEmpty());
        EXPECT_EQ(reports.pointers.last(), QPointF(c.to - origin));
    }
    EXPECT_FALSE(panel.hover().isOnNotch);

    // A burst of movements gives a check per turn of the event loop, not one per movement.
    reports.clear();
    for (int step = 1; step <= 20; ++step)
        x.movePointer(QPoint(30 + 10 * step, 780));
    settle();
    EXPECT_GE(reports.pointers.size(), 1);
    EXPECT_LE(reports.pointers.size(), 3);
    EXPECT_EQ(reports.pointers.last(), QPointF(QPoint(230, 780) - origin));

    // Another client grabs the pointer (as a menu does): its movements are still heard, also
    // off the hot regions, where the panel gets no crossing.
    const xcb_window_t grabber = x.createWindow(QRect(0, 600, 200, 200), 0x808080);
    ASSERT_TRUE(x.grabPointer(grabber));
    reports.clear();
    x.movePointer(onScreen(tab.center()));
    x.movePointer(QPoint(1000, 500));
    settle();
    ASSERT_FALSE(reports.pointers.isEmpty());
    EXPECT_EQ(reports.pointers.last(), QPointF(QPoint(1000, 500) - origin));
    x.ungrabPointer();
    x.destroyWindow(grabber);
}

TEST_F(NotchWindowX11Test, ThePollAsksTheServerOnlyEveryFewTicksWhileRawEventsTellOfNoMovement) {
    NotchWindow panel;
    Reports reports;
    reports.wire(panel);
    show(panel, {tab});
    panel.startPointerTracking();
    ASSERT_TRUE(panel.hasPointerMonitor());
    QTimer& poll = *panel.pointerPoll();
    poll.stop();
    const auto tick = [&poll] {
        QTimerEvent event(poll.timerId());
        QCoreApplication::sendEvent(&poll, &event);
    };
    x.movePointer(QPoint(1000, 600));
    settle();
    const QPoint origin = panelRect.topLeft();

    // A warp moves the pointer without a raw event: the ticks go on reporting where the
    // server last said it was, until the fifth asks again.
    xcb_warp_pointer(x.connection(), XCB_NONE, x.root(), 0, 0, 0, 0, 900, 650);
    x.sync();
    settle();
    reports.clear();
    for (int i = 0; i < 5; ++i)
        tick();
    const QPointF before(QPoint(1000, 600) - origin);
    const QPointF after(QPoint(900, 650) - origin);
    EXPECT_EQ(reports.pointers, (QList<QPointF>{before, before, before, before, after}));
}

TEST_F(NotchWindowX11Test, APointerMovedOutsideThePanelIsReportedWithinAThirdOfASecond) {
    NotchWindow panel;
    Reports reports;
    reports.wire(panel);
    show(panel, {tab});
    panel.startPointerTracking();
    settle();
    reports.clear();

    // No crossing: the pointer moves from one spot outside the panel to anx.
    QElapsedTimer clock;
    clock.start();
    x.movePointer(QPoint(1100, 650));
    const QPointF expected = QPointF(QPoint(1100, 650) - panelRect.topLeft());
    EXPECT_TRUE(processUntil(
        [&] { return !reports.pointers.isEmpty() && reports.pointers.last() == expected; },
        std::chrono::milliseconds(350)));
    EXPECT_LT(clock.elapsed(), 350);
}

TEST_F(NotchWindowX11Test, AnIdlePanelRunsOnlyThePointerPoll) {
    NotchWindow panel;
    Reports reports;
    reports.wire(panel);
    show(panel, {tab});
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto timers = [&] {
        QList<QAbstractEventDispatcher::TimerInfo> running;
        QList<QObject*> objects{&panel, panel.windowHandle()};
        objects += panel.findChildren<QObject*>();
        for (QObject* object : objects)
            running += dispatcher->registeredTimers(object);
        return running;
    };
    EXPECT_TRUE(timers().isEmpty()) << "nothing runs before tracking starts";

    panel.startPointerTracking();
    x.movePointer(onScreen(tab.center()));
    x.movePointer(parking);
    settle();
    const QList<QAbstractEventDispatcher::TimerInfo> running = timers();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running.first().interval, 300);
    EXPECT_EQ(running.first().timerId, panel.pointerPoll()->timerId());
}

TEST_F(NotchWindowX11Test, SnapshotsOverAPlainWindow) {
    const xcb_window_t below = x.createWindow(QRect(300, 0, 600, 300), 0xd0e4f5);
    NotchWindow panel;
    show(panel, {tab, badge});

    struct Shot {
        QString name;
        QList<QRectF> hotRegion;
    };
    const Shot shots[] = {
        {u"notchwindow-folded"_s, {tab, badge}},
        {u"notchwindow-open"_s, {tab, QRectF(20, 30, 260, 80)}},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name.toStdString());
        const int paints = content(panel).paints;
        panel.setHotRegion(shot.hotRegion);
        panel.content()->update();
        ASSERT_TRUE(processUntil([&] { return content(panel).paints > paints; }));
        settle();
        const QImage image = grabScreen(x).copy(250, 0, 700, 350);
        ASSERT_FALSE(image.isNull());
        saveScreenshot(image, shot.name);
        // Transparent parts of the panel show the window below; its hot regions show the
        // content (no pixel comparison beyond that).
        EXPECT_EQ(image.pixelColor(QPoint(400 + 295, 115) - QPoint(250, 0)),
                  QColor(0xd0, 0xe4, 0xf5));
        EXPECT_EQ(image.pixelColor(onScreen(tab.center() + QPointF(0, 10)) - QPoint(250, 0)),
                  QColor(0x1c, 0x1c, 0x1e));
    }
    x.destroyWindow(below);
}

} // namespace notchwindowx11test
} // namespace pellans::test
