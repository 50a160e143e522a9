// The Notch controller offscreen, over fake screens and a fake Escape grab: what reaches the
// panel, the layout, the Escape key, the stored positions and the model.

#include "app/notch/CollapsedBadge.h"
#include "app/notch/NotchColumn.h"
#include "app/notch/NotchRootView.h"
#include "app/notch/NotchWindow.h"
#include "app/platform/SleepWatcher.h"
#include "tests/notchcontroller/ControllerRig.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Printers.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QMenu>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace notchcontrollertest {

using Phase = NotchPresence::Phase;

// A state with GitHub signed in, its Pellans counted: the badge is known, so nothing spins.
AppState quietState() {
    return gitHubState();
}

void setPhase(AppModel& model, Phase phase) {
    model.setPresence(NotchPresence{phase});
}

// Where the Notch's tab sits on the laptop's right edge at the standard text size: its span
// of 75 points kept inside the visible frame, from 900 - 25 = 875 points down to 0 (in the
// y-up space from -25 to -900). The top end is fraction 0.
constexpr qreal visibleLength = 875;
constexpr qreal halfTab = 37.5;

TEST(NotchControllerTest, AfterConstructionThePanelHasTheStagesFrameAndHotRegions) {
    ControllerRig rig;
    NotchController& controller = rig.make(quietState());
    const std::optional<NotchGeometry> geometry = controller.currentGeometry();
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->edge, NotchEdge::right);
    EXPECT_EQ(geometry->textSize, TextSize::standard);
    EXPECT_EQ(geometry->position, std::nullopt);
    EXPECT_EQ(rig.layout().geometry(), geometry);
    ASSERT_TRUE(rig.layout().stage());
    EXPECT_TRUE(sameRect(rig.window().frame(), rig.layout().stage()->frame));
    EXPECT_FALSE(rig.layout().hotRegions().isEmpty());
    EXPECT_TRUE(sameRects(rig.window().hotRegion(), rig.layout().hotRegions()));
    // On the laptop's right edge, in the y-up space.
    const QRectF frame = rig.window().frame();
    EXPECT_EQ(frame.x() + frame.width(), 1440);
    EXPECT_GE(frame.y(), -900);
    EXPECT_EQ(rig.controller->rootView().layoutState().stage, rig.layout().stage());
    // The panel is shown by whoever launches the application, not by the controller.
    EXPECT_FALSE(rig.window().isVisible());
}

TEST(NotchControllerTest, WithoutAScreenThePanelGetsNoFrameUntilOneComes) {
    ControllerRig rig;
    rig.screens->setQuietly({});
    NotchController& controller = rig.start(quietState());
    EXPECT_EQ(controller.currentGeometry(), std::nullopt);
    EXPECT_FALSE(rig.layout().stage());
    EXPECT_TRUE(rig.window().frame().isEmpty());
    EXPECT_TRUE(rig.window().hotRegion().isEmpty());

    rig.screens->set({laptopScreen()});
    ASSERT_TRUE(rig.layout().stage());
    EXPECT_TRUE(sameRect(rig.window().frame(), rig.layout().stage()->frame));
    EXPECT_EQ(rig.displays->available(), QList<Display>{laptopScreen().display});
}

TEST(NotchControllerTest, ANewTextSizeMovesThePanel) {
    ControllerRig rig;
    rig.start(quietState());
    const QRectF before = rig.window().frame();
    rig.textSizes.setSize(TextSize::extraLarge);
    settle();
    ASSERT_TRUE(rig.layout().geometry());
    EXPECT_EQ(rig.layout().geometry()->textSize, TextSize::extraLarge);
    EXPECT_FALSE(sameRect(rig.window().frame(), before));
    EXPECT_TRUE(sameRect(rig.window().frame(), rig.layout().stage()->frame));
    EXPECT_EQ(rig.layout().stage()->metrics.textSize, TextSize::extraLarge);
}

