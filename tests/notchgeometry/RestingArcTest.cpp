/*
 * Checks the resting arc's shape and stroke across progress, edge and scale, then checks which
 * presence phases count as expanded and the shared animation timings. Every arc case derives from
 * topArc, copying it and changing the edge where needed, and compares points within 1e-9.
 */
#include "app/notchgeometry/RestingArc.h"
#include "app/notchgeometry/NotchAnimations.h"
#include "app/notchgeometry/NotchPresence.h"
#include "tests/notchgeometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace pellans;

namespace restingarctest {

// This arc is centred at (100, 100) and its ends lie 10 away. At full scale its line is 2 wide and
// its bead is 6 wide.
const RestingArc topArc{NotchEdge::top, QPointF(100, 100), 10, 2, 3};

void expectNear(const QPointF& actual, const QPointF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

// The middle of the corner: a quarter circle of radius 3.7 about the centre moved 6.3 toward
// the edge (up) and 6.3 along it (left), at 45 degrees.
const qreal cornerOffset = 6.3 + 3.7 * std::numbers::sqrt2 / 2;
// cornerOffset is about 6.3 + 2.616 = 8.916, so the middle point is about (91.08, 91.08).
const QPointF cornerMiddle(100 - cornerOffset, 100 - cornerOffset);

// At progress 0 all 33 points collapse onto the corner's middle with zero width. Progress −2 gives
// the same line, so progress below 0 is held at 0.
TEST(RestingArc, StartsAsAnInvisibleDotAtTheCornersMiddle) {
    const RestingArc::Line line = topArc.line(0, 1);
    ASSERT_EQ(line.points.size(), 33);
    for (const QPointF& p : line.points)
        expectNear(p, cornerMiddle);
    EXPECT_EQ(line.width, 0);
    EXPECT_EQ(topArc.bead(0, 1).width, 0);
    EXPECT_EQ(topArc.line(-2, 1), line);
}

// Progress 3 matches progress 1. Index 16 is the middle of the 33 points and stays on the corner's
// middle.
TEST(RestingArc, ReachesBothEndsAtFullProgress) {
    const RestingArc::Line line = topArc.line(1, 1);
    ASSERT_EQ(line.points.size(), 33);
    expectNear(line.points.front(), QPointF(100, 90)); // toward the top edge
    expectNear(line.points.back(), QPointF(90, 100));  // along it
    expectNear(line.points[16], cornerMiddle);
    EXPECT_EQ(line.width, 2);
    EXPECT_EQ(topArc.line(3, 1), line);
    // The straight parts: the second point lies on the first straight, moving left.
    EXPECT_NEAR(line.points[1].y(), 90, 1e-9);
    EXPECT_LT(line.points[1].x(), 100);
}

// The first point always lies 10 toward the arc's own edge. The last point lies 10 along that
// edge: upward for left and right, leftward for top and bottom.
TEST(RestingArc, BendsTowardItsOwnEdge) {
    struct Case {
        NotchEdge edge;
        QPointF first;
        QPointF last;
    };
    const Case cases[] = {{NotchEdge::left, {90, 100}, {100, 90}},
                          {NotchEdge::right, {110, 100}, {100, 90}},
                          {NotchEdge::bottom, {100, 110}, {90, 100}}};
    for (const Case& c : cases) {
        RestingArc arc = topArc;
        arc.edge = c.edge;
        const RestingArc::Line line = arc.line(1, 1);
        SCOPED_TRACE(rawValue(c.edge).toStdString());
        expectNear(line.points.front(), c.first);
        expectNear(line.points.back(), c.last);
    }
}

// The second argument scales every point's offset from the centre, so 0.5 halves them while the
// line stays 2 wide. The bead is a single point at the centre, and its width does follow the
// scale, going from 6 to 3.
TEST(RestingArc, ScalesPointsButNotTheStroke) {
    const RestingArc::Line full = topArc.line(1, 1);
    const RestingArc::Line half = topArc.line(1, 0.5);
    for (int i = 0; i < 33; ++i)
        expectNear(half.points[i], QPointF(100, 100) + (full.points[i] - QPointF(100, 100)) / 2);
    EXPECT_EQ(half.width, full.width);
    EXPECT_EQ(topArc.bead(1, 1).width, 6);
    EXPECT_EQ(topArc.bead(1, 0.5).width, 3);
    EXPECT_EQ(topArc.bead(1, 0.5).points.size(), 1);
    EXPECT_EQ(topArc.bead(1, 0.5).points.front(), QPointF(100, 100));
}

// At progress 0.15 both strokes are half their full width: the line is 1 of 2 and the bead is 3 of
// 6.
TEST(RestingArc, ReachesHalfItsStrokeAtProgressPointFifteen) {
    EXPECT_DOUBLE_EQ(topArc.line(0.15, 1).width, 1);
    EXPECT_DOUBLE_EQ(topArc.bead(0.15, 1).width, 3);
}

// Opening does not count as expanded, but collapsing still does.
TEST(NotchPresence, IsExpandedWhileOpenOrFolding) {
    using Phase = NotchPresence::Phase;
    EXPECT_FALSE(NotchPresence{Phase::collapsed}.isExpanded());
    EXPECT_FALSE(NotchPresence{Phase::opening}.isExpanded());
    EXPECT_TRUE(NotchPresence{Phase::open}.isExpanded());
    EXPECT_TRUE(NotchPresence{Phase::collapsing}.isExpanded());
}

TEST(NotchAnimations, ShareTheirTimings) {
    EXPECT_EQ(NotchAnimations::focus.durationMs, 140);
    EXPECT_EQ(NotchAnimations::menu.durationMs, 160);
    EXPECT_EQ(NotchAnimations::row.durationMs, 120);
    const QEasingCurve inOut = NotchAnimations::focus.easing();
    // Focus uses an in-out curve: it passes 0.5 at the midpoint and lags at 0.2. Row uses an out
    // curve, which leads at 0.2 and ends at 1.
    EXPECT_NEAR(inOut.valueForProgress(0.5), 0.5, 1e-3);
    EXPECT_LT(inOut.valueForProgress(0.2), 0.2);
    const QEasingCurve out = NotchAnimations::row.easing();
    EXPECT_GT(out.valueForProgress(0.2), 0.2);
    EXPECT_NEAR(out.valueForProgress(1), 1, 1e-9);
}

} // namespace restingarctest
