/*
 * Tests NotchRootView through RootFixture: the timing of each animated value, what the scene shows
 * at given unfolding values, how card outlines follow measured heights, menu dismissal, the
 * click-outside layer, the accessibility tree, mouse and accessible actions on the gear and grip,
 * timers, repaint regions and following a NotchLayout. The fixture's open, fold, apply, advance
 * and settle drive the view on a clock it controls. showUnfolding forces the unfolding values to
 * probe one state. calls.log and calls.heights record what the view asks of its controller.
 */
#include "app/notch/ClickOutsideMenu.h"
#include "app/notch/CollapsedBadge.h"
#include "app/notch/NotchColumn.h"
#include "app/notch/Shapes.h"
#include "app/notch/SurfaceFill.h"
#include "app/notchgeometry/NotchLayout.h"

#include "tests/notch/RootFixture.h"
#include "tests/notchgeometry/GeometryTestSupport.h"
#include "tests/testsupport/Printers.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;
using Phase = NotchPresence::Phase;

namespace notchrootviewtest {

// Focus on one cell with the gear out only when `gear` is true; the grip flag and the on-grip flag
// stay false.
NotchFocus focusOn(const QString& cell, bool gear = false) {
    return {cell, gear, false, false, {}};
}

// No focused cell, gear and grip both out, and the pointer on the grip only when `onGrip` is true.
NotchFocus controlsOut(bool onGrip = false) {
    return {std::nullopt, true, true, onGrip, {}};
}

// The opacity of the panel's pixel at `point` (window coordinates).
int alphaAt(const QImage& image, const QPointF& point) {
    // The point is rounded to the nearest pixel of the image, and only its alpha is returned, from
    // 0 to 255.
    return image.pixelColor(point.toPoint()).alpha();
}

// One motion of one of the four numbers: what sets it off, and the animation it must follow.
struct Motion {
    const char* name;
    // Brings the fixture to where the motion starts (then settled).
    std::function<void(RootFixture&)> before;
    // Triggers the motion from the settled start.
    std::function<void(RootFixture&)> change;
    // Reads the number under test from the scene.
    std::function<double(const NotchScene&)> value;
    // Timing the scene's value must follow exactly, delays included.
    Animation expected;
    double from;
    double to;
};

using pellans::test::PrintTo;

class Motions : public ::testing::TestWithParam<Motion> {};

// The reference is started at the fixture's current time just before the change, so both the view
// and the reference begin together. Any delay in the expected animation, such as GearIn's 0.1 s,
// must show in the view as well. After each advance of the clock the two values must agree to
// 1e-9. Settling must land exactly on `to` and stop the driver.
TEST_P(Motions, FollowTheirOwnTiming) {
    const Motion& m = GetParam();
    RootFixture f;
    m.before(f);
    f.settle();
    ASSERT_EQ(m.value(f.root.scene()), m.from);

    AnimatedValue reference(m.from);
    reference.animateTo(m.to, m.expected, f.now());
    m.change(f);
    for (const double step : {0.01, 0.02, 0.05, 0.1, 0.15, 0.25}) {
        f.advance(step);
        EXPECT_NEAR(m.value(f.root.scene()), reference.value(f.now()), 1e-9)
            << m.name << " at " << step;
    }
    f.settle();
    EXPECT_EQ(m.value(f.root.scene()), m.to);
    EXPECT_FALSE(f.driver.isRunning());
}

double progressOf(const NotchScene& s) {
    return s.values.progress;
}
double gearOf(const NotchScene& s) {
    return s.values.gearOut;
}
double gripOf(const NotchScene& s) {
    return s.values.gripOut;
}
double hoverOf(const NotchScene& s) {
    return s.values.gripHover;
}

// No setup: the motion starts from the folded state.
const auto nothing = [](RootFixture&) {};

// Gear motions spring both ways but coming in waits 0.1 s; the grip comes out on a timing curve
// after 0.02 s and goes in with a 0.2 s ease-in.
INSTANTIATE_TEST_SUITE_P(
    Root, Motions,
    ::testing::Values(Motion{"Unfold", nothing, [](RootFixture& f) { f.open(); }, progressOf,
                             Animation::spring(0.36, 0.92), 0, 1},
                      Motion{"Fold", [](RootFixture& f) { f.open(); },
                             [](RootFixture& f) { f.fold(); }, progressOf,
                             Animation::spring(0.24, 1.0), 1, 0},
                      Motion{"GearOut", [](RootFixture& f) { f.open(); },
                             [](RootFixture& f) { f.open(focusOn(u"issues"_s, true)); }, gearOf,
                             Animation::spring(0.36, 0.7), 0, 1},
                      Motion{"GearIn", [](RootFixture& f) { f.open(focusOn(u"issues"_s, true)); },
                             [](RootFixture& f) { f.open(focusOn(u"issues"_s)); }, gearOf,
                             Animation::spring(0.36, 0.7).delayed(0.1), 1, 0},
                      Motion{"GripOut", [](RootFixture& f) { f.open(focusOn(u"issues"_s, true)); },
                             [](RootFixture& f) { f.open(controlsOut()); }, gripOf,
                             Animation::timingCurve(0.35, 0, 0.25, 1, 0.42).delayed(0.02), 0, 1},
                      Motion{"GripIn", [](RootFixture& f) { f.open(controlsOut()); },
                             [](RootFixture& f) { f.open(focusOn(u"issues"_s, true)); }, gripOf,
                             Animation::easeIn(0.2), 1, 0},
                      Motion{"Hover", [](RootFixture& f) { f.open(controlsOut()); },
                             [](RootFixture& f) { f.open(controlsOut(true)); }, hoverOf,
                             Animation::spring(0.22, 0.55), 0, 1},
                      Motion{"HoverGoesWithTheGrip",
                             [](RootFixture& f) { f.open(controlsOut(true)); },
                             [](RootFixture& f) {
                                 // The pointer is still on the grip, yet the hover falls back to 0
                                 // on the grip's ease-in, because the grip itself goes in.
                                 NotchFocus focus = focusOn(u"issues"_s, true);
                                 focus.onGrip = true;
                                 f.open(focus);
                             },
                             hoverOf, Animation::easeIn(0.2), 1, 0}),
    [](const ::testing::TestParamInfo<Motion>& info) { return std::string(info.param.name); });

// Clearing the layout state removes the stage: nothing may be drawn, every child is hidden and no
// accessible child is left.
TEST(NotchRootView, WithoutAStageDrawsNothing) {
    RootFixture f;
    f.open(controlsOut());
    f.settle();
    f.root.setLayoutState(NotchLayoutState{});
    const QImage image = f.render();
    // Checks a grid of every third pixel in both directions.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << ", " << y;
    }
    EXPECT_TRUE(f.root.badge()->isHidden());
    EXPECT_TRUE(f.root.cells()->isHidden());
    EXPECT_TRUE(f.root.gear()->isHidden());
    EXPECT_TRUE(f.root.grip()->isHidden());
    EXPECT_TRUE(f.root.accessibleChildren().isEmpty());
}

