// The Notch controller on a real X server: an Xvfb of its own (tests/testsupport/with-xvfb), with
// no window manager and no compositing manager. The application's screens, the X11 Escape grab and
// the real panel; another X11 client (XClient) is the user's other window, mouse and keyboard.
// Screenshots of the folded and the open Notch over that window go into the build folder for a
// person to look at.

#include "app/notch/NotchRootView.h"
#include "app/notch/NotchWindow.h"
#include "tests/notchcontroller/ControllerRig.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Printers.h"
#include "tests/testsupport/x11/X11Test.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace notchcontrollerx11test {

constexpr xcb_keysym_t escapeKeysym = 0xff1b; // XK_Escape
// A spot of the screen far from the Notch and the plain window.
const QPoint parking(40, 760);
// The plain window the Notch stands over: the right part of Xvfb's 1280 × 800 screen.
const QRect plainRect(760, 60, 520, 680);

class NotchControllerX11Test : public X11Test {
protected:
    NotchControllerX11Test()
        : X11Test(parking) {}

    void SetUp() override {
        X11Test::SetUp();
        if (HasFatalFailure())
            return;
        plain_ = x.createWindow(plainRect, 0xe8eef4);
        settle();
    }
    void TearDown() override {
        x.destroyWindow(plain_);
        X11Test::TearDown();
    }

    // Shows the controller's panel and waits until the X server shows it.
    void show(ControllerRig& rig) {
        rig.controller->showPanel();
        ASSERT_TRUE(processUntil([&] { return rig.window().windowHandle()->isExposed(); }));
        rig.finishAnimations();
        settle();
    }

    // A point of the panel's stage on the screen, in Qt's global coordinates.
    static QPoint onScreen(const NotchWindow& panel, const QPointF& point) {
        return (flippedVertically(panel.frame()).topLeft() + point).toPoint();
    }

    // The whole screen as the X server shows it, saved under "snapshots" beside the program.
    QString screenshot(const QString& name) { return saveScreenshot(grabScreen(x), name); }

    xcb_window_t plain_ = 0;
};

TEST_F(NotchControllerX11Test, StandsOnTheScreensRightEdgeFoldedAndOpenOverAPlainWindow) {
    ControllerRig rig;
    NotchController& controller = rig.start(withBadge(gitHubState(), Badge::reviewsRequested(3)),
                                            /*realPlatform=*/true);
    ASSERT_TRUE(controller.currentGeometry()) << "Xvfb's screen has a display id";
    show(rig);
    const QRectF frame = rig.window().frame();
    EXPECT_EQ(frame.x() + frame.width(), 1280);
    EXPECT_TRUE(sameRect(rig.window().frame(), rig.layout().stage()->frame));
    screenshot(u"notchcontroller-folded"_s);

    rig.model->setPresence(NotchPresence{NotchPresence::Phase::open});
    settle();
    rig.layout().focusCell(Pellan::notifications().id);
    rig.finishAnimations();
    settle();
    EXPECT_TRUE(sameRect(rig.window().frame(), frame)) << "unfolding keeps the frame";
    EXPECT_FALSE(controller.rootView().isAnimating());
    screenshot(u"notchcontroller-open"_s);
}

TEST_F(NotchControllerX11Test, ClicksOutsideTheHotRegionsReachTheWindowBelow) {
    ControllerRig rig;
    rig.start(gitHubState(), /*realPlatform=*/true);
    show(rig);
    for (const NotchPresence::Phase phase :
         {NotchPresence::Phase::collapsed, NotchPresence::Phase::open}) {
        SCOPED_TRACE(int(phase));
        rig.model->setPresence(NotchPresence{phase});
        settle();
        rig.finishAnimations();
        settle();
        const QList<QRectF> regions = rig.window().hotRegion();
        ASSERT_FALSE(regions.isEmpty());
        // Inside the panel's frame, but on none of its hot regions: the panel's top-left
        // corner on the right edge lies away from the screen edge, where nothing is drawn.
        const QPointF empty(2, 2);
        for (const QRectF& rect : regions)
            ASSERT_FALSE(containsPoint(rect, empty));
        x.takeButtonPresses(plain_);
        x.click(onScreen(rig.window(), empty));
        x.movePointer(parking);
        settle();
        EXPECT_EQ(x.takeButtonPresses(plain_), 1);
    }
}

TEST_F(NotchControllerX11Test, ThePointerOnTheTabStartsOpeningAndEscapeFolds) {
    ControllerRig rig;
    rig.start(gitHubState(), /*realPlatform=*/true);
    show(rig);
    const QList<QRectF> regions = rig.window().hotRegion();
    ASSERT_FALSE(regions.isEmpty());

    // Onto the folded Notch: the model starts its opening wait.
    x.movePointer(onScreen(rig.window(), regions.first().center()));
    settle();
    EXPECT_EQ(rig.model->presence().phase, NotchPresence::Phase::opening);
    x.movePointer(parking);
    settle();
    EXPECT_EQ(rig.model->presence().phase, NotchPresence::Phase::collapsed);

    // Open, Escape is the Notch's: one press folds it, whichever window has the focus.
    x.focus(plain_);
    rig.model->setPresence(NotchPresence{NotchPresence::Phase::open});
    settle();
    x.pressKey(escapeKeysym);
    x.releaseKey(escapeKeysym);
    settle();
    EXPECT_EQ(rig.model->presence().phase, NotchPresence::Phase::collapsed);
    EXPECT_EQ(rig.log().count(u"looking:false"_s), 1);

    // Folded, Escape belongs to the other applications again.
    x.pressKey(escapeKeysym);
    x.releaseKey(escapeKeysym);
    settle();
    EXPECT_EQ(rig.log().count(u"looking:false"_s), 1);
}

