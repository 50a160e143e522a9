/*
 * Tests that AppModelMenuActions ties the row menus on a RowCanvas to the AppModel's open-menu
 * state, and that it forwards Notch commands to the model's core. MenuModel builds the model as
 * the card tests do, but with effects that do nothing. NotchCommandActor keeps only the Notch
 * commands it receives. The single test paints one thread row, clicks its more-actions button to
 * open and close the thread menu, and checks that opening it closes the other menu. It then fires
 * the published anchor entry and checks that, after the model is destroyed, the menus read nothing
 * and send nothing.
 */
#include "app/appmodel/AppModel.h"
#include "app/appmodel/CommandActor.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/ThreadActionsAnchor.h"
#include "tests/notchviews/MenuFixtures.h"
#include "tests/testsupport/Async.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace appmodelmenuactionstest {

// Keeps the Notch commands the model sends.
class NotchCommandActor : public CommandActor {
public:
    QCoro::Task<bool> refresh() override { co_return true; }
    QCoro::Task<bool> run(AppCommand command) override {
        // Other command kinds are dropped, so commands holds only the Notch ones, in the order
        // they came.
        if (const auto* notch = std::get_if<AppCommand::Notch>(&command.value))
            commands.append(notch->command);
        co_return true;
    }
    void setLooking(bool) override {}

    QList<NotchCommand> commands;
};

struct MenuModel {
    MenuModel()
        : settings(dir.filePath(u"defaults.ini"_s), QSettings::IniFormat) {
        AppModel::Setup setup;
        setup.defaults = &settings;
        setup.effects.openSettings = [](std::optional<SettingsPage>) {};
        setup.effects.open = [](Url) {};
        setup.effects.copy = [](QString) {};
        setup.now = clock.function();
        setup.zone = [] { return QTimeZone::utc(); };
        setup.sleep = sleeper.throwing();
        setup.attentionSleep = sleeper.throwing();
        model = std::make_unique<AppModel>(AppState::initial(clock.now(), QTimeZone::utc()),
                                           std::move(setup));
        model->setCore(actor);
        // The menus are given the model built just above, so they must be made after it.
        menus = std::make_unique<AppModelMenuActions>(*model);
    }

    QTemporaryDir dir;
    QSettings settings;
    FakeClock clock;
    FakeSleeper sleeper{FakeSleeper::Mode::manual};
    std::shared_ptr<NotchCommandActor> actor = std::make_shared<NotchCommandActor>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppModelMenuActions> menus;
};

TEST(AppModelMenuActions, RowsOpenTheirMenuInTheModelAndTheCanvasFollows) {
    MenuModel world;
    ViewWorld views;
    // Every HTTP request gets a 404, so no row picture loads during the test.
    views.transport->setHandler([](const HTTPRequest&) { return HTTPResponse{404, {}, {}}; });
    CallLog log;
    LoggingActions actions(log);
    RowCanvas canvas(views.environment, actions);
    ThreadActionsAnchor anchors;
    // Anchors are published for the canvas's thread rows; once the canvas is shown, ids() lists
    // the row's id "1".
    publishThreadAnchors(canvas, views.environment, anchors, *world.menus);
    std::vector<RowEntry> rows;
    rows.push_back(
        {std::make_unique<ThreadRowPainter>(threadRow(u"1"_s), world.menus.get()), false});
    canvas.setRows(std::move(rows));
    // The canvas is sized by heightForWidth at 380 so the row is laid out whole before its button
    // is located.
    canvas.resize(380, canvas.heightForWidth(380));
    canvas.show();
    // The clicks below need an exposed window, so the test stops here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    EXPECT_EQ(anchors.ids(), QStringList{u"1"_s});

    auto* row = static_cast<ThreadRowPainter*>(canvas.painterAt(0));
    // The button's centre is in row coordinates; adding the row rect's top-left gives the point on
    // the canvas to click.
    const QPoint more =
        (canvas.rowRect(0).topLeft() +
         row->moreActionsButton(canvas.rowRect(0).width(), views.environment)->center())
            .toPoint();
    // The other menu is opened first so the click can be seen to close it.
    world.model->setMoreActionsOpen(Pellan::notifications().id);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, more);
    EXPECT_EQ(world.model->threadActionsOpen(), u"1"_s);
    EXPECT_EQ(world.model->moreActionsOpen(), std::nullopt) << "the other menu closed first";
    EXPECT_EQ(canvas.menuRow(), u"1"_s);
    // A second click on the same button toggles the menu shut, in the model and on the canvas
    // alike.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, more);
    EXPECT_EQ(world.model->threadActionsOpen(), std::nullopt);
    EXPECT_EQ(canvas.menuRow(), std::nullopt);

    // The entry's action reaches the row's own unsubscribe.
    anchors.find(u"1"_s)->perform();
    EXPECT_EQ(log.calls, QStringList{u"unsubscribe t1"_s});

    // The command goes through the model to its core; settling lets the async run reach the actor.
    world.menus->perform(NotchCommand::markAllThreadsRead());
    settle();
    EXPECT_EQ(world.actor->commands, QList<NotchCommand>{NotchCommand::markAllThreadsRead()});

    // Menus outlive a model that is gone and then do nothing.
    world.model.reset();
    EXPECT_EQ(world.menus->threadActionsOpen(), std::nullopt);
    world.menus->setThreadActionsOpen(u"1"_s);
    world.menus->dismissMenus();
    world.menus->perform(NotchCommand::markAllThreadsRead());
    settle();
    // Still one command: after the reset, reads, setters, dismissals and perform reach nothing.
    EXPECT_EQ(world.actor->commands.size(), 1);
}

} // namespace appmodelmenuactionstest