// On glass the body and the card come out at about 178 of 255 alpha. Turning on the second
// accessibility flag switches the environment's surface to dark, and both points then become
// exactly the dark ink.
TEST(NotchRootView, ReducedTransparencyFillsEverythingDark) {
    RootFixture f;
    f.measureAll();
    f.root.setSurface(NotchSurface::glass);
    f.open(focusOn(u"issues"_s));
    f.settle();
    const NotchStage stage = f.stage();
    // Inside the body beside the cells, and inside the card below its title.
    const QPointF body(stage.column.left() + 2, stage.column.center().y());
    const QPointF card = stage.cards[2].center() + QPointF(0, 20);
    QImage glass = f.render();
    EXPECT_NEAR(alphaAt(glass, body), 178, 1);
    EXPECT_NEAR(alphaAt(glass, card), 178, 1);

    f.root.setAccessibility({false, true, false, false});
    EXPECT_EQ(f.root.environment().surface, NotchSurface::dark);
    const QImage dark = f.render();
    EXPECT_EQ(dark.pixelColor(body.toPoint()), notchDark());
    EXPECT_EQ(dark.pixelColor(card.toPoint()), notchDark());
}

// With the first accessibility flag on, opening jumps straight to (1, 1, 1, 1) with no driver
// running, and a smaller stage replaces the outline at once. The content still fades: between 5 %
// and 95 % at 0.07 s and complete at 0.14 s.
TEST(NotchRootView, ReduceMotionChangesAtOnceButStillFadesTheFocus) {
    RootFixture f;
    f.root.setAccessibility({true, false, false, false});
    f.measureAll();
    f.open(controlsOut(true));
    EXPECT_EQ(f.root.scene().values, (UnfoldingValues{1, 1, 1, 1}));
    EXPECT_FALSE(f.driver.isRunning());

    // A smaller stage (one cell fewer) takes its place at once.
    f.cellIDs.removeLast();
    f.apply();
    EXPECT_EQ(f.root.scene().outline, f.stage().column);

    f.open(focusOn(u"notifications"_s));
    f.settle();
    f.open(focusOn(u"issues"_s));
    f.advance(0.07);
    EXPECT_GT(f.root.scene().contentOpacity, 0.05);
    EXPECT_LT(f.root.scene().contentOpacity, 0.95);
    f.advance(0.07);
    EXPECT_EQ(f.root.scene().contentOpacity, 1);
}