TEST(NotchControllerTest, ManySignalsInOneTurnGiveOneObservation) {
    ControllerRig rig;
    NotchController& controller = rig.start(quietState());
    settle();
    const int before = controller.observations();
    rig.surfaces.setSurface(NotchSurface::glass);
    rig.textSizes.setSize(TextSize::large);
    rig.accessibility.setReduceMotion(true);
    rig.model->setPulses(rig.model->pulses() + 1);
    setPhase(*rig.model, Phase::open);
    rig.model->setMoreActionsOpen(Pellan::notifications().id);
    EXPECT_EQ(controller.observations(), before) << "nothing runs inside the signals";
    settle();
    EXPECT_EQ(controller.observations(), before + 1);
    EXPECT_EQ(rig.layout().surface(), NotchSurface::glass);
    EXPECT_EQ(rig.layout().presence().phase, Phase::open);
    EXPECT_EQ(rig.layout().geometry()->textSize, TextSize::large);

    // And nothing more once it has run.
    settle();
    EXPECT_EQ(controller.observations(), before + 1);
}

TEST(NotchControllerTest, FoldingOrUnfoldingAppliesTheStageWithAnUnchangedFrame) {
    ControllerRig rig;
    rig.start(quietState());
    const QRectF frame = rig.window().frame();
    const QList<QRectF> folded = rig.window().hotRegion();

    setPhase(*rig.model, Phase::open);
    settle();
    EXPECT_TRUE(sameRect(rig.window().frame(), frame));
    EXPECT_TRUE(rig.grab->taken) << "the stage was applied: Escape is taken";
    EXPECT_TRUE(sameRects(rig.window().hotRegion(), rig.layout().hotRegions()));
    EXPECT_FALSE(sameRects(rig.window().hotRegion(), folded));

    setPhase(*rig.model, Phase::collapsed);
    settle();
    EXPECT_TRUE(sameRect(rig.window().frame(), frame));
    EXPECT_FALSE(rig.grab->taken);
    EXPECT_TRUE(sameRects(rig.window().hotRegion(), folded));
}

