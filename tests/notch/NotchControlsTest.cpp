/*
 * Tests the pieces that draw the notch controls: the stroked arc line, the gear's arc and bead,
 * the goo filter thresholds and the grip goo painting. Each test builds a stage, then asks a piece
 * for its shapes or paints it into an image, and checks bounds, opacities or pixel colours.
 * drawGoo paints at a device pixel ratio of 2, so stage points are doubled before pixels are read.
 * The goo test also saves its images as snapshots.
 */
#include "app/notch/NotchControls.h"
#include "app/notch/ClickOutsideMenu.h"
#include "app/notch/GearArc.h"
#include "app/notch/GlassGrip.h"
#include "app/notch/GripGoo.h"
#include "app/notch/SurfaceFill.h"

#include "tests/notch/Snapshots.h"
#include "tests/notchgeometry/GeometryTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace notchcontrolstest {

// Common baseline stage: a plain screen with the notch on the given edge (right by default) at the
// given text size, holding three cells, with an empty last argument.
NotchStage standardStage(NotchEdge edge = NotchEdge::right, TextSize size = TextSize::standard) {
    return NotchStage::make(geometryOn(plainScreen(), edge, size),
                            {u"notifications"_s, u"pull-requests"_s, u"issues"_s}, {});
}

// How many pixels of `image` are not fully transparent.
int drawnPixels(const QImage& image) {
    // Any alpha above zero counts, so faint anti-aliased edge pixels are included; a fully
    // transparent image gives 0.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Each scan line is read as 32-bit QRgb values, so the count is only meaningful for images
        // with 32 bits per pixel.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(line[x]) > 0;
    }
    return count;
}

// Paints one GripGoo at `gripOut` onto a canvas the size of the stage frame at `ratio`; with the
// default ratio of 2 a stage point (x, y) lands on pixel (2x, 2y). The caller's Goo is passed by
// reference, so one Goo can serve several draws.
QImage drawGoo(const NotchStage& stage, qreal gripOut, Goo& goo, qreal ratio = 2) {
    QImage image = canvas(int(stage.frame.width()), int(stage.frame.height()), ratio);
    QPainter painter(&image);
    GripGoo{&stage, gripOut, 0}.paint(painter, goo);
    return image;
}

// The thin cut-off is inclusive: a width of 0.4 gives an empty path while 0.41 already draws. A
// line with no points draws nothing at any width, and a single point becomes a round dot whose
// diameter is the width, centred on the point.
TEST(ArcLineShape, DrawsNothingThinAndADotForOnePoint) {
    RestingArc::Line thin;
    thin.points = {QPointF(10, 10), QPointF(20, 10)};
    thin.width = 0.4;
    EXPECT_TRUE(ArcLineShape{thin}.path().isEmpty());
    thin.width = 0.41;
    EXPECT_FALSE(ArcLineShape{thin}.path().isEmpty());

    RestingArc::Line none;
    none.width = 5;
    EXPECT_TRUE(ArcLineShape{none}.path().isEmpty());

    RestingArc::Line dot;
    dot.points = {QPointF(30, 40)};
    dot.width = 6;
    const QRectF bounds = ArcLineShape{dot}.path().boundingRect();
    EXPECT_NEAR(bounds.width(), 6, 1e-9);
    EXPECT_NEAR(bounds.height(), 6, 1e-9);
    EXPECT_EQ(bounds.center(), QPointF(30, 40));

    // A line is stroked with round caps: it reaches half its width past each end.
    RestingArc::Line line;
    // An L from (0,0) to (10,10) with width 4: the round caps add 2 on each side, so the bounds
    // run from -2 to 12 on both axes.
    line.points = {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)};
    line.width = 4;
    const QRectF stroked = ArcLineShape{line}.path().boundingRect();
    EXPECT_NEAR(stroked.left(), -2, 1e-6);
    EXPECT_NEAR(stroked.right(), 12, 1e-6);
    EXPECT_NEAR(stroked.bottom(), 12, 1e-6);
}