// During the opening phase the view stays folded and collapsed until the state says someone is
// attending; then it unfolds fully.
TEST(NotchRootView, StaysFoldedWhileOpeningUnlessAttending) {
    RootFixture f;
    f.state.presence.phase = Phase::opening;
    f.apply();
    f.settle();
    EXPECT_EQ(f.root.scene().values.progress, 0);
    EXPECT_FALSE(f.root.scene().expanded);

    f.state.attending = true;
    f.apply();
    f.settle();
    EXPECT_EQ(f.root.scene().values.progress, 1);
}

// The badge fades out over progress 0 to 0.3, reaching 0.5 at 0.15; the cells fade in over 0.3 to
// 0.8, reaching 0.5 at 0.55. The badge widget and its backing show only while the fade-out is
// above 0, and the cells only while the fade-in is above 0; at 0.3 neither shows.
TEST(NotchRootView, FadesTheFoldedPiecesOutAndTheCellsIn) {
    const struct {
        double progress;
        double fadeOut;
        double fadeIn;
        bool badge;
        bool cells;
    } table[] = {
        {0, 1, 0, true, false},      {0.15, 0.5, 0, true, false}, {0.3, 0, 0, false, false},
        {0.55, 0, 0.5, false, true}, {0.8, 0, 1, false, true},    {1, 0, 1, false, true},
    };
    RootFixture f;
    f.open();
    f.settle();
    for (const auto& row : table) {
        f.root.showUnfolding({row.progress, 0, 0, 0});
        const NotchScene& s = f.root.scene();
        EXPECT_NEAR(s.fadeOut, row.fadeOut, 1e-9) << row.progress;
        EXPECT_NEAR(s.fadeIn, row.fadeIn, 1e-9) << row.progress;
        EXPECT_EQ(s.badgeBacking, row.badge) << row.progress;
        EXPECT_EQ(!f.root.badge()->isHidden(), row.badge) << row.progress;
        EXPECT_EQ(!f.root.cells()->isHidden(), row.cells) << row.progress;
    }
}