TEST(NotchControllerTest, EscapeIsTakenOnlyWhileOpenOrFoldingNeverForAttentionAlone) {
    struct Case {
        const char* name;
        Phase phase;
        bool attending;
        bool taken;
    };
    const Case cases[] = {
        {"collapsed", Phase::collapsed, false, false},
        {"opening", Phase::opening, false, false},
        {"open", Phase::open, false, true},
        {"collapsing", Phase::collapsing, false, true},
        {"attending, collapsed", Phase::collapsed, true, false},
        {"attending, opening", Phase::opening, true, false},
        {"attending, open", Phase::open, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.start(quietState());
        if (c.attending)
            rig.models.light(Pellan::notifications().id, rig.models.clock.now().addSecs(4));
        setPhase(*rig.model, c.phase);
        settle();
        EXPECT_EQ(rig.layout().isUnfolded(), c.attending || NotchPresence{c.phase}.isExpanded());
        EXPECT_EQ(rig.grab->taken, c.taken);
    }
}

TEST(NotchControllerTest, FoldingWhileAttendingGivesEscapeBack) {
    ControllerRig rig;
    rig.start(quietState());
    rig.models.light(Pellan::notifications().id, rig.models.clock.now().addSecs(4));
    setPhase(*rig.model, Phase::open);
    settle();
    ASSERT_TRUE(rig.grab->taken);
    const QRectF frame = rig.window().frame();
    const QList<QRectF> regions = rig.window().hotRegion();

    // Still unfolded by the highlight: frame, hot regions and look stay, only Escape goes.
    setPhase(*rig.model, Phase::collapsing);
    settle();
    EXPECT_TRUE(rig.grab->taken);
    setPhase(*rig.model, Phase::collapsed);
    settle();
    EXPECT_TRUE(rig.layout().isUnfolded());
    EXPECT_TRUE(sameRect(rig.window().frame(), frame));
    EXPECT_TRUE(sameRects(rig.window().hotRegion(), regions));
    EXPECT_FALSE(rig.grab->taken);
    EXPECT_EQ(rig.log().filter(u"grab"_s), (QStringList{u"grab"_s, u"ungrab"_s}));
}

TEST(NotchControllerTest, EscapeClosesTheMenusFirstAndThenFolds) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> openMenu;
    };
    const Case cases[] = {
        {"a heading's menu",
         [](AppModel& model) { model.setMoreActionsOpen(Pellan::notifications().id); }},
        {"a thread's actions", [](AppModel& model) { model.setThreadActionsOpen(u"thread-1"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.start(quietState());
        setPhase(*rig.model, Phase::open);
        c.openMenu(*rig.model);
        settle();
        ASSERT_TRUE(rig.grab->taken);

        ASSERT_TRUE(rig.grab->press());
        settle();
        EXPECT_FALSE(rig.model->moreActionsOpen());
        EXPECT_FALSE(rig.model->threadActionsOpen());
        EXPECT_EQ(rig.model->presence().phase, Phase::open);
        EXPECT_TRUE(rig.grab->taken);

        ASSERT_TRUE(rig.grab->press());
        settle();
        EXPECT_EQ(rig.model->presence().phase, Phase::collapsed);
        EXPECT_FALSE(rig.grab->taken) << "folded, Escape goes back to the other applications";
    }
}

// ---- Moves along the edge ----

TEST(NotchControllerTest, APressWithoutADragStoresNothing) {
    ControllerRig rig;
    rig.start(quietState());
    const QRectF frame = rig.window().frame();
    rig.window().beginMove(QPointF(1420, 400));
    rig.window().endMove();
    EXPECT_TRUE(rig.displays->positions().isEmpty());
    EXPECT_FALSE(rig.models.settings.contains(QString::fromLatin1(DisplaySettings::positionsKey)));
    EXPECT_TRUE(sameRect(rig.window().frame(), frame));
}

TEST(NotchControllerTest, ADragMeasuresFromThePressAndStoresWhereItEndsWithinTheClamp) {
    struct Case {
        const char* name;
        // Offsets in Qt's coordinates (y downward) from the press, in order.
        QList<QPointF> steps;
        qreal stored;
    };
    const Case cases[] = {
        // 100 points up from the middle (437.5 from the top end), measured from the press
        // each time: the second step at the same place moves nothing further.
        {"up by 100",
         {QPointF(0, -60), QPointF(0, -100), QPointF(0, -100)},
         (visibleLength / 2 - 100) / visibleLength},
        {"sideways only", {QPointF(-300, 0)}, 0.5},
        {"past the top end", {QPointF(0, -5000)}, halfTab / visibleLength},
        {"past the bottom end",
         {QPointF(0, 300), QPointF(0, 5000)},
         (visibleLength - halfTab) / visibleLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        NotchController& controller = rig.start(quietState());
        const QPointF press(1420, 450);
        rig.window().beginMove(press);
        for (const QPointF& step : c.steps)
            rig.window().continueMove(press + step);
        // While it moves the Notch follows, and nothing is stored yet.
        ASSERT_TRUE(rig.layout().geometry());
        ASSERT_TRUE(rig.layout().geometry()->position);
        EXPECT_NEAR(*rig.layout().geometry()->position, c.stored, 1e-9);
        EXPECT_TRUE(rig.displays->positions().isEmpty());
        EXPECT_TRUE(sameRect(rig.window().frame(), rig.layout().stage()->frame));

        rig.window().endMove();
        ASSERT_TRUE(rig.displays->position());
        EXPECT_NEAR(*rig.displays->position(), c.stored, 1e-9);
        EXPECT_EQ(controller.currentGeometry()->position, rig.displays->position());
    }
}

TEST(NotchControllerTest, AStepMovesByTheGeometrysStepAndStoresIt) {
    ControllerRig rig;
    NotchController& controller = rig.start(quietState());
    const qreal expected = controller.currentGeometry()->stepped(-1);
    // The grip's decrement: the layout's step, as the root view wires it.
    rig.layout().step(-1);
    ASSERT_TRUE(rig.displays->position());
    EXPECT_DOUBLE_EQ(*rig.displays->position(), expected);
    EXPECT_EQ(rig.layout().geometry()->position, rig.displays->position());
    EXPECT_TRUE(sameRect(rig.window().frame(), rig.layout().stage()->frame));
}

// ---- Screens ----

TEST(NotchControllerTest, UnpluggingTheChosenDisplayMovesTheNotchToTheFirstAndKeepsTheChoice) {
    ControllerRig rig;
    rig.screens->setQuietly({laptopScreen(), externalScreen()});
    rig.start(quietState());
    rig.displays->setChosenID(externalScreen().display.id);
    rig.displays->onChoose()();
    // On the external display's right edge.
    EXPECT_EQ(rig.window().frame().x() + rig.window().frame().width(), 1440 + 1920);

    rig.screens->set({laptopScreen()});
    EXPECT_EQ(rig.displays->available(), QList<Display>{laptopScreen().display});
    EXPECT_EQ(rig.window().frame().x() + rig.window().frame().width(), 1440);
    EXPECT_EQ(rig.displays->chosenID(), externalScreen().display.id);

    rig.screens->set({laptopScreen(), externalScreen()});
    EXPECT_EQ(rig.window().frame().x() + rig.window().frame().width(), 1440 + 1920);
}

TEST(NotchControllerTest, WakingPlacesTheNotchAgain) {
    ControllerRig rig;
    // A bus that never connects: only the test tells of a wake.
    SleepWatcher watcher(QDBusConnection(u"pellans-no-bus"_s));
    rig.sleepWatcher = &watcher;
    rig.start(quietState());
    const QRectF before = rig.window().frame();

    // While the computer slept, its screen grew, and nobody said so.
    rig.screens->setQuietly({{laptopScreen().display, QRect(0, 0, 1920, 1200)}});
    settle();
    EXPECT_TRUE(sameRect(rig.window().frame(), before));
    Q_EMIT watcher.woke();
    EXPECT_EQ(rig.window().frame().x() + rig.window().frame().width(), 1920);
    EXPECT_TRUE(sameRect(rig.window().frame(), rig.layout().stage()->frame));
}

// ---- The pointer ----

TEST(NotchControllerTest, HoverOpensUnlessTheLayoutAwaitsThePointerAndLeavingFolds) {
    ControllerRig rig;
    rig.start(quietState());
    rig.window().onHover(true);
    EXPECT_EQ(rig.model->presence().phase, Phase::opening);
    rig.window().onHover(false);
    EXPECT_EQ(rig.model->presence().phase, Phase::collapsed);

    // Attention that starts while folded waits for the pointer to move.
    rig.models.light(Pellan::notifications().id, rig.models.clock.now().addSecs(4));
    settle();
    ASSERT_TRUE(rig.layout().awaitsPointer());
    rig.window().onHover(true);
    EXPECT_EQ(rig.model->presence().phase, Phase::collapsed);
}

// Where a point of the panel lies in Qt's global coordinates.
QPoint global(const NotchWindow& panel, const QPointF& point) {
    return (flippedVertically(panel.frame()).topLeft() + point).toPoint();
}

// One tick of the panel's pointer poll, as the event loop gives it when the interval is up.
void tick(NotchWindow& panel) {
    QTimer* poll = panel.pointerPoll();
    ASSERT_TRUE(poll && poll->isActive()) << "the poll runs once tracking started";
    QTimerEvent event(poll->timerId());
    QCoreApplication::sendEvent(poll, &event);
}

bool inAny(const QList<QRectF>& rects, const QPointF& point) {
    return std::any_of(rects.begin(), rects.end(),
                       [&point](const QRectF& rect) { return containsPoint(rect, point); });
}

TEST(NotchControllerTest, UnfoldedByAttentionAlonePointerOntoAHotRegionOpens) {
    ControllerRig rig;
    rig.start(quietState());
    const QList<QRectF> folded = rig.layout().hotRegions();
    const auto light = [&rig] {
        rig.models.light(Pellan::notifications().id, rig.models.clock.now().addSecs(4));
        settle();
    };
    light();
    // A spot that takes the pointer only while unfolded, away from the folded tab and badge.
    const QList<QRectF> unfolded = rig.layout().hotRegions();
    std::optional<QPointF> spot;
    for (const QRectF& rect : unfolded) {
        for (const QPointF& p :
             {rect.center(), rect.topLeft() + QPointF(2, 2), rect.bottomRight() - QPointF(2, 2)}) {
            if (!spot && !inAny(folded, p) && QRectF(QPointF(), rect.size()).isValid())
                spot = p;
        }
    }
    ASSERT_TRUE(spot);
    ASSERT_TRUE(inAny(unfolded, *spot));
    rig.model->clearAttention();
    settle();
    ASSERT_FALSE(rig.layout().isUnfolded());
    // Offscreen there are no desktop-wide pointer events: the panel's poll alone follows the
    // pointer, one tick at a time.
    rig.window().startPointerTracking();
    ASSERT_NE(rig.window().pointerPoll(), nullptr);

    // The pointer comes to rest there while the Notch is folded, off its hot regions, and
    // the poll sees it; minutes later a cell lights up under it.
    QCursor::setPos(global(rig.window(), *spot));
    tick(rig.window());
    light();
    ASSERT_TRUE(rig.layout().isUnfolded());
    EXPECT_TRUE(rig.layout().awaitsPointer());
    tick(rig.window());
    tick(rig.window());
    EXPECT_TRUE(rig.layout().awaitsPointer());
    EXPECT_EQ(rig.model->presence().phase, Phase::collapsed) << "a resting pointer opens nothing";

    // Moving off the hot regions ends the wait without opening.
    QCursor::setPos(global(rig.window(), QPointF(-60, -60)));
    tick(rig.window());
    EXPECT_FALSE(rig.layout().awaitsPointer());
    EXPECT_EQ(rig.model->presence().phase, Phase::collapsed);

    // Back onto a hot region: open at once, since a cell is lit.
    QCursor::setPos(global(rig.window(), *spot));
    tick(rig.window());
    EXPECT_EQ(rig.model->presence().phase, Phase::open);
}

// ---- The context menu ----

TEST(NotchControllerTest, TheContextMenuOffersSettingsRefreshAndQuit) {
    ControllerRig rig;
    rig.start(quietState());
    std::unique_ptr<QMenu> menu = rig.window().contextMenu();
    ASSERT_TRUE(menu);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), u"Settings…"_s);
    EXPECT_EQ(actions[1]->text(), u"Refresh"_s);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), u"Quit Pellans"_s);
    for (QAction* action : actions)
        EXPECT_TRUE(action->shortcut().isEmpty());

    rig.log().clear();
    actions[1]->trigger();
    settle();
    EXPECT_EQ(rig.models.actor->refreshes, 1);
    actions[3]->trigger();
    EXPECT_EQ(rig.log().last(), u"quit"_s);
}