// The first number passed to GearArc::of is the unfolding and the second is how far the gear is
// out; at 0 out only the line shows, at 1 only the bead.
TEST(GearArc, DrawsItselfLateAndGivesWayToTheBead) {
    const NotchStage stage = standardStage();
    EXPECT_EQ(GearArc::of(stage, 0.55, 0).drawn(), 0) << "nothing before 55 % of the unfolding";
    EXPECT_TRUE(GearArc::of(stage, 0.5, 0).line().path().isEmpty());
    EXPECT_EQ(GearArc::of(stage, 1, 0).drawn(), 1);

    const GearArc resting = GearArc::of(stage, 1, 0);
    EXPECT_EQ(resting.lineOpacity(), 1);
    EXPECT_EQ(resting.beadOpacity(), 0);
    EXPECT_EQ(resting.arc.centre, stage.gear.center());
    EXPECT_EQ(resting.arc.beadRadius, stage.gear.width() / 2);

    const GearArc out = GearArc::of(stage, 1, 1);
    EXPECT_EQ(out.lineOpacity(), 0);
    EXPECT_EQ(out.beadOpacity(), 1);
    // The bead is the gear's own size once it is out.
    EXPECT_NEAR(out.bead().path().boundingRect().width(), stage.gear.width(), 1e-9);
    // Both the line and the bead must fit inside bounds(), which is the area the arc reports for
    // itself.
    EXPECT_TRUE(out.bounds().contains(out.line().path().boundingRect()));
    EXPECT_TRUE(out.bounds().contains(out.bead().path().boundingRect()));
}

// The goo blurs with radius 3 at 0 and none by 0.78; it counts as liquid through 0.70 but not at
// 0.72, which puts the switch between those two values.
TEST(Goo, FiltersOnlyUntilAbout71Percent) {
    EXPECT_EQ(Goo::blurRadius(0), 3);
    EXPECT_TRUE(Goo::isLiquid(0.5));
    EXPECT_TRUE(Goo::isLiquid(0.70));
    EXPECT_FALSE(Goo::isLiquid(0.72));
    EXPECT_EQ(Goo::blurRadius(0.78), 0);
}

// At 0 and at 0.001 nothing is painted. At 0.3 the bud and neck exist and the bud's centre is
// opaque dark ink. At 0.56 the neck is gone, and at 1 the bud's old centre is transparent while
// each goo bead's middle is dark.
TEST(GripGoo, DrawsNothingAtZeroAndMeltsWhileLiquid) {
    const NotchStage stage = standardStage();
    Goo goo;
    EXPECT_EQ(drawnPixels(drawGoo(stage, 0, goo)), 0);
    EXPECT_EQ(drawnPixels(drawGoo(stage, 0.001, goo)), 0);

    // Liquid: the bud and the neck are drawn and the edge is the dark ink, opaque inside.
    const GripGoo liquid{&stage, 0.3, 0};
    EXPECT_GT(liquid.budRadius(), 0);
    EXPECT_FALSE(liquid.neck().isEmpty());
    const QImage melted = drawGoo(stage, 0.3, goo);
    EXPECT_GT(drawnPixels(melted), 0);
    const QPointF bud = liquid.budCentre() * 2;
    // The bud centre is doubled because drawGoo paints at ratio 2.
    EXPECT_EQ(melted.pixelColor(bud.toPoint()), notchDark());

    // The neck snaps by about 0.55 and the bud is gone with the filters.
    EXPECT_TRUE((GripGoo{&stage, 0.56, 0}.neck().isEmpty()));
    const QImage plain = drawGoo(stage, 1, goo);
    EXPECT_GT(drawnPixels(plain), 0);
    EXPECT_EQ(plain.pixelColor(liquid.budCentre().toPoint() * 2).alpha(), 0);
    for (const GooBead& bead : stage.gooBeads(1, 0))
        EXPECT_EQ(plain.pixelColor((bead.middle * 2).toPoint()), notchDark());
    saveSnapshot(melted, u"goo-liquid"_s);
    saveSnapshot(plain, u"goo-plain"_s);
}

} // namespace notchcontrolstest
