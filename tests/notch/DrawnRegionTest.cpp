// The region the root view says it draws, which becomes the panel's shape without a
// compositing manager: every pixel it paints fully lies inside it, no pixel inside it is left
// empty, and it is announced again whenever it changes.

#include "app/notch/NotchRootView.h"
#include "tests/notch/RootFixture.h"

#include <QImage>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace drawnregiontest {

TEST(NotchRootViewDrawnRegion, HoldsEveryPaintedPixelAndNoEmptyOneOnEachEdgeAndRatio) {
    for (const NotchEdge edge :
         {NotchEdge::right, NotchEdge::left, NotchEdge::top, NotchEdge::bottom}) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "edge " << int(edge) << ", ratio " << ratio);
            RootFixture f(edge);
            f.measureAll(160);
            f.open({u"issues"_s, false, false, false, {}});
            f.settle();
            ASSERT_EQ(f.root.scene().card, u"issues"_s);
            const QImage image = f.render(Qt::transparent, ratio);
            const QRegion region = f.root.drawnRegion(ratio);
            // Rasterised from whole-pixel vertices, the region may differ from the painting
            // by one pixel along a curve, never by more.
            const auto near = [&](int x, int y, const std::function<bool(QPoint)>& test) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (test(QPoint(x + dx, y + dy)))
                            return true;
                    }
                }
                return false;
            };
            const auto inRegion = [&](QPoint p) { return region.contains(p); };
            const auto painted = [&](QPoint p) {
                return image.rect().contains(p) && qAlpha(image.pixel(p)) > 0;
            };
            int paintedOutside = 0;
            int emptyInside = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const int alpha = qAlpha(image.pixel(x, y));
                    const bool inside = region.contains(QPoint(x, y));
                    if (alpha >= 250 && !inside && !near(x, y, inRegion))
                        ++paintedOutside;
                    if (alpha == 0 && inside && !near(x, y, painted))
                        ++emptyInside;
                }
            }
            EXPECT_EQ(paintedOutside, 0);
            EXPECT_EQ(emptyInside, 0);
        }
    }
}

TEST(NotchRootViewDrawnRegion, IsAnnouncedWhenTheCardChangesAndNotOnAQuietFrame) {
    RootFixture f;
    f.measureAll(160);
    f.open({u"issues"_s, false, false, false, {}});
    f.settle();
    QSignalSpy changes(&f.root, &NotchRootView::drawnChanged);
    const QRegion before = f.root.drawnRegion(1);

    f.advance(1);
    EXPECT_EQ(changes.count(), 0) << "nothing moved";

    f.measureAll(100);
    f.settle();
    EXPECT_GT(changes.count(), 0);
    EXPECT_NE(f.root.drawnRegion(1), before);
    EXPECT_FALSE((before - f.root.drawnRegion(1)).isEmpty()) << "the card's old extent is left out";
}

} // namespace drawnregiontest
