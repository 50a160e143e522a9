/*
 * Checks the plain value helpers behind the Notch's geometry: text-size scaling, the string round
 * trips of text sizes, surfaces and edges, and how an edge maps between along/across coordinates
 * and the screen. The scaling expectations imply factors of 1, 1.15, 1.3 and 1.5 in allTextSizes'
 * order. The band cases show that edge placement depends on whether y grows upward.
 */
#include "app/notchgeometry/NotchEdge.h"
#include "app/notchgeometry/NotchMetrics.h"
#include "app/notchgeometry/NotchSurface.h"
#include "app/notchgeometry/TextSize.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace notchvaluestest {

// Rounding is half away from zero: 65 × 1.3 = 84.5 gives 85, 7 × 1.5 = 10.5 gives 11, and −65 ×
// 1.3 = −84.5 gives −85. In the other direction, 7 × 1.15 = 8.05 rounds down to 8 and 44 × 1.15 =
// 50.6 rounds up to 51.
TEST(NotchMetrics, ScalesDesignSizesRoundingHalfAwayFromZero) {
    const std::array<qreal, 4> sixtyFive{65, 75, 85, 98};
    const std::array<qreal, 4> seven{7, 8, 9, 11};
    const std::array<qreal, 4> three{3, 3.45, 3.9, 4.5};
    for (std::size_t i = 0; i < allTextSizes.size(); ++i) {
        const NotchMetrics metrics{allTextSizes[i]};
        EXPECT_EQ(metrics.scaled(65), sixtyFive[i]) << i;
        EXPECT_EQ(metrics.scaled(7), seven[i]) << i;
        // unrounded keeps the exact product, so 3 × 1.15 is 3.45 and not 3.
        EXPECT_DOUBLE_EQ(metrics.unrounded(3), three[i]) << i;
    }
    EXPECT_EQ(NotchMetrics{TextSize::large}.scaled(-65), -85);
    EXPECT_EQ(NotchMetrics{TextSize::standard}.scaled(-65), -75);
    EXPECT_EQ(NotchMetrics{TextSize::standard}.scaled(44), 51);
}

// Lookup is exact and case-sensitive: "Standard" and "Glass" are rejected, as is the empty string.
TEST(TextSize, ReadsOnlyItsExactRawValues) {
    for (const TextSize size : allTextSizes)
        EXPECT_EQ(textSizeFromRawValue(rawValue(size)), size);
    EXPECT_EQ(rawValue(TextSize::extraLarge), u"extraLarge"_s);
    EXPECT_EQ(textSizeFromRawValue(u"Standard"), std::nullopt);
    EXPECT_EQ(textSizeFromRawValue(u""), std::nullopt);
    EXPECT_EQ(percentage(TextSize::standard), 115);
    EXPECT_EQ(notchSurfaceFromRawValue(u"glass"), NotchSurface::glass);
    EXPECT_EQ(notchSurfaceFromRawValue(u"Glass"), std::nullopt);
    EXPECT_EQ(rawValue(NotchSurface::dark), u"dark"_s);
}

TEST(NotchEdge, ReadsOnlyItsExactRawValuesAndNamesItself) {
    for (const NotchEdge edge : allNotchEdges)
        EXPECT_EQ(notchEdgeFromRawValue(rawValue(edge)), edge);
    EXPECT_EQ(notchEdgeFromRawValue(u"Top"), std::nullopt);
    EXPECT_EQ(notchEdgeFromRawValue(u""), std::nullopt);
    EXPECT_EQ(title(NotchEdge::bottom), u"Bottom"_s);
    EXPECT_TRUE(isVertical(NotchEdge::left));
    EXPECT_FALSE(isVertical(NotchEdge::top));
    // along takes y on a vertical edge and x on a horizontal one; point puts its first argument
    // along the edge and its second across it, so on the left edge (1, 2) becomes (2, 1).
    EXPECT_EQ(along(NotchEdge::right, QPointF(3, 4)), 4);
    EXPECT_EQ(along(NotchEdge::bottom, QPointF(3, 4)), 3);
    EXPECT_EQ(point(NotchEdge::left, 1, 2), QPointF(2, 1));
    EXPECT_EQ(point(NotchEdge::top, 1, 2), QPointF(1, 2));
}

// A band 5 thick sits against the edge. With yUp the top edge is at high y, so its band is
// 215..220 and the bottom's is 20..25; without yUp these swap. Left (10..15) and right (105..110)
// are the same either way.
TEST(NotchEdge, PlacesABandFlushAgainstTheEdge) {
    const QRectF rect(10, 20, 100, 200); // x 10..110, y 20..220
    struct Case {
        NotchEdge edge;
        bool yUp;
        qreal start;
    };
    const Case cases[] = {
        {NotchEdge::top, true, 215},    {NotchEdge::left, true, 10},
        {NotchEdge::right, true, 105},  {NotchEdge::bottom, true, 20},
        {NotchEdge::top, false, 20},    {NotchEdge::left, false, 10},
        {NotchEdge::right, false, 105}, {NotchEdge::bottom, false, 215},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(acrossRange(c.edge, rect, 5, c.yUp), (AxisRange{c.start, c.start + 5}))
            << rawValue(c.edge).toStdString() << c.yUp;
    }
}

} // namespace notchvaluestest