// One tick of the panel's pointer poll, as the event loop gives it when the interval is up.
void tick(NotchWindow& panel) {
    QTimer* poll = panel.pointerPoll();
    ASSERT_TRUE(poll && poll->isActive()) << "the poll runs once tracking started";
    QTimerEvent event(poll->timerId());
    QCoreApplication::sendEvent(poll, &event);
}

bool inAny(const QList<QRectF>& rects, const QPointF& point) {
    return std::any_of(rects.begin(), rects.end(),
                       [&point](const QRectF& rect) { return containsPoint(rect, point); });
}

TEST_F(NotchControllerX11Test, APointerRestingWhereACellLightsUpOpensTheNotchOnlyOnceItMoves) {
    ControllerRig rig;
    rig.start(gitHubState(), /*realPlatform=*/true);
    show(rig);
    ASSERT_TRUE(rig.window().hasPointerMonitor());
    const auto light = [&] {
        rig.models.light(Pellan::notifications().id, rig.models.clock.now().addSecs(4));
        settle();
        rig.finishAnimations();
        settle();
    };
    const QList<QRectF> folded = rig.window().hotRegion();
    light();
    // Two spots side by side where the Notch takes the pointer only while unfolded.
    const QList<QRectF> unfolded = rig.window().hotRegion();
    std::optional<QPointF> spot;
    for (const QRectF& rect : unfolded) {
        const QPointF p = rect.center();
        if (!spot && !inAny(folded, p) && !inAny(folded, p + QPointF(3, 2)) &&
            inAny(unfolded, p + QPointF(3, 2)))
            spot = p;
    }
    ASSERT_TRUE(spot);
    rig.model->clearAttention();
    settle();
    rig.finishAnimations();
    settle();
    ASSERT_FALSE(rig.layout().isUnfolded());

    // The pointer comes to rest there, off the folded Notch: no crossing tells the panel.
    x.movePointer(onScreen(rig.window(), *spot));
    settle();
    light();
    ASSERT_TRUE(rig.layout().isUnfolded());
    EXPECT_TRUE(rig.layout().awaitsPointer());
    EXPECT_EQ(rig.model->presence().phase, NotchPresence::Phase::collapsed)
        << "a resting pointer opens nothing";
    // The poll goes on finding it where it was.
    tick(rig.window());
    tick(rig.window());
    settle();
    EXPECT_TRUE(rig.layout().awaitsPointer());
    EXPECT_EQ(rig.model->presence().phase, NotchPresence::Phase::collapsed);

    // A move inside the lit Notch opens it.
    x.movePointer(onScreen(rig.window(), *spot + QPointF(3, 2)));
    settle();
    EXPECT_FALSE(rig.layout().awaitsPointer());
    EXPECT_EQ(rig.model->presence().phase, NotchPresence::Phase::open);
}

TEST_F(NotchControllerX11Test, AfterRefreshFromTheContextMenuThePointerMovingAwayFoldsTheNotch) {
    ControllerRig rig;
    rig.start(gitHubState(), /*realPlatform=*/true);
    show(rig);
    const QPointF tab = rig.window().hotRegion().first().center();
    x.movePointer(onScreen(rig.window(), tab));
    settle();
    ASSERT_EQ(rig.model->presence().phase, NotchPresence::Phase::opening);
    rig.model->setPresence(NotchPresence{NotchPresence::Phase::open});
    settle();
    rig.finishAnimations();
    settle();
    ASSERT_TRUE(rig.window().hover().isOnNotch);

    // The context menu, opened at the open Notch's inner edge so that it pops up beside it,
    // then its Refresh, chosen with the pointer: the menu holds the pointer meanwhile, so the
    // panel hears no crossing.
    const QList<QRectF> open = rig.window().hotRegion();
    QPointF inner = open.first().center();
    for (const QRectF& rect : open) {
        if (rect.left() + 2 < inner.x())
            inner = QPointF(rect.left() + 2, rect.center().y());
    }
    x.movePointer(onScreen(rig.window(), inner));
    settle();
    x.click(onScreen(rig.window(), inner), 3);
    ASSERT_TRUE(processUntil(
        [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* refresh = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == u"Refresh"_s)
            refresh = action;
    }
    ASSERT_NE(refresh, nullptr);
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(refresh).center());
    ASSERT_FALSE(inAny(open, QPointF(item) - QPointF(onScreen(rig.window(), QPointF()))))
        << "the menu's item lies away from the Notch";
    x.click(item);
    settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(rig.log().contains(u"refresh"_s)) << rig.log().join(u", "_s).toStdString();

    // Away to a far corner of the screen: the Notch folds (it may have begun to on the way to
    // the menu's item, off the Notch).
    x.movePointer(QPoint(4, 796));
    EXPECT_TRUE(processUntil(
        [&] {
            const NotchPresence::Phase phase = rig.model->presence().phase;
            return phase == NotchPresence::Phase::collapsing ||
                   phase == NotchPresence::Phase::collapsed;
        },
        std::chrono::milliseconds(500)))
        << int(rig.model->presence().phase);
    EXPECT_FALSE(rig.window().hover().isOnNotch);
}

} // namespace notchcontrollerx11test
} // namespace pellans::test
