/*
 * Renders the root view for every edge and surface at every text size in three states: folded,
 * half unfolded with the goo still liquid, and open with the first cell's card out. The three
 * renders are cropped to the area where something is drawn and laid side by side over a striped
 * backdrop, so that glass shows what lies behind it, then saved as one snapshot per case. The
 * parameterised suite names each case edge_surface through the same rawValue strings.
 */
#include "app/notch/CollapsedBadge.h"
#include "app/notch/SurfaceFill.h"

#include "tests/notch/RootFixture.h"
#include "tests/notch/Snapshots.h"
#include "tests/notchgeometry/GeometryTestSupport.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace notchrootsnapshottest {

// A busy backdrop, so that glass shows what lies behind it.
void paintBackdrop(QPainter& painter, const QRectF& area) {
    // The clip and pen are set only inside save/restore so they don't carry over to the drawImage
    // call that compose makes next.
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, QColor(214, 222, 232));
    painter.setPen(QPen(QColor(90, 140, 200), 6));
    // Starting one area height left of the area makes the first diagonal reach the bottom-left
    // corner; each line rises by the area height over the same width, at 45 degrees, and lines are
    // 24 apart.
    for (qreal x = area.left() - area.height(); x < area.right(); x += 24)
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x + area.height(), area.top()));
    painter.restore();
}

// The part of the panel where something is drawn in any of the states, with a margin.
QRectF interesting(const NotchStage& stage, const QString& card) {
    // Unions the tab, badge, column, gear and grip, plus the card of `card` when the stage lists
    // that cell; indexOf gives -1 otherwise and the card is skipped. After a margin of 24 on every
    // side the result is cut to the frame, so an area starting at x = 10 begins at 0, not at -14.
    QRectF area = unionRect(stage.tab, stage.badge);
    area = unionRect(area, stage.column);
    area = unionRect(area, unionRect(stage.gear, stage.grip));
    if (const auto i = stage.cellIDs.indexOf(card); i >= 0)
        area = unionRect(area, stage.cards[i]);
    return area.adjusted(-24, -24, 24, 24).intersected(QRectF(QPointF(), stage.frame.size()));
}

// Crop rectangle in logical coordinates, and the full renders it is cut from, in order.
struct Sheet {
    QRectF crop;
    QList<QImage> states;
};

// The sheet is one crop wide per state with 8-unit gaps between them; three 200 by 120 crops give
// 3 × 200 + 2 × 8 = 616 by 120 logical units, or 1232 by 240 pixels at ratio 2.
QImage compose(const Sheet& sheet, qreal ratio) {
    const QSizeF cell = sheet.crop.size();
    QImage out(
        (QSizeF(cell.width() * sheet.states.size() + 8 * (sheet.states.size() - 1), cell.height()) *
         ratio)
            .toSize(),
        QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::white);
    QPainter painter(&out);
    for (qsizetype i = 0; i < sheet.states.size(); ++i) {
        const QRectF target(i * (cell.width() + 8), 0, cell.width(), cell.height());
        // The backdrop goes down before each render so transparent and glass parts of the render
        // show the stripes.
        paintBackdrop(painter, target);
        // The renders are in device pixels, so the crop is scaled by the same ratio they were
        // drawn at.
        const QRectF source(sheet.crop.topLeft() * ratio, sheet.crop.size() * ratio);
        painter.drawImage(target, sheet.states[i], source);
    }
    return out;
}

struct SnapshotCase {
    NotchEdge edge;
    NotchSurface surface;
};

// Lets GoogleTest print a case readably as edge_surface in failure messages.
void PrintTo(const SnapshotCase& c, std::ostream* out) {
    *out << rawValue(c.edge).toStdString() << '_' << rawValue(c.surface).toStdString();
}

class RootSnapshots : public ::testing::TestWithParam<SnapshotCase> {};

// Folded with a badge, half unfolded with the grip halfway out (the goo still liquid), and
// open with the gear, the grip and the first cell's card out; at every text size.
TEST_P(RootSnapshots, FoldedHalfAndOpen) {
    const SnapshotCase c = GetParam();
    constexpr qreal ratio = 2;
    for (const TextSize size : allTextSizes) {
        RootFixture f(c.edge, size);
        f.root.setSurface(c.surface);
        // The badge is told it sits on glass only in the glass cases.
        f.state.badgeOnGlass = c.surface == NotchSurface::glass;
        f.root.show();
        f.measureAll(150);
        const QString first = f.cellIDs.first();
        Sheet sheet{interesting(f.stage(), first), {}};

        f.settle();
        // First state: folded and at rest, checked by progress 0 just below.
        sheet.states.append(f.render(Qt::transparent, ratio));
        EXPECT_EQ(f.root.scene().values.progress, 0);

        // The focus is opened and settled first, then the unfolding values are forced to half so
        // the render shows the goo while it is still liquid.
        f.open(NotchFocus{first, true, true, false, {}});
        f.settle();
        f.root.showUnfolding({0.5, 0.5, 0.5, 0});
        sheet.states.append(f.render(Qt::transparent, ratio));

        // Opening again and showing full values, then running pending events, makes the last
        // render show the card of the first cell at rest.
        f.open(NotchFocus{first, true, true, false, {}});
        f.root.showUnfolding({1, 1, 1, 0});
        f.settle();
        QCoreApplication::processEvents();
        sheet.states.append(f.render(Qt::transparent, ratio));
        EXPECT_EQ(f.root.scene().card, first);

        saveSnapshot(compose(sheet, ratio),
                     u"root-%1-%2-%3"_s.arg(rawValue(c.edge), rawValue(c.surface), rawValue(size)));
    }
}

// Eight cases: each of the four edges on both the dark and the glass surface.
INSTANTIATE_TEST_SUITE_P(EveryEdge, RootSnapshots,
                         ::testing::Values(SnapshotCase{NotchEdge::top, NotchSurface::dark},
                                           SnapshotCase{NotchEdge::top, NotchSurface::glass},
                                           SnapshotCase{NotchEdge::left, NotchSurface::dark},
                                           SnapshotCase{NotchEdge::left, NotchSurface::glass},
                                           SnapshotCase{NotchEdge::right, NotchSurface::dark},
                                           SnapshotCase{NotchEdge::right, NotchSurface::glass},
                                           SnapshotCase{NotchEdge::bottom, NotchSurface::dark},
                                           SnapshotCase{NotchEdge::bottom, NotchSurface::glass}),
                         [](const ::testing::TestParamInfo<SnapshotCase>& info) {
                             return rawValue(info.param.edge).toStdString() + "_" +
                                    rawValue(info.param.surface).toStdString();
                         });

} // namespace notchrootsnapshottest
