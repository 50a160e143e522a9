/*
 * Tests the outline builders against hand-worked geometry. addTangentArc is checked on a rounded
 * corner and on cases where no arc fits. ColumnShape is checked for how it limits its radii and
 * which side it hangs from. CardShape is checked for where its pointer sits, and NotchShape for
 * which corners it rounds. Probe points near corners, fillets and pointers are tested for
 * containment on each of the four edges, and every path is checked for finite coordinates. A final
 * test draws all the shapes into a snapshot for a person to inspect.
 */
#include "app/notch/Shapes.h"

#include "tests/notch/Snapshots.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace pellans;
using namespace Qt::StringLiterals;

namespace shapestest {

// Walks every element, including curve control points, so a NaN or infinity produced by degenerate
// geometry anywhere in the path fails the check.
bool allFinite(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

// The tolerance is applied to each axis on its own, not to the distance between the points.
bool near(QPointF a, QPointF b, qreal tolerance = 1e-6) {
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance;
}

TEST(TangentArc, RoundsACorner) {
    QPainterPath path;
    path.moveTo(0, 0);
    addTangentArc(path, QPointF(10, 0), QPointF(10, 10), 4);
    // A straight run to (6, 0), then a quarter circle about (6, 4) ending at (10, 4).
    EXPECT_TRUE(near(path.currentPosition(), QPointF(10, 4)));
    // Element 0 is the moveTo, so element 1 is where the straight run ends and the arc begins.
    EXPECT_TRUE(near(path.elementAt(1), QPointF(6, 0)));
    const QRectF bounds = path.boundingRect();
    EXPECT_NEAR(bounds.right(), 10, 1e-6);
    EXPECT_NEAR(bounds.top(), 0, 1e-6);
    // The arc stays on its circle: every point of the curve part is 4 from (6, 4).
    for (qreal t = 0.5; t < 1; t += 0.05) {
        const QPointF p = path.pointAtPercent(t);
        if (p.x() > 6 + 1e-9) {
            EXPECT_NEAR(std::hypot(p.x() - 6, p.y() - 4), 4, 0.02);
        }
    }
}

TEST(TangentArc, DegenerateCasesDrawStraightLines) {
    struct Case {
        const char* name;
        QPointF current;
        QPointF first;
        QPointF second;
        qreal radius;
    };
    // Each case admits no rounded corner: a radius that is not positive, a straight or reversed
    // line, or points that coincide.
    const Case cases[] = {
        {"radius zero", {0, 0}, {10, 0}, {10, 10}, 0},
        {"negative radius", {0, 0}, {10, 0}, {10, 10}, -3},
        {"collinear, going on", {0, 0}, {5, 0}, {10, 0}, 4},
        {"collinear, turning back", {0, 0}, {5, 0}, {1, 0}, 4},
        {"first point is the current one", {5, 5}, {5, 5}, {10, 0}, 4},
        {"second point is the first", {0, 0}, {5, 5}, {5, 5}, 4},
        {"everything at one point", {3, 3}, {3, 3}, {3, 3}, 3},
    };
    for (const Case& c : cases) {
        QPainterPath path;
        path.moveTo(c.current);
        addTangentArc(path, c.first, c.second, c.radius);
        EXPECT_TRUE(allFinite(path)) << c.name;
        // At most a moveTo and one lineTo, so no curve is ever added in these cases.
        EXPECT_LE(path.elementCount(), 2) << c.name;
        EXPECT_TRUE(near(path.currentPosition(), c.first)) << c.name;
    }
    // The path has no moveTo, yet the call still leaves the current position at the first point.
    QPainterPath empty;
    addTangentArc(empty, QPointF(2, 3), QPointF(4, 5), 1);
    EXPECT_TRUE(near(empty.currentPosition(), QPointF(2, 3)));
}

TEST(ColumnShape, LimitsItsRadiiToTheFrame) {
    struct Case {
        const char* name;
        QRectF frame;
        qreal join;
        qreal corner;
        ColumnShape::Radii radii;
    };
    // The radii are {fillet, corner}. Short and deep: length 20 gives fillets of 10 and no corner.
    // A depth of 20 with join 8 caps the corner at 12. A depth of 5 caps the fillet at 5, leaving
    // 0 for the corner.
    const Case cases[] = {
        // Right edge: along is y (length 20), across is x (depth 30).
        {"short and deep: fillets take half the length, no corners",
         {0, 0, 30, 20},
         16,
         10,
         {10, 0}},
        {"corner above depth minus join", {0, 0, 20, 200}, 8, 30, {8, 12}},
        {"roomy", {0, 0, 60, 200}, 8, 12, {8, 12}},
        {"shallow: fillets no deeper than the outline", {0, 0, 5, 200}, 8, 12, {5, 0}},
        {"folded to nothing", {40, 40, 0, 0}, 8, 12, {0, 0}},
    };
    for (const Case& c : cases) {
        const ColumnShape shape{NotchEdge::right, c.frame, c.join, c.corner};
        EXPECT_EQ(shape.radii(), c.radii) << c.name;
        const QPainterPath path = shape.path();
        EXPECT_TRUE(allFinite(path)) << c.name;
        // A folded frame is only checked for radii and finite coordinates, since it has no extent
        // to compare bounds against.
        if (!c.frame.isEmpty()) {
            const QRectF bounds = path.boundingRect();
            EXPECT_NEAR(bounds.left(), c.frame.left(), 1e-6) << c.name;
            EXPECT_NEAR(bounds.top(), c.frame.top(), 1e-6) << c.name;
            EXPECT_NEAR(bounds.right(), c.frame.right(), 1e-6) << c.name;
            EXPECT_NEAR(bounds.bottom(), c.frame.bottom(), 1e-6) << c.name;
        }
    }
}

TEST(ColumnShape, HangsFromItsEdge) {
    // A roomy outline: along 100, depth 40, fillets 10, corners 12.
    const struct {
        NotchEdge edge;
        QRectF frame;
        QPointF onEdgeOutsideBody; // in the fillet flare near the along start
        QPointF innerCorner;       // the inner side's first corner, outside the rounding
        QPointF middle;
    } cases[] = {
        {NotchEdge::top, {0, 0, 100, 40}, {9, 1}, {10.5, 39.5}, {50, 20}},
        {NotchEdge::bottom, {0, 0, 100, 40}, {9, 39}, {10.5, 0.5}, {50, 20}},
        {NotchEdge::left, {0, 0, 40, 100}, {1, 9}, {39.5, 10.5}, {20, 50}},
        {NotchEdge::right, {0, 0, 40, 100}, {39, 9}, {0.5, 10.5}, {20, 50}},
    };
    for (const auto& c : cases) {
        // Join 10 and corner 12. At along 9 the point lies in the fillet flare before the body
        // starts at 10. The inner-corner probe sits half a unit inside the body's far corner,
        // which the 12 rounding cuts away.
        const ColumnShape shape{c.edge, c.frame, 10, 12};
        EXPECT_TRUE(shape.path().contains(c.onEdgeOutsideBody)) << rawValue(c.edge).toStdString();
        EXPECT_FALSE(shape.path().contains(c.innerCorner)) << rawValue(c.edge).toStdString();
        EXPECT_TRUE(shape.path().contains(c.middle)) << rawValue(c.edge).toStdString();
    }
    // On the right edge, `along` runs down from the frame's top and `across` runs in from its
    // right side: y = 20 + 5 and x = 50 − 3. On the bottom edge, x = 10 + 5 and y = 60 − 3.
    const ColumnShape right{NotchEdge::right, QRectF(10, 20, 40, 100), 10, 12};
    EXPECT_EQ(right.point(5, 3), QPointF(47, 25));
    EXPECT_EQ((ColumnShape{NotchEdge::bottom, QRectF(10, 20, 100, 40), 0, 0}.point(5, 3)),
              QPointF(15, 57));
}

TEST(CardShape, PointerLeavesTheSideFacingTheEdge) {
    // A 200 × 120 card; the tip 20 beyond the side facing the edge, level with the middle.
    const struct {
        NotchEdge edge;
        QRectF frame;
        QPointF tip;
        QPointF inPointer;
        QPointF oppositeSide;
        QPointF justInsideBase;
    } cases[] = {
        {NotchEdge::right, {0, 0, 120, 200}, {140, 100}, {128, 100}, {-8, 100}, {119, 100}},
        {NotchEdge::left, {100, 0, 120, 200}, {80, 100}, {92, 100}, {228, 100}, {101, 100}},
        {NotchEdge::top, {0, 100, 200, 120}, {100, 80}, {100, 92}, {100, 228}, {100, 101}},
        {NotchEdge::bottom, {0, 0, 200, 120}, {100, 140}, {100, 128}, {100, -8}, {100, 119}},
    };
    for (const auto& c : cases) {
        // 16 is the corner radius and 18 the pointer's width, 9 on each side of its centre.
        const CardShape card{c.edge, c.frame, c.tip, 16, 18};
        const QPainterPath path = card.path();
        const std::string edge = rawValue(c.edge).toStdString();
        EXPECT_TRUE(path.contains(c.inPointer)) << edge;
        EXPECT_FALSE(path.contains(c.oppositeSide)) << edge;
        // Body and pointer unite without a seam where the pointer reaches into the body.
        EXPECT_TRUE(path.contains(c.justInsideBase)) << edge;
        EXPECT_TRUE(path.contains(c.frame.center())) << edge;
        // Winding fill makes the overlapping body and pointer fill as one region. Even-odd filling
        // would leave their overlap empty, and the justInsideBase check would fail.
        EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    }
}

TEST(CardShape, PointerStaysClearOfTheCorners) {
    // Right edge: along is y. Radius 16, half width 9: the centre stays within [25, 175].
    const QRectF frame(0, 0, 120, 200);
    // The last case has limits of 16 + 9 = 25 at the start and 30 − 25 = 5 at the end. The result
    // of 5 shows that the end limit is applied last.
    const struct {
        const char* name;
        QRectF frame;
        qreal tipAlong;
        qreal centre;
    } cases[] = {
        {"tip level with the card", frame, 100, 100},
        {"tip beyond the card's end", frame, 260, 175},
        {"tip before the card's start", frame, -40, 25},
        {"card too short for both limits: the far one wins", {0, 0, 120, 30}, 15, 5},
    };
    for (const auto& c : cases) {
        const CardShape card{NotchEdge::right, c.frame, QPointF(140, c.tipAlong), 16, 18};
        EXPECT_DOUBLE_EQ(card.pointerCentre(), c.centre) << c.name;
        // The base stays on the side facing the edge (x = 120 here) wherever the tip is.
        EXPECT_DOUBLE_EQ(card.pointerBase(), c.frame.right()) << c.name;
        EXPECT_TRUE(allFinite(card.path())) << c.name;
    }
    // Beyond the end the pointer leans toward the tip: a quarter of the way out it has
    // left its base's centre (175) behind.
    const CardShape leaning{NotchEdge::right, frame, QPointF(140, 260), 16, 18};
    // At x = 125, a quarter of the way from the base at 120 toward the tip at 140, the pointer
    // covers y = 200 but no longer y = 175.
    EXPECT_TRUE(leaning.path().contains(QPointF(125, 200)));
    EXPECT_FALSE(leaning.path().contains(QPointF(125, 175)));
}

TEST(NotchShape, RoundsTheCornersAwayFromTheEdge) {
    const QRectF rect(0, 0, 40, 30);
    // Probes sit half a unit inside each corner, where a radius of 8 cuts them away if that corner
    // is rounded.
    const QPointF topLeft(0.5, 0.5), topRight(39.5, 0.5), bottomRight(39.5, 29.5),
        bottomLeft(0.5, 29.5);
    const struct {
        NotchEdge edge;
        std::array<bool, 4> rounded; // top left, top right, bottom right, bottom left
    } cases[] = {
        {NotchEdge::top, {false, false, true, true}},
        {NotchEdge::left, {false, true, true, false}},
        {NotchEdge::right, {true, false, false, true}},
        {NotchEdge::bottom, {true, true, false, false}},
    };
    for (const auto& c : cases) {
        // The corners lying on the edge stay square. With a right edge, for instance, only the two
        // left corners are rounded.
        const QPainterPath path = NotchShape{c.edge, 8}.path(rect);
        const QPointF corners[] = {topLeft, topRight, bottomRight, bottomLeft};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(path.contains(corners[i]), !c.rounded[i])
                << rawValue(c.edge).toStdString() << " corner " << i;
    }
}

TEST(Shapes, Snapshot) {
    // A logical size of 520 × 260 at ratio 2 gives a 1040 × 520 pixel image, while drawing stays
    // in logical coordinates.
    QImage image = test::canvas(520, 260, 2, QColor(70, 90, 120));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor fill(36, 36, 37);
    // Column outlines on each edge, from a tab to an open column.
    painter.setBrush(fill);
    painter.drawPath(ColumnShape{NotchEdge::right, QRectF(440, 10, 70, 240), 10, 14}.path());
    painter.drawPath(ColumnShape{NotchEdge::top, QRectF(10, 0, 160, 40), 10, 10}.path());
    painter.drawPath(ColumnShape{NotchEdge::bottom, QRectF(190, 220, 30, 40), 16, 10}.path());
    painter.drawPath(ColumnShape{NotchEdge::left, QRectF(0, 60, 36, 150), 8, 30}.path());
    // A card to the left of a right-edge column, its tip toward a cell beyond its end.
    painter.drawPath(
        CardShape{NotchEdge::right, QRectF(250, 60, 160, 130), QPointF(430, 215), 16, 18}.path());
    painter.drawPath(
        CardShape{NotchEdge::top, QRectF(60, 70, 150, 110), QPointF(110, 50), 16, 18}.path());
    painter.setBrush(QColor(255, 149, 0));
    painter.drawPath(NotchShape{NotchEdge::right, 9}.path(QRectF(470, 220, 40, 34)));
    painter.end();
    // Only a failed save fails this test, since the image is saved to be looked at and not
    // compared.
    test::saveSnapshot(image, u"shapes"_s);
}

} // namespace shapestest
