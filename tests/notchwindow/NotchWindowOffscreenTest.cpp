// The Notch panel off X11 (the offscreen platform every other window test uses): the X11
// calls do nothing, and the panel still takes its frame and reports the pointer.

#include "app/notch/NotchWindow.h"
#include "app/notchgeometry/ScreenSpace.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace {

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

} // namespace
} // namespace pellans::test
