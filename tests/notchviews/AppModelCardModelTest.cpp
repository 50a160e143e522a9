/*
 * Tests the adapter that lets a notch card read an AppModel's rendered state and pass its gestures
 * to that model. CardModelWorld builds an AppModel over a temporary INI settings file, a fake
 * clock, a manual FakeSleeper and a GatedActor core, then wraps it in an AppModelCardModel. The
 * card's settings callback logs into the same effects list as the model's. GatedActor records each
 * refresh and run and holds run until its gate opens, so a test can see a command that has started
 * but not finished. The tests check that state changes reach the card through its changed signal,
 * that loadMore ends only when its command does, and that once the model is destroyed the card
 * reads nothing and sends nothing.
 */
#include "app/appmodel/AppModel.h"
#include "app/appmodel/CommandActor.h"
#include "app/notchviews/CardModel.h"
#include "tests/notchviews/CardFixtures.h"
#include "tests/testsupport/Async.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace appmodelcardmodeltest {

// Logs what it is asked, "refresh" or "run <case index>", and answers when its gate opens.
class GatedActor : public CommandActor {
public:
    // Refresh answers at once; only run waits on the gate, so a refresh never holds up a test.
    QCoro::Task<bool> refresh() override {
        calls.append(u"refresh"_s);
        co_return true;
    }
    QCoro::Task<bool> run(AppCommand command) override {
        // The logged number is the variant index of the command's value, so tests compare it with
        // the index of a command built the same way, such as AppCommand::loadMore({}).
        calls.append(u"run "_s + QString::number(command.value.index()));
        // Checking isOpen first lets a run that starts after the gate has opened finish without
        // suspending.
        if (!gate.isOpen())
            co_await gate.wait();
        co_return true;
    }
    void setLooking(bool) override {}

    QStringList calls;
    Gate gate;
};

struct CardModelWorld {
    CardModelWorld()
        : settings(dir.filePath(u"defaults.ini"_s), QSettings::IniFormat) {
        AppModel::Setup setup;
        setup.defaults = &settings;
        // The model's openSettings effect and the card's own settings callback both append
        // "settings <page>" to one list, so a single check covers whichever path a gesture takes.
        setup.effects.openSettings = [this](std::optional<SettingsPage> page) {
            effects.append(u"settings "_s + (page ? enumText(*page) : u"none"_s));
        };
        setup.effects.open = [this](Url url) { effects.append(u"open "_s + url.text()); };
        setup.effects.copy = [](QString) {};
        // The model and the card read the same fake clock, which lets card->now() be compared with
        // clock.now().
        setup.now = clock.function();
        setup.zone = [] { return QTimeZone::utc(); };
        setup.sleep = sleeper.throwing();
        setup.attentionSleep = sleeper.throwing();
        // The initial state is built at the clock's current time in UTC, the same zone the zone
        // function reports.
        model = std::make_unique<AppModel>(AppState::initial(clock.now(), QTimeZone::utc()),
                                           std::move(setup));
        // From here on, every command the model sends goes to the GatedActor.
        model->setCore(actor);
        card = std::make_unique<AppModelCardModel>(
            *model, clock.function(), [this](std::optional<SettingsPage> page) {
                effects.append(u"settings "_s + (page ? enumText(*page) : u"none"_s));
            });
    }

    // Members are initialised in declaration order, so dir exists before settings builds its file
    // path from it.
    QTemporaryDir dir;
    QSettings settings;
    FakeClock clock;
    // In manual mode nothing sleeps unless the test moves it.
    FakeSleeper sleeper{FakeSleeper::Mode::manual};
    std::shared_ptr<GatedActor> actor = std::make_shared<GatedActor>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppModelCardModel> card;
    QStringList effects;
};

