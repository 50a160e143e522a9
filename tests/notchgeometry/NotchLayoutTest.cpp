/*
 * Drives NotchLayout through the calls its controller makes and checks what it stores and which
 * notifications it sends. The Fixture counts the `changed` callback and records every `step`
 * argument, and SignalCount counts one Qt signal; together they show that a real change notifies
 * once and an identical repeat notifies nothing. Snapshots go in through update and geometries
 * through apply, and pointer reports before the first geometry are not even recorded. Pointer
 * positions are window points on the top-edge stage, so (x, y) reads back as the screen point
 * (411.5 + x, 900 − y).
 */
#include "app/notchgeometry/NotchLayout.h"
#include "tests/notchgeometry/GeometryTestSupport.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::geometryOn;
using pellans::test::plainScreen;
using Phase = NotchPresence::Phase;

namespace notchlayouttest {

// The default cell list of every snapshot; on the top-edge stage the window point (270, 20) falls
// inside cell "b", whose rectangle spans x 248.5 to 308.5.
const QStringList fourCells{u"a"_s, u"b"_s, u"c"_s, u"d"_s};

// Counts the emissions of one signal.
struct SignalCount {
    // Emissions seen since construction; the connected lambda increments it.
    int n = 0;
    // Kept so the destructor cuts exactly this connection; the lambda's context object is the
    // layout, so a layout outliving the counter would otherwise write into freed memory.
    QMetaObject::Connection connection;
    template <typename Signal>
    SignalCount(NotchLayout* layout, Signal signal)
        : connection(QObject::connect(layout, signal, layout, [this] { ++n; })) {}
    ~SignalCount() { QObject::disconnect(connection); }
    // Copying is deleted because the lambda captures `this`: a copy would never count, yet its
    // destructor would cut the original's connection.
    SignalCount(const SignalCount&) = delete;
    SignalCount& operator=(const SignalCount&) = delete;
    int count() const { return n; }
};

// A layout with a counter on `changed`.
struct Fixture {
    NotchLayout layout;
    int changes = 0;
    QList<int> steps;

    // Both callbacks capture `this`, so a Fixture must stay where it was built; every test here
    // keeps it as a local.
    Fixture() {
        layout.changed = [this] { ++changes; };
        layout.step = [this](int n) { steps.append(n); };
    }

    // Feeds a snapshot the way the controller does: inside a change test.
    void update(Phase phase, bool attending, const QStringList& cells = fourCells,
                bool showsBadge = false, NotchSurface surface = NotchSurface::dark) {
        // Going through withChangeTest lets the layout compare its state around the update, which
        // is what the `changed` counts below rely on.
        layout.withChangeTest(
            [&] { layout.update({phase}, attending, showsBadge, surface, cells); });
    }