// The dark surface draws the grip as goo and backs the badge; glass draws a glass grip and no
// backing. A needs-sign-in badge is backed, a review count of 0 is not, and goo is drawn only
// while the grip is at least partly out.
TEST(NotchRootView, DrawsTheGripAndTheBackingThatSuitTheSurface) {
    RootFixture f;
    f.open(controlsOut());
    f.settle();
    f.root.showUnfolding({0.2, 1, 0.5, 0});
    EXPECT_TRUE(f.root.scene().gripGoo);
    EXPECT_FALSE(f.root.scene().glassGrip);
    EXPECT_TRUE(f.root.scene().badgeBacking);

    f.root.setSurface(NotchSurface::glass);
    EXPECT_FALSE(f.root.scene().gripGoo);
    EXPECT_TRUE(f.root.scene().glassGrip);
    EXPECT_FALSE(f.root.scene().badgeBacking);

    f.root.setSurface(NotchSurface::dark);
    f.root.setBadge(Badge::reviewsRequested(0));
    EXPECT_FALSE(f.root.scene().badgeBacking) << "a count of 0 has nothing to back";
    f.root.setBadge(Badge::needsSignIn());
    EXPECT_TRUE(f.root.scene().badgeBacking);

    f.root.showUnfolding({1, 1, 0, 0});
    EXPECT_FALSE(f.root.scene().gripGoo) << "no goo while the grip is in";
}

// A card is shown only while its cell is both in the view's model and on the stage; losing either
// hides it, and restoring both brings it back. Folding always clears it.
TEST(NotchRootView, ShowsACardOnlyForACellOfBothTheViewAndTheStage) {
    RootFixture f;
    f.measureAll();
    f.open(focusOn(u"issues"_s));
    EXPECT_EQ(f.root.scene().card, u"issues"_s);
    EXPECT_NE(f.root.cardContentWidget(), nullptr);

    NotchView fewer;
    fewer.cells = fourCells();
    // Removes the third of the four cells, the one with the issues card.
    fewer.cells.removeAt(2);
    f.root.setNotchView(fewer);
    EXPECT_EQ(f.root.scene().card, std::nullopt) << "the model no longer lists the cell";

    f.root.setNotchView(NotchView{fourCells(), {}, {}, false, {}});
    EXPECT_EQ(f.root.scene().card, u"issues"_s);
    f.cellIDs.removeAt(2);
    f.apply();
    EXPECT_EQ(f.root.scene().card, std::nullopt) << "the stage no longer lists the cell";

    // The stage lists the cell again, with a fourth cell, so the card returns.
    f.cellIDs = QStringList{u"notifications"_s, u"pull-requests"_s, u"issues"_s, u"linear-inbox"_s};
    f.apply();
    EXPECT_EQ(f.root.scene().card, u"issues"_s);
    f.fold();
    EXPECT_EQ(f.root.scene().card, std::nullopt);
}

// Plays the controller: a reported height goes to the layout at once.
void measureOnReport(RootFixture& f) {
    f.root.onContentHeight = [&f](const QString& cell, qreal height) {
        f.calls.heights.append({cell, height});
        f.heights.set(height, cell);
        f.apply();
    };
}