TEST(AppModelCardModel, ReadsTheRenderedStateAndTellsOfItsChanges) {
    CardModelWorld world;
    // The spy counts emissions of changed, so the checks below can tell one emission from several.
    QSignalSpy changed(world.card.get(), &CardModel::changed);
    EXPECT_EQ(world.card->refreshWarning(), std::nullopt);
    EXPECT_EQ(world.card->lastRefreshAt(SourceName::github), std::nullopt);

    AppState state = world.model->state();
    RefreshWarning warning;
    warning.text = u"Linear is offline"_s;
    warning.hint = u"Pellans could not reach Linear."_s;
    warning.source = SourceName::linear;
    state.refreshWarning = warning;
    state.droppedPellansNote = u"Gone: Team reviews."_s;
    // One minute before the clock's time, so getting this exact value back shows lastRefreshAt
    // passes the stored time through, while a source never inserted stays nullopt.
    const QDateTime refreshed = world.clock.now().addSecs(-60);
    state.sourceStatuses.bySource.insert(SourceName::github, SourceStatus{std::nullopt, refreshed});
    // One setState carrying a warning, a note and a status emits changed exactly once.
    world.model->setState(state);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(world.card->refreshWarning(), warning);
    EXPECT_EQ(world.card->droppedNote(), u"Gone: Team reviews."_s);
    EXPECT_EQ(world.card->lastRefreshAt(SourceName::github), refreshed);
    EXPECT_EQ(world.card->lastRefreshAt(SourceName::linear), std::nullopt);
    EXPECT_EQ(world.card->now(), world.clock.now());

    // A second state change: the count reaches 2 and one refresh is in flight.
    world.model->refreshStarted();
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(world.card->refreshesInFlight(), 1);
}

TEST(AppModelCardModel, LoadsMoreUntilTheCommandHasBeenCarriedOut) {
    CardModelWorld world;
    bool ended = false;
    // Card and flag are passed as parameters rather than captured, because a coroutine lambda's
    // captures live in the temporary closure, which is destroyed before the task resumes.
    auto loading = [](AppModelCardModel& card, bool& ended) -> QCoro::Task<void> {
        co_await card.loadMore(u"notifications"_s);
        ended = true;
    }(*world.card, ended);
    // Settling lets the coroutine reach the actor, which logs the run and suspends at the closed
    // gate, so ended stays false.
    settle();
    EXPECT_EQ(world.actor->calls,
              QStringList{u"run "_s + QString::number(AppCommand::loadMore({}).value.index())});
    EXPECT_FALSE(ended);
    // Opening the gate and then driving the task to completion resumes run; only then does
    // loadMore return.
    world.actor->gate.open();
    run(std::move(loading));
    EXPECT_TRUE(ended);
}

TEST(AppModelCardModel, HandsTheCardsGesturesToTheModel) {
    CardModelWorld world;
    world.card->toggleMoreActions(u"notifications"_s);
    EXPECT_EQ(world.model->moreActionsOpen(), u"notifications"_s);
    world.card->closeNotch();
    EXPECT_EQ(world.model->moreActionsOpen(), std::nullopt);
    world.card->openSettings(SettingsPage::accounts);
    // The refresh is sent while the gate is still shut, which works because refresh never waits on
    // it.
    world.card->refresh();
    world.actor->gate.open();
    world.card->connectAccount(SourceName::linear);
    settle();
    // Exactly one effect: the accounts page was opened once, through one of the two callbacks that
    // share this list.
    EXPECT_EQ(world.effects, QStringList{u"settings accounts"_s});
    // In order: the refresh, then a run whose index matches connectLinear, so connecting the
    // linear source sends that command.
    EXPECT_EQ(
        world.actor->calls,
        (QStringList{u"refresh"_s,
                     u"run "_s + QString::number(AppCommand::connectLinear().value.index())}));

    // Gone with its model, the card's model reads nothing and does nothing.
    world.model.reset();
    // With the model gone, reads fall back to no warning and zero refreshes.
    EXPECT_EQ(world.card->refreshWarning(), std::nullopt);
    EXPECT_EQ(world.card->refreshesInFlight(), 0);
    world.card->refresh();
    world.card->closeNotch();
    run(world.card->loadMore(u"notifications"_s));
    // Still the two earlier calls: refresh, closeNotch and loadMore after the reset reach no
    // actor, and loadMore's task still ends under run.
    EXPECT_EQ(world.actor->calls.size(), 2);
}

} // namespace appmodelcardmodeltest