TEST(NotchControllerTest, SettingsFoldsTheNotchThenOpensAccountsOnlyWithoutAnAccount) {
    struct Case {
        const char* name;
        AppState state;
        QString opened;
    };
    const Case cases[] = {
        {"no account", noAccountState(), u"settings:accounts"_s},
        {"GitHub connected", quietState(), u"settings:none"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.start(c.state);
        setPhase(*rig.model, Phase::open);
        settle();
        rig.log().clear();
        std::unique_ptr<QMenu> menu = rig.window().contextMenu();
        menu->actions().first()->trigger();
        EXPECT_EQ(rig.model->presence().phase, Phase::collapsed);
        // The Notch folds (the engine hears that nobody looks) before Settings opens.
        ASSERT_EQ(rig.log().size(), 2);
        EXPECT_EQ(rig.log()[0], u"looking:false"_s);
        EXPECT_EQ(rig.log()[1], c.opened);
    }
}

// ---- The drawing follows the model ----

TEST(NotchControllerTest, TheBadgeFollowsTheModel) {
    ControllerRig rig;
    rig.start(withBadge(quietState(), Badge::reviewsRequested(3)));
    settle();
    CollapsedBadge& badge = *rig.controller->rootView().badge();
    EXPECT_EQ(badge.currentContent().text, u"3"_s);
    EXPECT_TRUE(rig.layout().showsBadge());

    rig.models.render(withBadge(quietState(), Badge::reviewsRequested(0)));
    settle();
    EXPECT_EQ(badge.currentContent().text, QString());
    EXPECT_FALSE(rig.layout().showsBadge()) << "a count of 0 shows nothing";

    rig.models.render(
        withUncountedPullRequests(withBadge(quietState(), Badge::reviewsRequested(3))));
    settle();
    EXPECT_EQ(badge.currentContent().label, u"Loading Pellans"_s);
    EXPECT_TRUE(rig.layout().showsBadge());

    // A rise of the count pulses the folded badge; unfolded, the badge is not to pulse.
    rig.models.render(withBadge(quietState(), Badge::reviewsRequested(1)));
    settle();
    const int trigger = badge.pulseTrigger();
    rig.model->setPulses(rig.model->pulses() + 1);
    settle();
    EXPECT_NE(badge.pulseTrigger(), trigger);
    EXPECT_TRUE(badge.pulseAllowed());
    setPhase(*rig.model, Phase::open);
    settle();
    EXPECT_FALSE(badge.pulseAllowed());
}

TEST(NotchControllerTest, TheColumnFollowsTheModelAndItsCellsActThroughIt) {
    ControllerRig rig;
    rig.start(noAccountState());
    settle();
    const NotchView view = rig.model->notchView();
    NotchColumnCells& column = *rig.controller->rootView().cells();
    ASSERT_EQ(column.buttons().size(), view.cells.size());
    ASSERT_FALSE(view.cells.isEmpty());
    EXPECT_EQ(rig.layout().cells().first(), view.cells.first().id());

    // The connect-account cell folds the Notch before Settings opens on Accounts.
    CellButton* connect = nullptr;
    for (CellButton* button : column.buttons()) {
        if (button->cell().kind == ColumnCell::Kind::connectAccount)
            connect = button;
    }
    ASSERT_TRUE(connect);
    setPhase(*rig.model, Phase::open);
    settle();
    rig.log().clear();
    connect->click();
    EXPECT_EQ(rig.model->presence().phase, Phase::collapsed);
    EXPECT_EQ(rig.log(), (QStringList{u"looking:false"_s, u"settings:accounts"_s}));

    // Signed in, the column shows the Pellans, and a lit one shows its highlight.
    rig.models.render(quietState());
    rig.models.light(Pellan::notifications().id, rig.models.clock.now().addSecs(4));
    settle();
    const QList<CellButton*> buttons = column.buttons();
    const auto lit = std::find_if(buttons.begin(), buttons.end(), [](CellButton* button) {
        return button->cell().id == Pellan::notifications().id;
    });
    ASSERT_NE(lit, buttons.end());
    EXPECT_TRUE((*lit)->attention());

    // Pressing a Pellan's cell shows its card: the layout's focus.
    setPhase(*rig.model, Phase::open);
    settle();
    (*lit)->click();
    EXPECT_EQ(rig.layout().focus().cell, Pellan::notifications().id);
}

TEST(NotchControllerTest, ReducedTransparencyDrawsDarkWhateverTheSurface) {
    ControllerRig rig;
    rig.surfaces.setSurface(NotchSurface::glass);
    rig.start(quietState());
    EXPECT_EQ(rig.layout().surface(), NotchSurface::glass);
    rig.accessibility.setReduceTransparency(true);
    EXPECT_EQ(rig.layout().surface(), NotchSurface::dark) << "at once, not on the next turn";
    EXPECT_EQ(rig.controller->rootView().environment().surface, NotchSurface::dark);
    settle();
    EXPECT_EQ(rig.layout().surface(), NotchSurface::dark);
    rig.accessibility.setReduceTransparency(false);
    settle();
    EXPECT_EQ(rig.layout().surface(), NotchSurface::glass);
}

// ---- Idle ----

// Every timer registered for an object of the tree.
int runningTimers(QObject* root) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    int count = int(dispatcher->registeredTimers(root).size());
    for (QObject* child : root->findChildren<QObject*>())
        count += int(dispatcher->registeredTimers(child).size());
    return count;
}

TEST(NotchControllerTest, IdleOnlyThePointerPollRuns) {
    ControllerRig rig;
    NotchController& controller = rig.start(quietState());
    controller.showPanel();
    settle();
    EXPECT_FALSE(controller.frameDriver().isRunning());
    EXPECT_FALSE(controller.rootView().badge()->isSpinning());
    EXPECT_EQ(runningTimers(&controller), 0);
    // The panel's pointer poll, and nothing else of the panel.
    EXPECT_EQ(runningTimers(&controller.window()), 1);
    ASSERT_NE(controller.window().pointerPoll(), nullptr);
    EXPECT_TRUE(controller.window().pointerPoll()->isActive());
    EXPECT_EQ(runningTimers(&controller.layout()), 0);
    EXPECT_EQ(runningTimers(&controller.frameDriver()), 0);
    EXPECT_EQ(runningTimers(rig.screens), 0);
    const int observed = controller.observations();
    settle();
    EXPECT_EQ(controller.observations(), observed);
}

} // namespace notchcontrollertest
} // namespace pellans::test