// Before its first height the issues card has a cell but no outline and no content. The height
// report is queued, so nothing arrives until the event loop runs. Then the outline jumps to the
// measured frame and tip at full opacity, while the content fades over the focus timing of about
// 0.14 s.
TEST(NotchRootView, DrawsTheFirstCardOnceItsContentIsMeasured) {
    RootFixture f;
    measureOnReport(f);
    f.root.show();
    f.open(focusOn(u"issues"_s));
    f.settle();
    EXPECT_EQ(f.root.scene().card, u"issues"_s);
    EXPECT_EQ(f.root.scene().cardOutlineOpacity, 0) << "no outline before the first height";
    EXPECT_EQ(f.root.scene().contentOpacity, 0);
    ASSERT_TRUE(f.calls.heights.isEmpty()) << "the report waits for the event loop";

    QCoreApplication::processEvents();
    ASSERT_EQ(f.calls.heights.size(), 1);
    EXPECT_EQ(f.calls.heights[0].first, u"issues"_s);
    // The first height takes effect at once: the outline stands in its measured place.
    const NotchStage measured = f.stage();
    EXPECT_EQ(f.root.scene().cardFrame, measured.cards[2]);
    EXPECT_EQ(f.root.scene().cardTip, measured.pointers[2]);
    EXPECT_EQ(f.root.scene().cardOutlineOpacity, 1);
    // The content fades in over the focus timing.
    f.advance(0.07);
    EXPECT_GT(f.root.scene().contentOpacity, 0.05);
    EXPECT_LT(f.root.scene().contentOpacity, 0.95);
    f.advance(0.07);
    EXPECT_EQ(f.root.scene().contentOpacity, 1);
}

// Moving from a measured card to an unmeasured one keeps the earlier outline in place at full
// opacity with no content. Once the new height arrives the outline springs to the new frame, being
// neither at the old nor the new frame after 0.05 s, and the content ends fully shown.
TEST(NotchRootView, KeepsThePreviousOutlineUntilTheNextCardIsMeasured) {
    RootFixture f;
    f.heights.set(220, u"notifications"_s);
    f.open(focusOn(u"notifications"_s));
    f.settle();
    const QRectF first = f.root.scene().cardFrame;
    EXPECT_EQ(first, f.stage().cards[0]);

    f.open(focusOn(u"issues"_s));
    f.settle();
    EXPECT_EQ(f.root.scene().card, u"issues"_s);
    EXPECT_EQ(f.root.scene().cardFrame, first);
    EXPECT_EQ(f.root.scene().cardOutlineOpacity, 1);
    EXPECT_EQ(f.root.scene().contentOpacity, 0);

    // Its height arrives: the outline moves on a spring, no longer at once.
    measureOnReport(f);
    f.root.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(f.calls.heights.size(), 1);
    const QRectF target = f.stage().cards[2];
    f.advance(0.05);
    EXPECT_NE(f.root.scene().cardFrame, first);
    EXPECT_NE(f.root.scene().cardFrame, target);
    f.settle();
    EXPECT_EQ(f.root.scene().cardFrame, target);
    EXPECT_EQ(f.root.scene().contentOpacity, 1);
}

// The menus are dismissed each time the focused cell changes, including the first focus; bringing
// the gear out on the same cell does not. A fixture that has just been built has dismissed
// nothing.
TEST(NotchRootView, ClosesTheMenusWhenTheFocusedCellChanges) {
    RootFixture f;
    f.open(focusOn(u"issues"_s));
    EXPECT_EQ(f.calls.log.count(u"dismiss"_s), 1);
    f.open(focusOn(u"issues"_s, true));
    EXPECT_EQ(f.calls.log.count(u"dismiss"_s), 1) << "the gear coming out changes no cell";
    f.open(focusOn(u"notifications"_s));
    EXPECT_EQ(f.calls.log.count(u"dismiss"_s), 2);

    RootFixture fresh;
    EXPECT_FALSE(fresh.calls.log.contains(u"dismiss"_s)) << "not at first appearance";
}

