// The Notch panel off X11 (the offscreen platform every other window test uses): the X11
// calls do nothing, and the panel still takes its frame and reports the pointer.

#include "app/notch/NotchWindow.h"
#include "app/notchgeometry/ScreenSpace.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace notchwindowoffscreentest {

TEST(NotchWindowOffscreenTest, TakesItsFrameAndReportsThePointerWithoutX11) {
    ASSERT_EQ(QGuiApplication::platformName(), u"offscreen"_s);
    NotchWindow panel;
    QList<bool> hovers;
    QList<QPointF> pointers;
    panel.onHover = [&](bool on) { hovers.append(on); };
    panel.onPointer = [&](QPointF point) { pointers.append(point); };

    // The y-up frame of the rectangle 400.5, 10.25 (300 × 100) in Qt's coordinates.
    panel.setFrame(flippedVertically(QRectF(400.5, 10.25, 300, 100)));
    EXPECT_EQ(panel.geometry(), QRect(400, 10, 301, 101));
    EXPECT_EQ(panel.stageOffset(), QPointF(0.5, 0.25));
    panel.show();

    QCursor::setPos(450, 30);
    pointers.clear();
    panel.setHotRegion({QRectF(40, 0, 60, 30)});
    EXPECT_EQ(pointers, QList<QPointF>{QPointF(49.5, 19.75)});
    EXPECT_EQ(hovers, QList<bool>{true});
    panel.setHotRegion({});
    EXPECT_EQ(hovers, (QList<bool>{true, false}));
}

// One tick of the panel's pointer poll, as the event loop gives it when the interval is up.
void tick(QTimer& poll) {
    ASSERT_TRUE(poll.isActive());
    QTimerEvent event(poll.timerId());
    QCoreApplication::sendEvent(&poll, &event);
}

TEST(NotchWindowOffscreenTest, ThePollReportsAPointerThatMovedWithoutAnEvent) {
    NotchWindow panel;
    QList<bool> hovers;
    QList<QPointF> pointers;
    panel.onHover = [&](bool on) { hovers.append(on); };
    panel.onPointer = [&](QPointF point) { pointers.append(point); };
    panel.setFrame(flippedVertically(QRectF(400, 0, 300, 100)));
    panel.setHotRegion({QRectF(40, 0, 60, 30)});
    QCursor::setPos(20, 500);
    panel.show();
    EXPECT_EQ(panel.pointerPoll(), nullptr) << "nothing runs before tracking starts";

    pointers.clear();
    panel.startPointerTracking();
    EXPECT_EQ(pointers, QList<QPointF>{QPointF(-380, 500)}) << "starting checks once";
    QTimer* poll = panel.pointerPoll();
    ASSERT_NE(poll, nullptr);
    EXPECT_TRUE(poll->isActive());
    EXPECT_FALSE(poll->isSingleShot());
    EXPECT_EQ(poll->interval(), 300);
    EXPECT_FALSE(panel.hasPointerMonitor()) << "no raw pointer events off X11";
    panel.startPointerTracking();
    EXPECT_EQ(panel.pointerPoll(), poll) << "a second start does nothing";

    // Outside the window, where no event tells the panel: the next tick reports it.
    pointers.clear();
    QCursor::setPos(30, 600);
    EXPECT_TRUE(pointers.isEmpty());
    tick(*poll);
    EXPECT_EQ(pointers, QList<QPointF>{QPointF(-370, 600)});

    // Onto the hot region and off again between ticks: each tick sees where it is.
    QCursor::setPos(450, 10);
    tick(*poll);
    QCursor::setPos(30, 600);
    tick(*poll);
    EXPECT_EQ(hovers, (QList<bool>{true, false}));

    // While a move runs, ticks report nothing.
    pointers.clear();
    panel.onMove = [](std::optional<QSizeF>) {};
    panel.beginMove(QPointF(450, 10));
    tick(*poll);
    EXPECT_TRUE(pointers.isEmpty());
    panel.endMove();
    EXPECT_EQ(pointers.size(), 1) << "the end of the move checks once";
}

} // namespace notchwindowoffscreentest
} // namespace pellans::test