    // A text size other than standard makes the layout throw away its measured card heights, as
    // ANewTextSizeMeasuresEveryCardAgain shows.
    void placeOnTop(TextSize size = TextSize::standard) {
        layout.apply(geometryOn(plainScreen(), NotchEdge::top, size));
    }
};

// Before any geometry the edge reads right, there is no stage, the surface is dark and the phase
// collapsed; applying no geometry to this empty layout fires nothing.
TEST(NotchLayout, StartsEmpty) {
    Fixture f;
    EXPECT_EQ(f.layout.edge(), NotchEdge::right);
    EXPECT_EQ(f.layout.stage(), std::nullopt);
    EXPECT_TRUE(f.layout.focus().isEmpty());
    EXPECT_TRUE(f.layout.hotRegions().isEmpty());
    EXPECT_EQ(f.layout.surface(), NotchSurface::dark);
    EXPECT_EQ(f.layout.presence().phase, Phase::collapsed);
    f.layout.apply(std::nullopt);
    EXPECT_EQ(f.changes, 0);
    // Without callbacks installed, nothing breaks.
    NotchLayout bare;
    bare.apply(geometryOn(plainScreen(), NotchEdge::top));
    // `step` is called here with no callback installed.
    bare.step(1);
}

// The first apply fires `changed` and the stage, edge and description signals once each; applying
// the same geometry again fires none of them, so the layout notifies only on a difference.
TEST(NotchLayout, TheFirstGeometryFiresOnceAndTheSameAgainNothing) {
    Fixture f;
    SignalCount stage(&f.layout, &NotchLayout::stageChanged);
    SignalCount edge(&f.layout, &NotchLayout::edgeChanged);
    SignalCount description(&f.layout, &NotchLayout::positionDescriptionChanged);
    f.placeOnTop();
    EXPECT_EQ(f.changes, 1);
    ASSERT_TRUE(f.layout.stage());
    EXPECT_EQ(f.layout.edge(), NotchEdge::top);
    EXPECT_EQ(f.layout.positionDescription(), u"Halfway along the top edge"_s);
    EXPECT_EQ(stage.count(), 1);
    EXPECT_EQ(edge.count(), 1);
    EXPECT_EQ(description.count(), 1);

    f.placeOnTop();
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(stage.count(), 1);
    EXPECT_EQ(edge.count(), 1);
    EXPECT_EQ(description.count(), 1);

    // An absent geometry keeps the last stage.
    f.layout.apply(std::nullopt);
    // The stage is still present after apply(std::nullopt), and `changed` stays at 1.
    EXPECT_TRUE(f.layout.stage());
    EXPECT_EQ(f.changes, 1);
}

// After "a" is measured at 300, switching to large text empties the measured heights, emits one
// cardHeightsChanged and rebuilds card 0 at unmeasuredCardHeight, which is 120 on this stage.
TEST(NotchLayout, ANewTextSizeMeasuresEveryCardAgain) {
    Fixture f;
    f.update(Phase::collapsed, false);
    f.placeOnTop();
    f.layout.setCardHeight(u"a"_s, 300);
    ASSERT_EQ(f.layout.stage()->cards[0].height(), 300);
    SignalCount heights(&f.layout, &NotchLayout::cardHeightsChanged);
    f.placeOnTop(TextSize::large);
    EXPECT_TRUE(f.layout.cardHeights().measured.isEmpty());
    EXPECT_EQ(heights.count(), 1);
    EXPECT_EQ(f.layout.stage()->cards[0].height(), NotchStage::unmeasuredCardHeight);
    EXPECT_EQ(f.layout.stage()->metrics.textSize, TextSize::large);
}

// CardHeights rounds up, so 199.4 is stored as 200 and the following 200 is no change: one stage
// signal and one heights signal in all. `changes` stays at the 1 from placeOnTop, because the
// snapshot fed before any stage existed fired nothing.
TEST(NotchLayout, ASameCardHeightRelayoutsOnce) {
    Fixture f;
    f.update(Phase::collapsed, false);
    f.placeOnTop();
    SignalCount stage(&f.layout, &NotchLayout::stageChanged);
    SignalCount heights(&f.layout, &NotchLayout::cardHeightsChanged);
    f.layout.setCardHeight(u"b"_s, 199.4);
    f.layout.setCardHeight(u"b"_s, 200);
    EXPECT_EQ(stage.count(), 1);
    EXPECT_EQ(heights.count(), 1);
    EXPECT_EQ(f.layout.cardHeights().measured.value(u"b"_s), 200);
    // The panel keeps room for every card at its largest, so a folded Notch does not move.
    EXPECT_EQ(f.changes, 1);
}

struct AwaitCase {
    const char* name;
    // A snapshot fed first, if any.
    std::optional<std::pair<Phase, bool>> before;
    Phase phase;
    bool attending;
    // The value awaitsPointer must have after the last snapshot.
    bool awaits;
};

using pellans::test::PrintTo;

class AwaitsPointer : public ::testing::TestWithParam<AwaitCase> {};

TEST_P(AwaitsPointer, FollowsTheSnapshots) {
    const AwaitCase& c = GetParam();
    Fixture f;
    f.placeOnTop();
    if (c.before)
        f.update(c.before->first, c.before->second);
    f.update(c.phase, c.attending);
    EXPECT_EQ(f.layout.awaitsPointer(), c.awaits);
}

// The rule the rows pin down: attention raises awaitsPointer only while folded (collapsed or
// opening) and not right after an open snapshot; opening, collapsing or attention ending clears
// it. Each row's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, AwaitsPointer,
    ::testing::Values(AwaitCase{"AttentionWhileFolded", std::nullopt, Phase::collapsed, true, true},
                      AwaitCase{"AttentionWhileOpening", std::nullopt, Phase::opening, true, true},
                      AwaitCase{"OpeningClears", std::pair{Phase::collapsed, true}, Phase::open,
                                true, false},
                      AwaitCase{"FoldingClears", std::pair{Phase::collapsed, true},
                                Phase::collapsing, true, false},
                      AwaitCase{"StillAttendingKeepsItSet", std::pair{Phase::collapsed, true},
                                Phase::collapsed, true, true},
                      AwaitCase{"AttentionAfterOpenKeepsItClear", std::pair{Phase::open, true},
                                Phase::collapsed, true, false},
                      AwaitCase{"AttentionEndsClears", std::pair{Phase::collapsed, true},
                                Phase::collapsed, false, false},
                      AwaitCase{"NoAttention", std::nullopt, Phase::collapsed, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotchLayout, AttentionWaitsForThePointerToMoveOnTheScreen) {
    Fixture f;
    f.placeOnTop();
    f.update(Phase::collapsed, true);
    ASSERT_TRUE(f.layout.awaitsPointer());
    ASSERT_TRUE(f.layout.isUnfolded());
    const QPointF overCellB(270, 20);
    // The window point (270, 20) becomes the screen point (681.5, 880), which lastPointer reports
    // below.
    f.layout.pointer(overCellB); // the first report never counts as a move
    f.layout.pointer(overCellB);
    EXPECT_TRUE(f.layout.awaitsPointer());
    EXPECT_TRUE(f.layout.focus().isEmpty());
    EXPECT_EQ(f.layout.lastPointer(), QPointF(411.5 + 270, 900 - 20));

    const int before = f.changes;
    // A one-pixel move is enough to count; it clears the wait and focuses cell "b" under the
    // pointer.
    f.layout.pointer(QPointF(271, 20));
    EXPECT_FALSE(f.layout.awaitsPointer());
    EXPECT_EQ(f.layout.focus(), NotchFocus::ofCell(u"b"_s));
    EXPECT_EQ(f.changes, before + 1); // the card's hot rectangle joined the hot regions
}

// With no stage a report is dropped and lastPointer stays empty; once folded on the top edge it
// records the screen point (681.5, 880) but focuses nothing.
TEST(NotchLayout, FoldedPointerReportsOnlyRecordThePosition) {
    Fixture f;
    f.layout.pointer(QPointF(10, 10));
    EXPECT_EQ(f.layout.lastPointer(), std::nullopt); // no stage yet
    f.placeOnTop();
    f.update(Phase::collapsed, false);
    f.layout.pointer(QPointF(270, 20));
    EXPECT_TRUE(f.layout.focus().isEmpty());
    EXPECT_EQ(f.layout.lastPointer(), QPointF(681.5, 880));
}

// The focus survives further open snapshots and the collapsing phase, and is cleared only once the
// phase is collapsed.
TEST(NotchLayout, FoldingResetsTheFocusAndOpenKeepsIt) {
    Fixture f;
    f.placeOnTop();
    f.update(Phase::open, false);
    f.layout.pointer(QPointF(270, 20));
    ASSERT_EQ(f.layout.focus(), NotchFocus::ofCell(u"b"_s));
    f.update(Phase::open, false);
    EXPECT_EQ(f.layout.focus(), NotchFocus::ofCell(u"b"_s));
    f.update(Phase::collapsing, false);
    EXPECT_EQ(f.layout.focus(), NotchFocus::ofCell(u"b"_s));
    f.update(Phase::collapsed, false);
    EXPECT_TRUE(f.layout.focus().isEmpty());
}

// Opening still has the folded hot regions, so only the switch to open fires, adding the column to
// the padded tab.
TEST(NotchLayout, FiresWhenTheHotRegionsOrTheFoldChange) {
    Fixture f;
    f.placeOnTop();
    f.update(Phase::collapsed, false);
    const int folded = f.changes;
    f.update(Phase::opening, false); // same hot regions, still folded
    EXPECT_EQ(f.changes, folded);
    f.update(Phase::open, false);
    EXPECT_EQ(f.changes, folded + 1);
    EXPECT_EQ(f.layout.hotRegions().size(), 2); // padded tab, column

    // The badge on glass joins the tab in the hot regions.
    f.update(Phase::collapsed, false, fourCells, true);
    const int withBadge = f.changes;
    SignalCount surface(&f.layout, &NotchLayout::surfaceChanged);
    // With the badge showing, glass merges the badge into the tab's hot rectangle, so `changed`
    // fires once with surfaceChanged; setting glass again fires neither.
    f.layout.setSurface(NotchSurface::glass);
    EXPECT_TRUE(f.layout.badgeOnGlass());
    EXPECT_EQ(surface.count(), 1);
    EXPECT_EQ(f.changes, withBadge + 1);
    f.layout.setSurface(NotchSurface::glass);
    EXPECT_EQ(surface.count(), 1);
    EXPECT_EQ(f.changes, withBadge + 1);
}

// A new order of the same cells relayouts once; feeding that order again does not.
TEST(NotchLayout, ReorderedCellsRelayout) {
    Fixture f;
    f.placeOnTop();
    f.update(Phase::open, false);
    SignalCount stage(&f.layout, &NotchLayout::stageChanged);
    f.update(Phase::open, false, {u"b"_s, u"a"_s, u"c"_s, u"d"_s});
    EXPECT_EQ(stage.count(), 1);
    EXPECT_EQ(f.layout.stage()->cellIDs, (QStringList{u"b"_s, u"a"_s, u"c"_s, u"d"_s}));
    f.update(Phase::open, false, {u"b"_s, u"a"_s, u"c"_s, u"d"_s});
    EXPECT_EQ(stage.count(), 1);
}

// Focusing the already focused cell emits no focusChanged and leaves `changes` where it was.
TEST(NotchLayout, ChoosingTheFocusedCellAgainChangesNothing) {
    Fixture f;
    f.placeOnTop();
    f.update(Phase::open, false);
    SignalCount focus(&f.layout, &NotchLayout::focusChanged);
    f.layout.focusCell(u"c"_s);
    EXPECT_EQ(focus.count(), 1);
    const int changes = f.changes;
    f.layout.focusCell(u"c"_s);
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(f.changes, changes);
}

TEST(NotchLayout, SignalsComeAfterEveryStore) {
    Fixture f;
    f.update(Phase::open, false);
    f.placeOnTop();
    f.layout.focusCell(u"a"_s);
    f.layout.setCardHeight(u"a"_s, 400);
    // On the shrink, the focus signal must see the new stage already in place.
    bool stageWasNew = false;
    QObject::connect(&f.layout, &NotchLayout::focusChanged, &f.layout,
                     [&] { stageWasNew = f.layout.stage()->cards[0].height() == 200; });
    // Shrinking card "a" from 400 to 200 gives the focus a shrunkFrom rectangle; the handler reads
    // cards[0] as 200, proving the new stage was stored before focusChanged went out.
    f.layout.setCardHeight(u"a"_s, 200);
    EXPECT_TRUE(f.layout.focus().shrunkFrom);
    EXPECT_TRUE(stageWasNew);
}

} // namespace notchlayouttest