// The click-outside layer needs the view to be expanded and a menu or the thread actions to be
// open. It then covers the whole frame, and a click on it asks for dismissal. It is never exposed
// as an accessible child.
TEST(NotchRootView, LaysTheClickOutsideLayerOnlyWhileExpanded) {
    RootFixture f;
    f.root.show();
    // The fourth field marks a menu as open; it is cleared further down through view.menuOpen.
    NotchView view{fourCells(), {}, {}, true, {}};
    f.root.setNotchView(view);
    EXPECT_FALSE(f.root.scene().clickOutside);
    EXPECT_TRUE(f.root.clickOutside()->isHidden());

    f.open();
    EXPECT_TRUE(f.root.scene().clickOutside);
    EXPECT_EQ(f.root.clickOutside()->geometry(), QRect(QPoint(), f.stage().frame.size().toSize()));
    QTest::mouseClick(f.root.clickOutside(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(f.calls.log.last(), u"dismiss"_s);

    view.menuOpen = false;
    f.root.setNotchView(view);
    EXPECT_FALSE(f.root.scene().clickOutside);
    f.root.setThreadActionsOpen(true);
    EXPECT_TRUE(f.root.scene().clickOutside);
    EXPECT_FALSE(f.root.clickOutside()->isHidden());
    EXPECT_FALSE(f.root.accessibleChildren().contains(f.root.clickOutside()));
}

// Folded, the badge is accessible and the cells are neither accessible nor clickable. 0.2 s into
// opening the two have swapped. The root's accessible child count always matches
// accessibleChildren().
TEST(NotchRootView, HidesTheBadgeOrTheCellsFromAssistiveTechnologies) {
    RootFixture f;
    f.root.show();
    EXPECT_TRUE(f.root.accessibleChildren().contains(f.root.badge()));
    EXPECT_FALSE(f.root.accessibleChildren().contains(f.root.cells()));
    EXPECT_TRUE(f.root.cells()->testAttribute(Qt::WA_TransparentForMouseEvents));

    f.open();
    f.advance(0.2);
    EXPECT_FALSE(f.root.accessibleChildren().contains(f.root.badge()));
    EXPECT_TRUE(f.root.accessibleChildren().contains(f.root.cells()));
    EXPECT_FALSE(f.root.cells()->testAttribute(Qt::WA_TransparentForMouseEvents));

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&f.root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childCount(), f.root.accessibleChildren().size());
}

// The gear and grip join the accessible children at a progress of exactly 0.5 and are absent at
// 0.49.
TEST(NotchRootView, StepsTheGearAndGripIntoTheAccessibilityTreeAtHalfway) {
    RootFixture f;
    f.root.show();
    f.open(controlsOut());
    f.settle();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&f.root);
    ASSERT_NE(root, nullptr);
    // Collects the objects behind the root interface's children as they stand at each call.
    const auto reachable = [&] {
        QList<QObject*> objects;
        for (int i = 0; i < root->childCount(); ++i)
            objects.append(root->child(i)->object());
        return objects;
    };
    f.root.showUnfolding({0.49, 1, 1, 0});
    EXPECT_FALSE(reachable().contains(f.root.gear()));
    EXPECT_FALSE(reachable().contains(f.root.grip()));
    f.root.showUnfolding({0.5, 1, 1, 0});
    EXPECT_TRUE(reachable().contains(f.root.gear()));
    EXPECT_TRUE(reachable().contains(f.root.grip()));
}

