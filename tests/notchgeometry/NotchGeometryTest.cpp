/*
 * Pins down the notch geometry in several parts. It converts between Qt's y-down rectangles and
 * the y-up space the geometry uses, and reads the screen and its camera housing. It maps tab
 * positions to and from fractions along an edge and steps them. It also builds the tab, badge,
 * column, cells, controls, cards and panel frame. Most tests start from plainScreen or
 * notchedScreen through geometryOn, so their numbers trace back to a 1440 × 900 screen with an
 * 875-high visible frame, and, when notched, a 160-wide housing between x 640 and 800.
 */
#include "app/notchgeometry/NotchGeometry.h"
#include "tests/notchgeometry/GeometryTestSupport.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::geometryOn;
using pellans::test::notchedScreen;
using pellans::test::plainScreen;

namespace notchgeometrytest {

TEST(ScreenSpace, FlipsQtRectanglesIntoTheYUpSpaceAndBack) {
    const QRectF topBar(0, 0, 1440, 25); // Qt: y grows downward from the top
    // Flipping mirrors about y = 0, so a Qt span from 0 to 25 becomes the span from −25 to 0.
    EXPECT_EQ(flippedVertically(topBar), QRectF(0, -25, 1440, 25));
    const QRectF panel(100, 200, 30, 40);
    EXPECT_TRUE(sameRect(flippedVertically(flippedVertically(panel)), panel));
    // A rectangle above another in Qt stays above it: its y-up maximum is larger.
    const QRectF below(0, 100, 10, 10);
    EXPECT_GT(flippedVertically(topBar).bottom(), flippedVertically(below).bottom());
}

TEST(ScreenSpace, ContainsPointsWithTheMaximumEdgesLeftOut) {
    const QRectF r(0, 0, 10, 10);
    // Rectangles are half-open: the minimum edges are inside and the maximum edges are not.
    // unionRect still grows to take in a zero-size rectangle at (20, 20).
    EXPECT_TRUE(containsPoint(r, QPointF(0, 0)));
    EXPECT_TRUE(containsPoint(r, QPointF(9.99, 9.99)));
    EXPECT_FALSE(containsPoint(r, QPointF(10, 5)));
    EXPECT_FALSE(containsPoint(r, QPointF(5, 10)));
    EXPECT_TRUE(sameRect(unionRect(r, QRectF(20, 20, 0, 0)), QRectF(0, 0, 20, 20)));
}

TEST(NotchGeometry, ReadsTheScreenAndItsCameraHousing) {
    const NotchGeometry plain = NotchGeometry::fromScreen(plainScreen());
    EXPECT_EQ(plain.hardwareNotch, std::nullopt);
    EXPECT_EQ(plain.menuBarHeight, 25);
    EXPECT_EQ(plain.edge, NotchEdge::top);
    EXPECT_EQ(plain.position, std::nullopt);
    // fromScreen leaves the position unset and picks the top edge and small text. geometryOn
    // overrides the edge and text size afterwards.
    EXPECT_EQ(plain.textSize, TextSize::small);

    // The width is the gap between the two top areas, 800 − 640 = 160, and the depth is the
    // safe-area inset, 32.
    EXPECT_EQ(NotchGeometry::detectHardwareNotch(notchedScreen()), QSizeF(160, 32));

    ScreenDescription oneArea = notchedScreen();
    // Both side areas are needed for a housing to be found.
    oneArea.auxiliaryTopRightArea.reset();
    EXPECT_EQ(NotchGeometry::detectHardwareNotch(oneArea), std::nullopt);

    ScreenDescription noWidth = notchedScreen();
    noWidth.auxiliaryTopRightArea = QRectF(720, 875, 720, 25); // the areas meet
    noWidth.auxiliaryTopLeftArea = QRectF(0, 875, 720, 25);
    // Areas that meet leave zero width, which counts as no housing.
    EXPECT_EQ(NotchGeometry::detectHardwareNotch(noWidth), std::nullopt);

    ScreenDescription noHeight = notchedScreen();
    noHeight.safeAreaTopInset = 0;
    noHeight.auxiliaryTopLeftArea = QRectF(0, 900, 640, 0);
    noHeight.auxiliaryTopRightArea = QRectF(800, 900, 640, 0);
    // With a zero inset and zero-height areas there is no depth, so again no housing is found.
    EXPECT_EQ(NotchGeometry::detectHardwareNotch(noHeight), std::nullopt);
}

TEST(NotchGeometry, MapsFractionsAlongTheEdgeBothWays) {
    const NotchGeometry top = geometryOn(plainScreen(), NotchEdge::top);
    // On the top edge a fraction maps linearly over the visible width: 0.25 × 1440 = 360.
    EXPECT_EQ(top.center(0.25), 360);
    EXPECT_EQ(top.fraction(360), 0.25);
    EXPECT_EQ(top.center(1.5), 2160); // not limited
    const NotchGeometry left = geometryOn(plainScreen(), NotchEdge::left);
    // Side edges run from the top down in a y-up space, so fraction 0 is y = 875 and y = 0 is
    // fraction 1.
    EXPECT_EQ(left.center(0), 875); // fraction 0 is the top end
    EXPECT_EQ(left.fraction(0), 1);

    NotchGeometry flat = top;
    flat.visibleFrame = QRectF(100, 0, 0, 875);
    // A zero-length edge maps any coordinate to the middle fraction, 0.5, rather than dividing by
    // zero.
    EXPECT_EQ(flat.fraction(100), 0.5);
}

TEST(NotchGeometry, KeepsSpansOnTheVisibleEdge) {
    const NotchGeometry top = geometryOn(plainScreen(), NotchEdge::top);
    // A 100-long span centred at 10 is pushed in until its half-length of 50 fits, giving a centre
    // of 50. Centred at 1430, it is pushed back to 1440 − 50.
    EXPECT_EQ(top.clampToVisible(10, 100), 50);
    EXPECT_EQ(top.clampToVisible(1430, 100), 1390);
    EXPECT_EQ(top.clampToVisible(700, 100), 700);
    EXPECT_EQ(top.clampToVisible(10, 2000), 720); // longer than the edge: the middle
}

TEST(NotchGeometry, KeepsSpansOffTheCameraHousing) {
    const NotchGeometry centred = geometryOn(notchedScreen(), NotchEdge::top);
    // The band is the housing's 640–800 widened by 8 on each side.
    ASSERT_EQ(centred.notchBand(), (AxisRange{632, 808}));
    EXPECT_FALSE(centred.overlapsNotchBand(600, 632)); // touching is no overlap
    EXPECT_TRUE(centred.overlapsNotchBand(600, 632.5));
    // Centred exactly on the band's middle: equal distances go to the right-hand side.
    EXPECT_EQ(centred.tabCenter(), 808 + 37.5);
    // Left of the middle: the nearer side, the left one.
    EXPECT_EQ(geometryOn(notchedScreen(), NotchEdge::top, TextSize::standard, 0.49).tabCenter(),
              632 - 37.5);
    // Only the top edge has the band.
    EXPECT_EQ(geometryOn(notchedScreen(), NotchEdge::bottom).notchBand(), std::nullopt);
    // Without a band, the bottom tab keeps the plain middle of 720.
    EXPECT_EQ(geometryOn(notchedScreen(), NotchEdge::bottom).tabCenter(), 720);

    // A span that fits on neither side stays over the housing.
    NotchGeometry narrow = centred;
    narrow.visibleFrame = QRectF(600, 0, 240, 875);
    // A visible frame from 600 to 840 leaves 32 on each side of the band, less than the 75 the
    // span needs.
    EXPECT_EQ(narrow.clampAlongEdge(720, 75), 720);
    // Only one side fits: that one.
    narrow.visibleFrame = QRectF(580, 0, 360, 875);
    // A visible frame from 580 to 940 leaves 52 on the left, which is too short, and 132 on the
    // right, so the span goes to 808 + 37.5.
    EXPECT_EQ(narrow.clampAlongEdge(700, 75), 845.5);
}

// One row: the edge, the visible frame given to the plain screen, the text size, the stored
// position and the expected sentence.
struct DescriptionCase {
    const char* name;
    NotchEdge edge;
    QRectF visibleFrame;
    TextSize size;
    std::optional<qreal> position;
    QString text;
};

using pellans::test::PrintTo;

class PositionDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(PositionDescription, SaysWhereTheTabSits) {
    const DescriptionCase& c = GetParam();
    ScreenDescription screen = plainScreen();
    screen.visibleFrame = c.visibleFrame;
    EXPECT_EQ(geometryOn(screen, c.edge, c.size, c.position).positionDescription(), c.text);
}

// The plain screen's own visible frame, used by the rows that don't change it.
const QRectF usual(0, 0, 1440, 875);

// The rows show that an unset position, a NaN or an infinite position all read as halfway, and so
// does 0.499. A fraction of 0 on a 1000-high frame is clamped so the tab fits, which lands it 3%
// down.
INSTANTIATE_TEST_SUITE_P(
    Table, PositionDescription,
    ::testing::Values(
        DescriptionCase{"LeftAbsent", NotchEdge::left, usual, TextSize::standard, std::nullopt,
                        u"Halfway down the left edge"_s},
        DescriptionCase{"TopQuarter", NotchEdge::top, usual, TextSize::standard, 0.25,
                        u"25% of the way along the top edge"_s},
        DescriptionCase{"RightPushedToTheTop", NotchEdge::right, QRectF(0, 0, 1440, 1000),
                        TextSize::small, 0.0, u"3% of the way down the right edge"_s},
        DescriptionCase{"BottomAlmostHalf", NotchEdge::bottom, usual, TextSize::standard, 0.499,
                        u"Halfway along the bottom edge"_s},
        DescriptionCase{"NotANumberIsTheMiddle", NotchEdge::left, usual, TextSize::standard,
                        std::numeric_limits<qreal>::quiet_NaN(), u"Halfway down the left edge"_s},
        DescriptionCase{"InfinityIsTheMiddle", NotchEdge::top, usual, TextSize::standard,
                        std::numeric_limits<qreal>::infinity(), u"Halfway along the top edge"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotchGeometry, DescribesATabMovedBesideTheCameraHousing) {
    // The middle falls on the band, so the tab sits right of it: 845.5 / 1440.
    EXPECT_EQ(geometryOn(notchedScreen(), NotchEdge::top).positionDescription(),
              u"59% of the way along the top edge"_s);
}

// Positions that are not finite must give the same frames as an unset position, and a finite step.
TEST(NotchGeometry, APositionThatIsNoNumberGivesFiniteFrames) {
    for (const qreal bad :
         {std::numeric_limits<qreal>::quiet_NaN(), -std::numeric_limits<qreal>::infinity()}) {
        const NotchGeometry geometry =
            geometryOn(plainScreen(), NotchEdge::right, TextSize::standard, bad);
        const NotchGeometry middle = geometryOn(plainScreen(), NotchEdge::right);
        EXPECT_TRUE(sameRect(geometry.panelFrame(3), middle.panelFrame(3)));
        EXPECT_TRUE(sameRect(geometry.tab(), middle.tab()));
        EXPECT_TRUE(std::isfinite(geometry.stepped(1)));
    }
}

TEST(NotchGeometry, StepsFivePercentAlongTheEdge) {
    const NotchGeometry left = geometryOn(plainScreen(), NotchEdge::left);
    // A step is 5% of the edge: on the left edge +1 takes the fraction from 0.5 to 0.55.
    EXPECT_DOUBLE_EQ(left.stepped(1), 0.55); // +1 moves down
    EXPECT_DOUBLE_EQ(left.stepped(-1), 0.45);
    const NotchGeometry top = geometryOn(plainScreen(), NotchEdge::top);
    EXPECT_DOUBLE_EQ(top.stepped(1), 0.55); // +1 moves right
}

TEST(NotchGeometry, AStepAtAnEndChangesNothing) {
    for (const NotchEdge edge : allNotchEdges) {
        // At either end, a step outward only returns the fraction of the clamped tab centre.
        for (const auto& [position, steps] : {std::pair{0.0, -1}, std::pair{1.0, 1}}) {
            const NotchGeometry g = geometryOn(plainScreen(), edge, TextSize::standard, position);
            EXPECT_EQ(g.stepped(steps), g.fraction(g.tabCenter()))
                << rawValue(edge).toStdString() << position;
        }
    }
}

TEST(NotchGeometry, AStepOntoTheCameraHousingLandsPastIt) {
    // The tab sits left of the band; 5 % further would put it on the band.
    const NotchGeometry g = geometryOn(notchedScreen(), NotchEdge::top, TextSize::standard, 0.49);
    // Five percent past the tab lands on the band, so the step carries on to the band's right side
    // at 845.5. From there, a step back lands on the left side at 594.5.
    ASSERT_EQ(g.tabCenter(), 594.5);
    EXPECT_DOUBLE_EQ(g.stepped(1), 845.5 / 1440);
    const NotchGeometry right = geometryOn(notchedScreen(), NotchEdge::top);
    EXPECT_DOUBLE_EQ(right.stepped(-1), 594.5 / 1440);
}

TEST(NotchGeometry, AStepOnAZeroLengthEdgeReturns) {
    ScreenDescription screen = plainScreen();
    screen.visibleFrame = QRectF(0, 0, 1440, 0);
    // A zero-height visible frame gives the side edges zero length, so any step returns 0.5.
    EXPECT_EQ(geometryOn(screen, NotchEdge::left).stepped(1), 0.5);
    EXPECT_EQ(geometryOn(screen, NotchEdge::right, TextSize::small, 0.2).stepped(-1), 0.5);
    // A step too small to move a coordinate that far from the origin returns too.
    screen.visibleFrame = QRectF(1e9, 0, 1e-9, 875);
    const NotchGeometry tiny = geometryOn(screen, NotchEdge::bottom);
    // Near x = 1e9, five percent of 1e-9 is lost to rounding, so the step leaves the current
    // fraction as it is.
    EXPECT_EQ(tiny.stepped(1), tiny.fraction(tiny.tabCenter()));
}

TEST(NotchGeometry, BuildsEveryFrameAtTheStandardSize) {
    const NotchGeometry g = geometryOn(plainScreen(), NotchEdge::top);
    // At standard size the tab is 75 long, centred on 720 (682.5 to 757.5) and 8 deep against the
    // screen top at 900.
    EXPECT_EQ(g.tabLength(), 75);
    EXPECT_EQ(g.tab(), QRectF(682.5, 892, 75, 8));
    // The badge is 32 wide and centred on 720 (704 to 736), reaching from 854 up to 900.
    EXPECT_EQ(g.badge(), QRectF(704, 854, 32, 46));
    EXPECT_DOUBLE_EQ(g.controlsReach(), 52.2);
    EXPECT_EQ(g.columnLength(4), 290);
    // The strip is centred on 720 and is wider than the 290 column by controlsReach on each side:
    // 290 + 2 × 52.2 = 394.4.
    EXPECT_EQ(g.strip(4), QRectF(720 - 197.2, 849, 394.4, 51));
    // The column is centred, 720 − 145 = 575. Its 60-wide cells start 25 in, at 600, and each cell
    // starts 60 after the previous one, so the fourth starts at 780.
    EXPECT_EQ(g.column(4), QRectF(575, 849, 290, 51));
    EXPECT_EQ(g.cell(0, 4), QRectF(600, 849, 60, 51));
    EXPECT_EQ(g.cell(3, 4), QRectF(780, 849, 60, 51));
    EXPECT_EQ(g.gear(4), QRectF(863.5, 855.5, 33, 33));
    // The grip starts where the gear ends and ends controlsReach beyond the column.
    EXPECT_EQ(g.grip(4), QRectF(896.5, 857.3375, 20.7, 29.325));
    EXPECT_DOUBLE_EQ(g.grip(4).right(), 865 + g.controlsReach());
    // Cards hang below the column with their top edge at 832. At the largest height, 630, a card
    // reaches down to 202, which is the panel frame's bottom.
    EXPECT_EQ(g.card(0, 4, 120), QRectF(411.5, 712, 437, 120));
    EXPECT_EQ(g.pointer(0, 4, 120), QPointF(630, 842));
    // Every card at its largest height, 70 % of 900.
    EXPECT_EQ(g.panelFrame(4), QRectF(411.5, 202, 617, 698));
}

TEST(NotchGeometry, BadgeIsUprightOnEveryEdge) {
    for (const NotchEdge edge : allNotchEdges) {
        const QRectF badge = geometryOn(plainScreen(), edge).badge();
        // The badge keeps its upright 32 × 46 size instead of rotating with the edge.
        EXPECT_EQ(badge.size(), QSizeF(32, 46)) << rawValue(edge).toStdString();
    }
}

TEST(NotchGeometry, KeepsCardsBetweenTheirSmallestHeightAndSeventyPercent) {
    const NotchGeometry small = geometryOn(plainScreen(), NotchEdge::top, TextSize::small);
    // With small text, a height of 10 is raised to the smallest card height, 50, and a height of
    // 1000 is cut to 630, which is 70% of 900.
    EXPECT_EQ(small.card(0, 2, 10).height(), 50);
    EXPECT_EQ(small.card(0, 2, 1000).height(), 630);
    ScreenDescription odd = plainScreen();
    odd.frame = QRectF(0, 0, 1440, 901); // 630.7 is cut down to 630
    // On a 901-high screen, 70% is 630.7, which is cut down to 630 on a side edge as well.
    EXPECT_EQ(geometryOn(odd, NotchEdge::right, TextSize::small).card(0, 2, 1000).height(), 630);
    // On a side edge the height runs along the edge and the width across it.
    EXPECT_EQ(geometryOn(plainScreen(), NotchEdge::left).card(0, 2, 200).size(), QSizeF(437, 200));
}

TEST(NotchGeometry, OrdersCellsAndControlsByEdge) {
    for (const NotchEdge edge : allNotchEdges) {
        const NotchGeometry g = geometryOn(plainScreen(), edge);
        const AxisRange column = alongSpan(edge, g.column(3));
        const qreal first = alongSpan(edge, g.cell(0, 3)).middle();
        const qreal last = alongSpan(edge, g.cell(2, 3)).middle();
        const qreal gear = alongSpan(edge, g.gear(3)).middle();
        const qreal grip = alongSpan(edge, g.grip(3)).middle();
        SCOPED_TRACE(rawValue(edge).toStdString());
        // On side edges, y grows upward, so the first cell has the larger coordinate and the
        // controls come before the column start.
        if (isVertical(edge)) {
            // Top down (y grows upward here), the controls below the last cell.
            EXPECT_GT(first, last);
            EXPECT_LT(gear, column.start);
            EXPECT_LT(grip, gear);
        } else {
            EXPECT_LT(first, last);
            EXPECT_GT(gear, column.end);
            EXPECT_GT(grip, gear);
        }
        // The column lies flush against its edge: on top against the screen's top, elsewhere
        // inside the visible frame.
        const QRectF col = g.column(3);
        // On top, the column is flush with y = 900, the screen's top, rather than the visible
        // frame's 875.
        switch (edge) {
        case NotchEdge::top:
            EXPECT_EQ(col.bottom(), 900);
            break;
        case NotchEdge::left:
            EXPECT_EQ(col.left(), 0);
            break;
        case NotchEdge::right:
            EXPECT_EQ(col.right(), 1440);
            break;
        case NotchEdge::bottom:
            EXPECT_EQ(col.top(), 0);
            break;
        }
    }
}

TEST(NotchGeometry, PanelFrameHoldsEveryCardAtItsLargestHeight) {
    const NotchGeometry g = geometryOn(plainScreen(), NotchEdge::right);
    const QRectF frame = g.panelFrame(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(containsRect(frame, g.card(i, 3, 1e9))) << i;
    EXPECT_TRUE(containsRect(QRectF(0, 0, 1440, 900), frame));
}

TEST(NotchGeometry, ComparesExactly) {
    const NotchGeometry a = geometryOn(plainScreen(), NotchEdge::top);
    NotchGeometry b = a;
    EXPECT_EQ(a, b);
    // A width change of 1e-9 must break equality, so operator== compares the values exactly.
    b.screenFrame.setWidth(1440 + 1e-9); // QRectF's own comparison would call these equal
    EXPECT_FALSE(a == b);
    b = a;
    // A set position of 0.5 differs from an unset position, even though both describe the middle.
    b.position = 0.5;
    EXPECT_FALSE(a == b);
}

// update returns the new on-notch state only when it flips, and nullopt otherwise. (25, 5) enters
// the second rectangle, (15, 5) falls in the gap and (5, 5) is in the first. An empty list means
// off the notch.
TEST(NotchHover, ReportsOnlyChanges) {
    NotchHover hover;
    const QList<QRectF> rects{QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10)};
    EXPECT_EQ(hover.update(rects, QPointF(25, 5)), true);
    EXPECT_EQ(hover.update(rects, QPointF(26, 5)), std::nullopt);
    EXPECT_EQ(hover.update(rects, QPointF(15, 5)), false);
    EXPECT_EQ(hover.update(rects, QPointF(5, 5)), true);
    EXPECT_EQ(hover.update({}, QPointF(5, 5)), false);
    EXPECT_FALSE(hover.isOnNotch);
    EXPECT_EQ(hover.update({}, QPointF(5, 5)), std::nullopt);
}

} // namespace notchgeometrytest
