/*
 * Drives real view widgets against a real AppModel and checks what reaches the model's command
 * actor. ModelWorld builds the model with a recording actor, settings in a temporary directory and
 * no-op effects, then wraps the model in AppModelActions. A RowCanvas row and a FinishedChip are
 * clicked with simulated mouse events, and settle() lets the resulting commands run before the
 * recorded opens, dismisses and finished set are compared. The last part destroys the model while
 * the actions live on and checks that later calls record nothing.
 */
#include "app/notchviews/AppModelActions.h"
#include "app/appmodel/AppModel.h"
#include "app/appmodel/CommandActor.h"
#include "app/notchviews/FinishedChip.h"
#include "app/notchviews/ItemRowPainter.h"
#include "app/notchviews/RowCanvas.h"
#include "tests/notchviews/ViewFixtures.h"
#include "tests/testsupport/Async.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace appmodelactionstest {

// Records the commands the model sends and answers each on a later turn.
class RecordingActor : public CommandActor {
public:
    // Refreshing succeeds without being recorded.
    QCoro::Task<bool> refresh() override { co_return true; }
    // Opens record the URL and thread id, and dismisses record the URL. Any other command records
    // its variant index, so an unexpected command makes others non-empty.
    QCoro::Task<bool> run(AppCommand command) override {
        if (const auto* open = std::get_if<AppCommand::Open>(&command.value))
            opened.append({open->url, open->threadId});
        else if (const auto* dismiss = std::get_if<AppCommand::Dismiss>(&command.value))
            dismissed.append(dismiss->url);
        else
            others.append(command.value.index());
        co_return true;
    }
    // Looking state is ignored.
    void setLooking(bool) override {}

    QList<FakeActions::Opened> opened;
    QList<Url> dismissed;
    QList<size_t> others;
};

struct ModelWorld {
    // settings is built from dir's path in the initialiser list, which works because dir is
    // declared first and so already exists.
    ModelWorld()
        : settings(dir.filePath(u"defaults.ini"_s), QSettings::IniFormat) {
        AppModel::Setup setup;
        setup.defaults = &settings;
        // The effects do nothing, so opening, copying or showing settings never leaves the test.
        setup.effects.openSettings = [](std::optional<SettingsPage>) {};
        setup.effects.open = [](Url) {};
        setup.effects.copy = [](QString) {};
        setup.now = clock.function();
        setup.zone = [] { return QTimeZone::utc(); };
        setup.sleep = sleeper.throwing();
        setup.attentionSleep = sleeper.throwing();
        model = std::make_unique<AppModel>(AppState::initial(clock.now(), QTimeZone::utc()),
                                           std::move(setup));
        // The model and world.actor share the actor, so its records can still be read after the
        // model is reset.
        model->setCore(actor);
        actions = std::make_unique<AppModelActions>(*model);
    }

    QTemporaryDir dir;
    QSettings settings;
    FakeClock clock;
    FakeSleeper sleeper{FakeSleeper::Mode::manual};
    std::shared_ptr<RecordingActor> actor = std::make_shared<RecordingActor>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppModelActions> actions;
    ViewWorld views;
};

TEST(AppModelActions, RowsOpenAndDismissThroughTheModelsCommandActor) {
    ModelWorld world;
    // Any HTTP request the views make gets a 404 with an empty body.
    world.views.transport->setHandler([](const HTTPRequest&) { return HTTPResponse{404, {}, {}}; });
    RowCanvas canvas(world.views.environment, *world.actions);
    std::vector<RowEntry> rows;
    rows.push_back({std::make_unique<ItemRowPainter>(itemRow(u"1"_s)), false});
    canvas.setRows(std::move(rows));
    canvas.resize(380, canvas.heightForWidth(380));
    canvas.show();
    // Clicks are sent only once the canvas is exposed on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    auto& row = *static_cast<ItemRowPainter*>(canvas.painterAt(0));
    // The layout's rectangles are relative to the row, so rowRect(0)'s top-left is added to place
    // clicks in canvas coordinates.
    const auto& l = row.layout(canvas.rowRect(0).width(), world.views.environment);

    QTest::mouseClick(&canvas, Qt::LeftButton, {},
                      (canvas.rowRect(0).topLeft() + l.main.center()).toPoint());
    const QPoint dismiss = (canvas.rowRect(0).topLeft() + l.dismiss.center()).toPoint();
    QTest::mouseMove(canvas.windowHandle(), dismiss);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, dismiss);
    // Lets the commands started by the clicks reach the actor.
    settle();
    // The open carries the row's URL and no thread id.
    EXPECT_EQ(world.actor->opened,
              (QList<FakeActions::Opened>{{itemRow(u"1"_s).url, std::nullopt}}));
    EXPECT_EQ(world.actor->dismissed, QList<Url>{itemRow(u"1"_s).url});
    EXPECT_TRUE(world.actor->others.isEmpty());
}

TEST(AppModelActions, TheChipTogglesTheModelsFinishedList) {
    ModelWorld world;
    FinishedChip chip(world.views.environment, *world.actions);
    PellanView view;
    view.pellan = Pellan::pullRequests();
    RecentlyFinishedView finished;
    finished.label = u"1 recently finished"_s;
    // The last argument is false here; the clicks alone decide whether the finished list is shown.
    chip.setFinished(view, finished, false);
    chip.resize(chip.sizeHint());
    // The first click adds pull requests to finishedShown and the second removes them.
    QTest::mouseClick(&chip, Qt::LeftButton);
    settle();
    EXPECT_TRUE(world.model->finishedShown().contains(Pellan::pullRequests().id));
    QTest::mouseClick(&chip, Qt::LeftButton);
    settle();
    EXPECT_FALSE(world.model->finishedShown().contains(Pellan::pullRequests().id));

    // Actions outlive a model that is gone and then do nothing.
    world.model.reset();
    world.actions->openItem(itemRow().url, std::nullopt);
    world.actions->run(AppCommand::dismiss(itemRow().url));
    run(world.actions->toggleFinished(view));
    EXPECT_TRUE(world.actor->opened.isEmpty());
}

} // namespace appmodelactionstest