// At exactly half out, clicks on the gear and grip do nothing; at 0.51 they count. The gear closes
// the panel and opens the accounts settings while no account is connected, and the plain settings
// once one is. A click in the gear box corner, outside its circle, is ignored.
TEST(NotchRootView, TakesGearAndGripClicksOnlyWhenMoreThanHalfOut) {
    RootFixture f;
    QStringList moves;
    f.root.setPanelMove({[&](const QPointF&) { moves.append(u"begin"_s); },
                         [&](const QPointF&) { moves.append(u"move"_s); },
                         [&] { moves.append(u"end"_s); }});
    f.root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.root));
    f.open(controlsOut());
    f.settle();
    const QPoint gear = f.stage().gear.center().toPoint();
    const QPoint grip = f.stage().grip.center().toPoint();

    f.root.showUnfolding({1, 0.5, 0.5, 0});
    f.calls.log.clear();
    QTest::mouseClick(f.root.windowHandle(), Qt::LeftButton, {}, gear);
    QTest::mouseClick(f.root.windowHandle(), Qt::LeftButton, {}, grip);
    EXPECT_TRUE(f.calls.log.isEmpty());
    EXPECT_TRUE(moves.isEmpty());

    f.root.showUnfolding({1, 0.51, 0.51, 0});
    QTest::mouseClick(f.root.windowHandle(), Qt::LeftButton, {}, gear);
    EXPECT_EQ(f.calls.log, (QStringList{u"close"_s, u"settings:accounts"_s}));
    f.root.setAccountConnected(true);
    f.calls.log.clear();
    QTest::mouseClick(f.root.windowHandle(), Qt::LeftButton, {}, gear);
    EXPECT_EQ(f.calls.log, (QStringList{u"close"_s, u"settings"_s}));

    // The gear takes clicks in its circle only.
    f.calls.log.clear();
    QTest::mouseClick(f.root.windowHandle(), Qt::LeftButton, {},
                      f.stage().gear.topLeft().toPoint() + QPoint(1, 1));
    EXPECT_TRUE(f.calls.log.isEmpty());

    // A press and release on the grip without motion still ends the move once.
    QTest::mouseClick(f.root.windowHandle(), Qt::LeftButton, {}, grip);
    EXPECT_EQ(moves, (QStringList{u"begin"_s, u"end"_s}));
}

// The drag begins at the press point and moves to the release point, both in global coordinates,
// and ends exactly once. The grip's accessible value comes from the state's position description.
// Increase steps +1, decrease -1, and press adds nothing to the log.
TEST(NotchRootView, GripMovesAndStepsTheNotch) {
    RootFixture f;
    QList<QPointF> steps;
    int ends = 0;
    QPointF began;
    f.root.setPanelMove({[&](const QPointF& p) { began = p; },
                         [&](const QPointF& p) { steps.append(p); }, [&] { ++ends; }});
    f.state.positionDescription = u"Halfway down the right edge"_s;
    f.open(controlsOut());
    f.settle();
    GripArea* grip = f.root.grip();
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(grip, QPoint(2, 12));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(2, 12));
    // Grip-local points are mapped to global ones, so the panel-move callbacks receive screen
    // positions.
    EXPECT_EQ(began, QPointF(grip->mapToGlobal(QPoint(2, 2))));
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), QPointF(grip->mapToGlobal(QPoint(2, 12))));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(grip->isDragging());

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(grip);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), u"Move along the edge"_s);
    EXPECT_EQ(element->text(QAccessible::Value), u"Halfway down the right edge"_s);
    EXPECT_EQ(element->text(QAccessible::Description), u"Moves the Notch along its edge."_s);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(grip->toolTip(), u"Drag to move the Notch along its edge"_s);
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    f.calls.log.clear();
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.calls.log, (QStringList{u"step:1"_s, u"step:-1"_s}));

    QAccessibleInterface* gear = QAccessible::queryAccessibleInterface(f.root.gear());
    EXPECT_EQ(gear->text(QAccessible::Name), u"Settings"_s);
    EXPECT_EQ(f.root.gear()->toolTip(), u"Settings"_s);
}

// While the view is opening, the frame driver and the view's animation run. Once settled and idle
// they stop, both after unfolding and after folding, and the badge is not left spinning.
TEST(NotchRootView, RunsNoTimerOnceSettled) {
    RootFixture f;
    f.measureAll();
    f.root.show();
    f.open(focusOn(u"issues"_s, true));
    f.advance(0.1);
    EXPECT_TRUE(f.driver.isRunning());
    EXPECT_TRUE(f.root.isAnimating());
    f.settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.driver.isRunning());
    EXPECT_FALSE(f.root.isAnimating());

    f.fold();
    f.settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.driver.isRunning());
    EXPECT_FALSE(f.root.isAnimating());
    EXPECT_FALSE(f.root.badge()->isSpinning());
}

// Records the regions painted on a widget.
class PaintSpy : public QObject {
public:
    // Union of the regions of every paint event seen while installed.
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets every event, paint included, reach the widget as usual.
        return false;
    }
};

