/*
 * Checks NotchStage, the window-space layout built from a NotchGeometry, a list of cell IDs and
 * CardHeights, and CardHeights itself. NotchStage::make converts the rectangles the geometry
 * builds into the panel window's coordinates; the other methods answer from that stored layout:
 * hot regions per phase, the focus under a pointer, carrying a focus into a new stage, and the
 * folding, grip and bead values for an animation progress. Most expected numbers come from the
 * four-cell top-edge stage at standard size, whose rectangles
 * ConvertsEveryBuilderIntoWindowCoordinates spells out.
 */
#include "app/notchgeometry/NotchStage.h"
#include "tests/notchgeometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::geometryOn;
using pellans::test::plainScreen;
using Phase = NotchPresence::Phase;

namespace notchstagetest {

const QStringList fourCells{u"a"_s, u"b"_s, u"c"_s, u"d"_s};

// Four cells on the top edge at the standard size. In screen space the panel frame is
// (411.5, 202, 617, 698), so a window point (x, y) is the screen point (411.5 + x, 900 - y).
NotchStage topStage(const CardHeights& heights = {}, const QStringList& cells = fourCells) {
    // Empty heights by default, so every card is at the unmeasured height of 120.
    return NotchStage::make(geometryOn(plainScreen(), NotchEdge::top), cells, heights);
}

// A rectangle of a stage's window space in screen coordinates.
QRectF onScreen(const NotchStage& stage, const QRectF& r) {
    // The window's y runs from the frame's top edge while screen y runs upward, so the rectangle's
    // bottom is flipped against the frame's bottom; the tab (271, 0, 75, 8) lands at (682.5, 892,
    // 75, 8).
    return {stage.frame.x() + r.x(), stage.frame.bottom() - r.bottom(), r.width(), r.height()};
}

// Tab, badge and column are all centred on x 308.5, half the frame's 617 width; cell 0 starts 25
// inside the column, and pointers[0] sits at cell 0's centre, 188.5 + 30 = 218.5.
TEST(NotchStage, ConvertsEveryBuilderIntoWindowCoordinates) {
    const NotchGeometry geometry = geometryOn(plainScreen(), NotchEdge::top);
    const NotchStage stage = topStage();
    EXPECT_EQ(stage.edge, NotchEdge::top);
    EXPECT_EQ(stage.metrics, NotchMetrics{TextSize::standard});
    EXPECT_EQ(stage.frame, QRectF(411.5, 202, 617, 698));
    EXPECT_EQ(stage.tab, QRectF(271, 0, 75, 8));
    EXPECT_EQ(stage.badge, QRectF(292.5, 0, 32, 46));
    EXPECT_EQ(stage.column, QRectF(163.5, 0, 290, 51));
    EXPECT_EQ(stage.cellIDs, fourCells);
    ASSERT_EQ(stage.cells.size(), 4);
    ASSERT_EQ(stage.cards.size(), 4);
    ASSERT_EQ(stage.pointers.size(), 4);
    EXPECT_EQ(stage.cells[0], QRectF(188.5, 0, 60, 51));
    EXPECT_EQ(stage.cards[0], QRectF(0, 68, 437, 120)); // unmeasured: 120
    EXPECT_EQ(stage.pointers[0], QPointF(218.5, 58));
    for (int i = 0; i < 4; ++i) {
        // Mapping each window rectangle back with onScreen must give exactly what the geometry
        // builds, for every cell and card.
        EXPECT_EQ(onScreen(stage, stage.cells[i]), geometry.cell(i, 4));
        EXPECT_EQ(onScreen(stage, stage.cards[i]), geometry.card(i, 4, 120));
    }
    EXPECT_EQ(onScreen(stage, stage.gear), geometry.gear(4));
    EXPECT_EQ(onScreen(stage, stage.grip), geometry.grip(4));
}

// set takes the height first and the cell ID second; only "b" is measured, so card 0 keeps 120.
// Stage equality includes the heights, so a stage without them differs.
TEST(NotchStage, UsesMeasuredCardHeights) {
    CardHeights heights;
    heights.set(200, u"b"_s);
    const NotchStage stage = topStage(heights);
    EXPECT_EQ(stage.cards[0].height(), 120);
    EXPECT_EQ(stage.cards[1].height(), 200);
    EXPECT_EQ(stage, topStage(heights));
    EXPECT_FALSE(stage == topStage());
}

// Heights are stored as their ceiling: 80.2 becomes 81. set returns whether the stored value
// changed, so 81 and 80.7, which also rounds to 81, return false, lowering to 80 returns true, and
// NaN is refused and leaves 80.
TEST(CardHeights, StoresHeightsRoundedUp) {
    CardHeights heights;
    EXPECT_TRUE(heights.set(80.2, u"a"_s));
    EXPECT_EQ(heights.measured.value(u"a"_s), 81);
    EXPECT_FALSE(heights.set(81, u"a"_s));
    EXPECT_FALSE(heights.set(80.7, u"a"_s));
    EXPECT_TRUE(heights.set(80, u"a"_s));
    EXPECT_FALSE(heights.set(std::nan(""), u"a"_s));
    EXPECT_EQ(heights.measured.value(u"a"_s), 80);
}

// Folded, only the padded tab is hot; the first flag adds the badge, and with both flags set the
// badge is merged with the tab into one rectangle, the case the layout sees as a badge on glass.
TEST(NotchStage, HotRegionsWhileFolded) {
    const NotchStage stage = topStage();
    const QRectF padded = stage.tabHotRect();
    for (const Phase phase : {Phase::collapsed, Phase::opening}) {
        EXPECT_TRUE(sameRects(stage.hotRegions(phase, {}, false, false), {padded}));
        EXPECT_TRUE(sameRects(stage.hotRegions(phase, {}, true, false), {padded, stage.badge}));
        EXPECT_TRUE(sameRects(stage.hotRegions(phase, {}, true, true),
                              {padded, unionRect(stage.tab, stage.badge)}));
    }
}

// Open or collapsing adds the column; a focus with the gear out adds the gear and the union of
// gear and grip, and a cell focus adds that card's hot rectangle and its shrunk rectangle.
TEST(NotchStage, HotRegionsWhileOpen) {
    const NotchStage stage = topStage();
    const QRectF padded = stage.tabHotRect();
    EXPECT_TRUE(sameRects(stage.hotRegions(Phase::open, {}, true, false),
                          {padded, stage.badge, stage.column}));
    EXPECT_TRUE(
        sameRects(stage.hotRegions(Phase::collapsing, {}, false, false), {padded, stage.column}));
    // NotchFocus is positional: the cell, three flags read in
    // FocusFollowsThePointerThroughCellsGearAndGrip as gear out, grip out and pointer on the grip,
    // then the shrunk rectangle.
    const NotchFocus controls{std::nullopt, true, true, false, std::nullopt};
    EXPECT_TRUE(sameRects(stage.hotRegions(Phase::open, controls, false, false),
                          {padded, stage.column, stage.gear, unionRect(stage.gear, stage.grip)}));
    const QRectF card = *stage.cardHotRect(u"b"_s);
    const NotchFocus cell{u"b"_s, false, false, false, QRectF(1, 2, 3, 4)};
    EXPECT_TRUE(sameRects(stage.hotRegions(Phase::open, cell, false, false),
                          {padded, stage.column, card, QRectF(1, 2, 3, 4)}));
    // A cell the stage does not hold adds nothing.
    EXPECT_TRUE(sameRects(stage.hotRegions(Phase::open, NotchFocus::ofCell(u"x"_s), false, false),
                          {padded, stage.column}));
}

// On the top edge the tab grows 9 on each side along it and 9 away from the edge only, (262, 0,
// 93, 17); at large text every edge gets 20 along and 10 across, and the side against the screen
// edge stays put: the start on top and left, the end on bottom and right.
TEST(NotchStage, PadsTheTabAwayFromTheEdgeOnly) {
    const NotchStage top = topStage();
    EXPECT_EQ(top.tabHotRect(), QRectF(271 - 9, 0, 75 + 18, 8 + 9));
    for (const NotchEdge edge : allNotchEdges) {
        const NotchStage stage = NotchStage::make(geometryOn(plainScreen(), edge, TextSize::large),
                                                  {u"a"_s}, CardHeights{});
        const QRectF hot = stage.tabHotRect();
        const AxisRange tabAcross = acrossSpan(edge, stage.tab);
        const AxisRange hotAcross = acrossSpan(edge, hot);
        SCOPED_TRACE(rawValue(edge).toStdString());
        EXPECT_EQ(alongSpan(edge, hot).length(), alongSpan(edge, stage.tab).length() + 20);
        EXPECT_EQ(hotAcross.length(), tabAcross.length() + 10);
        // The side against the screen edge stays where the tab's is.
        if (edge == NotchEdge::top || edge == NotchEdge::left)
            EXPECT_EQ(hotAcross.start, tabAcross.start);
        else
            EXPECT_EQ(hotAcross.end, tabAcross.end);
    }
    // At the top end of a side edge the padding is cut to the panel.
    const NotchStage pushed = NotchStage::make(
        geometryOn(plainScreen(), NotchEdge::left, TextSize::standard, 0.0), {u"a"_s}, {});
    // Position 0.0 puts the tab at the top end of the left edge, so the along-edge padding below
    // the panel's top is cut: 75 + 9 rather than 75 + 18.
    ASSERT_EQ(pushed.tab.y(), 0);
    EXPECT_EQ(pushed.tabHotRect(), QRectF(0, 0, 8 + 9, 75 + 9));
}

// The gap runs from the column's far side at 51 to the card's near side at 68; the card's hot
// rectangle joins the card with a 17-deep, 437-wide bridge across that gap, and a cell the stage
// does not hold has none.
TEST(NotchStage, BridgesACardToTheColumn) {
    const NotchStage stage = topStage();
    EXPECT_EQ(stage.cardGap(stage.cards[1]), (AxisRange{51, 68}));
    EXPECT_EQ(stage.cardHotRect(u"b"_s),
              unionRect(stage.cards[1], QRectF(stage.cards[1].x(), 51, 437, 17)));
    EXPECT_EQ(stage.cardHotRect(u"x"_s), std::nullopt);
    // On the bottom and right edges the card lies on the other side of the column.
    const NotchStage right =
        NotchStage::make(geometryOn(plainScreen(), NotchEdge::right), fourCells, {});
    // On the right edge the gap runs from card 0's right side to the column's left side.
    const AxisRange gap = right.cardGap(right.cards[0]);
    EXPECT_EQ(gap.end, right.column.left());
    EXPECT_EQ(gap.start, right.cards[0].right());
}

// The first band widens from the column's left, 163.5, to cell 0's right, 248.5, and the last from
// cell 3's left, 368.5, to the column's right, 453.5; the middle bands equal their cells. The gear
// zone is the column's last 45, 408.5 to 453.5.
TEST(NotchStage, CellBandsCoverTheColumnsEnds) {
    const NotchStage stage = topStage();
    const QList<QRectF> bands = stage.cellBands();
    ASSERT_EQ(bands.size(), 4);
    EXPECT_EQ(bands[0], QRectF(163.5, 0, 85, 51));
    EXPECT_EQ(bands[1], stage.cells[1]);
    EXPECT_EQ(bands[3], QRectF(368.5, 0, 85, 51));
    EXPECT_EQ(stage.gearZone(), QRectF(453.5 - 45, 0, 45, 51));
}

TEST(NotchStage, FocusFollowsThePointerThroughCellsGearAndGrip) {
    const NotchStage stage = topStage();
    // In the inset before cell 0.
    EXPECT_EQ(stage.focus(QPointF(170, 20), {}), NotchFocus::ofCell(u"a"_s));
    // In the inset after the last cell: the last cell, and the gear comes out.
    const NotchFocus nearGear = stage.focus(QPointF(450, 20), {});
    EXPECT_EQ(nearGear, (NotchFocus{u"d"_s, true, false, false, std::nullopt}));
    // Onto the gear: the grip comes out, the pointer is not on it yet.
    const NotchFocus onGear = stage.focus(QPointF(470, 20), nearGear);
    EXPECT_EQ(onGear, (NotchFocus{std::nullopt, true, true, false, std::nullopt}));
    // Onto the grip.
    const NotchFocus onGrip = stage.focus(QPointF(495, 25), onGear);
    EXPECT_EQ(onGrip, (NotchFocus{std::nullopt, true, true, true, std::nullopt}));
    // The grip is not reachable before the gear is out.
    EXPECT_EQ(stage.focus(QPointF(495, 25), nearGear),
              (NotchFocus{u"d"_s, false, false, false, std::nullopt}));
    // Back into a cell band hides both.
    EXPECT_EQ(stage.focus(QPointF(300, 20), onGrip), NotchFocus::ofCell(u"b"_s));
    // Over the open card: the cell stays, the controls go.
    const NotchFocus overCard = stage.focus(QPointF(100, 100), nearGear);
    // (100, 100) lies over the cards, which start at y 68, so the previous cell "d" stays while
    // the gear goes.
    EXPECT_EQ(overCard, NotchFocus::ofCell(u"d"_s));
}

// The shrunk rectangle spans y 60 to 360: at y 300 the focus is kept whole, and at y 400 only the
// rectangle is dropped while the cell stays.
TEST(NotchStage, KeepsAShrunkCardHotWhileThePointerIsInside) {
    const NotchFocus withShrunk{u"a"_s, false, false, false, QRectF(0, 60, 400, 300)};
    const NotchStage stage = topStage();
    EXPECT_EQ(stage.focus(QPointF(10, 300), withShrunk), withShrunk);
    EXPECT_EQ(stage.focus(QPointF(10, 400), withShrunk), NotchFocus::ofCell(u"a"_s));
}

TEST(NotchStage, CarriesAShrinkingCardIntoTheNewWindowSpace) {
    CardHeights tall;
    tall.set(300, u"a"_s);
    const NotchStage before = topStage(tall);
    CardHeights small;
    small.set(100, u"a"_s);
    // A fifth cell moves the panel, so the two window spaces differ.
    const QStringList fiveCells = fourCells + QStringList{u"e"_s};
    // A card shrinking from 300 to 100 alongside a fifth cell, so the carry must convert between
    // two different window spaces.
    const NotchStage after = topStage(small, fiveCells);
    ASSERT_FALSE(sameRect(before.frame, after.frame));

    const NotchFocus carried = after.carryFocus(NotchFocus::ofCell(u"a"_s), before);
    EXPECT_EQ(carried.cell, u"a"_s);
    ASSERT_TRUE(carried.shrunkFrom);
    // The same place on the screen as the old card's hot rectangle.
    EXPECT_EQ(onScreen(after, *carried.shrunkFrom), onScreen(before, *before.cardHotRect(u"a"_s)));
    // It stays hot once open, until the pointer leaves it.
    EXPECT_TRUE(after.hotRegions(Phase::open, carried, false, false).contains(*carried.shrunkFrom));
    // 100 below the old rectangle's centre is still inside it but outside the smaller new card, so
    // only the carried rectangle holds the focus there; (600, 600) leaves it and drops it.
    const QPointF inside = carried.shrunkFrom->center() + QPointF(0, 100);
    ASSERT_FALSE(containsPoint(*after.cardHotRect(u"a"_s), inside));
    EXPECT_EQ(after.focus(inside, carried).shrunkFrom, carried.shrunkFrom);
    EXPECT_EQ(after.focus(QPointF(600, 600), carried).shrunkFrom, std::nullopt);

    // A growing card leaves nothing behind; the flags travel unchanged.
    const NotchFocus grown =
        before.carryFocus(NotchFocus{u"a"_s, true, true, true, std::nullopt}, topStage(small));
    // Carrying into a stage where the card grew adds no rectangle and changes none of the flags.
    EXPECT_EQ(grown, (NotchFocus{u"a"_s, true, true, true, std::nullopt}));
}

// Cell "a" is gone from the new stage, so the focus loses its cell, yet its old rectangle still
// maps to the same screen place.
TEST(NotchStage, DropsACellThatLeftButCarriesItsShrunkRectangle) {
    const NotchStage before = topStage();
    const NotchStage after = topStage({}, {u"b"_s, u"c"_s});
    const QRectF old(10, 70, 100, 100);
    const NotchFocus carried = after.carryFocus({u"a"_s, false, false, false, old}, before);
    EXPECT_EQ(carried.cell, std::nullopt);
    ASSERT_TRUE(carried.shrunkFrom);
    EXPECT_EQ(onScreen(after, *carried.shrunkFrom), onScreen(before, old));
}

// Progress is clamped to 0 to 1 and interpolated linearly: at 0.5 the frame is (217.25, 0, 182.5,
// 29.5), the join goes from 2 (8 with the badge) to 18, reaching 10 halfway, and the corner starts
// at 4, 8 with the badge, and rises to 14.
TEST(NotchStage, UnfoldsFromTheTabToTheColumn) {
    const NotchStage stage = topStage();
    EXPECT_EQ(stage.unfoldingFrame(false, 0), stage.tab);
    EXPECT_EQ(stage.unfoldingFrame(true, -1), unionRect(stage.tab, stage.badge));
    EXPECT_EQ(stage.unfoldingFrame(false, 1), stage.column);
    EXPECT_EQ(stage.unfoldingFrame(true, 2), stage.column);
    EXPECT_EQ(stage.unfoldingFrame(false, 0.5),
              QRectF((271 + 163.5) / 2, 0, (75 + 290) / 2.0, (8 + 51) / 2.0));

    EXPECT_EQ(stage.unfoldingJoin(false, 0), 2);
    EXPECT_EQ(stage.unfoldingJoin(true, 0), 8);
    EXPECT_EQ(stage.unfoldingJoin(false, 1), 18);
    EXPECT_EQ(stage.unfoldingJoin(false, 0.5), 10);
    EXPECT_EQ(stage.unfoldingCorner(false, 0), 4); // half the tab's depth
    EXPECT_EQ(stage.unfoldingCorner(true, 0), 8);
    EXPECT_EQ(stage.unfoldingCorner(true, 1), 14);

    EXPECT_EQ(stage.columnSlot(false, 1), stage.column);
    // Folded, the column of cells waits beyond the screen edge, against the tab's inner side.
    const QRectF folded = stage.columnSlot(false, 0);
    // Folded, the column is centred on the tab's centre, 308.5, giving x 163.5, and spans y −43 to
    // 8, so its far side meets the tab's inner side at 8.
    EXPECT_EQ(folded, QRectF(271 + 37.5 - 145, 8 - 51, 290, 51));
    for (const NotchEdge edge : allNotchEdges) {
        const NotchStage s =
            NotchStage::make(geometryOn(plainScreen(), edge), fourCells, CardHeights{});
        EXPECT_EQ(s.columnSlot(true, 1), s.column) << rawValue(edge).toStdString();
        EXPECT_EQ(s.gearSide(), 1) << rawValue(edge).toStdString();
    }
}

// Progress at or below 0 gives the second argument and at or above 0.8 the third; between them it
// overshoots, at 0.6 reaching 10 × (1 + 0.18 × 0.7071) ≈ 11.27.
TEST(NotchStage, GripTravelsOutOvershootsAndSettles) {
    EXPECT_EQ(NotchStage::gripTravel(0, 3, 10), 3);
    EXPECT_EQ(NotchStage::gripTravel(-1, 3, 10), 3);
    EXPECT_DOUBLE_EQ(NotchStage::gripTravel(0.6, 3, 10),
                     (1 + 0.18 * std::sin(0.75 * std::numbers::pi)) * 10);
    EXPECT_EQ(NotchStage::gripTravel(0.8, 3, 10), 10);
    EXPECT_EQ(NotchStage::gripTravel(5, 3, 10), 10);
    EXPECT_GT(NotchStage::gripTravel(0.7, 3, 10), 10);

    const NotchStage stage = topStage();
    // The grip's anchor starts inside the gear and reaches the grip's centre by 0.8.
    EXPECT_TRUE(containsPoint(stage.gear, stage.gripAnchor(0)));
    EXPECT_EQ(stage.gripAnchor(0.8), stage.grip.center());
    EXPECT_EQ(stage.gripAnchor(1), stage.grip.center());
}

TEST(NotchStage, BeadsSeparateIntoTwoLinesOfThree) {
    const NotchStage stage = topStage();
    for (const GooBead& bead : stage.gooBeads(0, 0)) {
        EXPECT_EQ(bead.middle, stage.gripAnchor(0));
        EXPECT_EQ(bead.radius, 0);
        EXPECT_EQ(bead.spread, 0);
    }
    // Bead spacing 8.625 and final radius 2.5875; the six beads sit at ±half a spacing along the
    // edge and at −1, 0 and +1 spacings across it.
    const qreal s = 7.5 * 1.15;
    const qreal r = 4.5 * 1.15 / 2;
    const std::array<GooBead, 6> out = stage.gooBeads(1, 0);
    const QPointF anchor = stage.grip.center();
    // On the top edge along is x and across is y.
    const QPointF offsets[6] = {{-0.5 * s, -s}, {-0.5 * s, 0}, {-0.5 * s, s},
                                {0.5 * s, -s},  {0.5 * s, 0},  {0.5 * s, s}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(out[k].middle, anchor + offsets[k]) << k;
        EXPECT_DOUBLE_EQ(out[k].radius, r) << k;
        EXPECT_EQ(out[k].spread, 1) << k;
    }
    // A second argument of 1 makes each bead 1.3 times larger.
    EXPECT_DOUBLE_EQ(stage.gooBeads(1, 1)[0].radius, 1.3 * r);
    // While merged a bead is 2.9 times its final size, and each starts a little later.
    const std::array<GooBead, 6> early = stage.gooBeads(0.2, 0);
    EXPECT_DOUBLE_EQ(early[0].radius, 2.9 * r);
    const std::array<GooBead, 6> mid = stage.gooBeads(0.5, 0);
    EXPECT_GT(mid[0].spread, mid[5].spread);
}

} // namespace notchstagetest