// Pending events are processed before the spy goes in, so it sees only the repaint of one 0.02 s
// frame. That region must lie within the tab, badge, column, gear and grip plus 30 on each side,
// and cover less than a third of the widget's area.
TEST(NotchRootView, RepaintsOnlyWhatMovesEachFrame) {
    RootFixture f;
    f.root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.root));
    f.open();
    f.advance(0.05);
    QCoreApplication::processEvents();
    PaintSpy spy;
    f.root.installEventFilter(&spy);
    f.advance(0.02);
    QCoreApplication::processEvents();
    f.root.removeEventFilter(&spy);

    const NotchStage stage = f.stage();
    QRectF reach = unionRect(unionRect(stage.tab, stage.badge), stage.column);
    reach = unionRect(reach, unionRect(stage.gear, stage.grip)).adjusted(-30, -30, 30, 30);
    ASSERT_FALSE(spy.painted.isEmpty());
    EXPECT_TRUE(reach.contains(QRectF(spy.painted.boundingRect())))
        << "painted " << spy.painted.boundingRect().x() << ", " << spy.painted.boundingRect().y();
    const QRect all = f.root.rect();
    EXPECT_LT(spy.painted.boundingRect().width() * spy.painted.boundingRect().height(),
              all.width() * all.height() / 3);
}

// Without reduced motion, dropping a cell eases the outline: 0.05 s in it is between the old and
// new column, and settling ends on the new one.
TEST(NotchRootView, EasesAChangeOfStage) {
    RootFixture f;
    f.open();
    f.settle();
    const QRectF before = f.root.scene().outline;
    f.cellIDs.removeLast();
    f.apply();
    const QRectF after = f.stage().column;
    f.advance(0.05);
    const QRectF during = f.root.scene().outline;
    EXPECT_NE(during, before);
    EXPECT_NE(during, after);
    f.settle();
    EXPECT_EQ(f.root.scene().outline, after);
}

// The driver's clock always reads 0. Changes made inside withChangeTest must reach the view, whose
// state then equals NotchLayoutState::of(layout). It takes the edge from the geometry and the
// standard text size, and shows the first state already fully unfolded.
TEST(NotchRootView, FollowsTheLayout) {
    FrameDriver driver([] { return 0.0; });
    NotchRootView root(driver);
    NotchLayout layout;
    root.follow(layout);
    EXPECT_FALSE(root.layoutState().stage.has_value());
    layout.withChangeTest([&] {
        layout.update(NotchPresence{Phase::open}, false, true, NotchSurface::dark,
                      {u"notifications"_s, u"issues"_s});
        layout.apply(geometryOn(plainScreen(), NotchEdge::left));
    });
    EXPECT_EQ(root.layoutState(), NotchLayoutState::of(layout));
    ASSERT_TRUE(root.layoutState().stage.has_value());
    EXPECT_EQ(root.environment().edge, NotchEdge::left);
    EXPECT_EQ(root.environment().typeScale.size, TextSize::standard);
    EXPECT_EQ(root.scene().values.progress, 1) << "the first state is shown at rest";
}

// A press and release inside the 100 by 60 layer dismisses the menus once. Releasing at x = 150,
// past its width, is no click. Its accessible state is invisible.
TEST(ClickOutsideMenu, ClosesTheMenusOnAClickAndStaysOutOfTheAccessibilityTree) {
    ClickOutsideMenu layer;
    int dismissals = 0;
    layer.dismissMenus = [&] { ++dismissals; };
    layer.resize(100, 60);
    QTest::mouseClick(&layer, Qt::LeftButton, {}, QPoint(90, 50));
    EXPECT_EQ(dismissals, 1);
    QTest::mousePress(&layer, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&layer, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(dismissals, 1) << "released outside: no click";
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&layer);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().invisible);
}

} // namespace notchrootviewtest
