/*
 * Composes an AppModel over the real AppStateStore, RefreshEngine and AppCommandsActor on an
 * in-memory store, empty token stores, a fake transport and a fake sleeper. It then checks what
 * the first start and an open command do to the model. Composed makes the model first so
 * makeCoreCallbacks can point at it. It builds every part around those callbacks and hands the
 * model its app state and its core. A test then drives the model and reads its state and the rig's
 * log.
 */
#include "tests/appmodel/ModelRig.h"

#include "app/appmodel/AppCommandsActor.h"
#include "app/appmodel/CoreCallbacks.h"
#include "core/engine/RefreshEngine.h"
#include "core/github/GitHubSignIn.h"
#include "core/github/GitHubSource.h"
#include "core/linear/LinearSignIn.h"
#include "core/linear/LinearSource.h"
#include "core/persistence/InMemoryStore.h"
#include "core/persistence/MemoryTokenStore.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace wiringtest {

// LinearSource's authorization callback: always answers with no credential.
QCoro::Task<std::optional<QString>> noAuthorization() {
    co_return std::nullopt;
}

// LinearSource's reauthorization callback: ignores its argument and always answers with no
// credential.
QCoro::Task<std::optional<QString>> noReauthorization(QString) {
    co_return std::nullopt;
}

// The model over the real command actor and state store, as the application composes them,
// on an in-memory store without credentials.
struct Composed {
    explicit Composed(ModelRig& rig) {
        // The rig owns the model. It starts from the initial state at the rig clock's current
        // time, in UTC.
        AppModel& model = rig.make(AppState::initial(rig.clock.now(), QTimeZone::utc()));
        // The render, open, runs-changed and refresh callbacks all lead back into this model, so
        // every effect of a command shows up on it.
        const CoreCallbacks callbacks = makeCoreCallbacks(&model);
        // Holds every Pellan and no Pellan states.
        auto store = std::make_shared<InMemoryStore>(Pellan::all(), PellanStates{}, std::nullopt);
        auto tokens = std::make_shared<MemoryTokenStore>();
        auto linearCredentials = std::make_shared<MemoryTokenStore>();
        auto transport = std::make_shared<FakeTransport>();
        auto appState = std::make_shared<AppStateStore>(
            store, tokens, linearCredentials, rig.clock.function(), [] { return QTimeZone::utc(); },
            callbacks.render);
        // No sources are given, so a refresh asks nothing of the network and only runs the start
        // and finish steps.
        auto engine = std::make_shared<RefreshEngine>(RefreshEngine::Sources{}, store,
                                                      rig.clock.function(), sleeper.returning());
        AppCommands::Parts parts;
        parts.store = store;
        parts.appState = appState;
        parts.tokens = tokens;
        parts.linearCredentials = linearCredentials;
        parts.signIn = std::make_shared<GitHubSignIn>(std::nullopt, tokens, store, transport,
                                                      sleeper.returning(), rig.clock.function());
        parts.linearSignIn = std::make_shared<LinearSignIn>(
            std::nullopt, linearCredentials, store, nullptr, transport, rig.clock.function());
        parts.github = std::make_shared<GitHubSource>(tokens, transport, store,
                                                      rig.clock.function(), sleeper.throwing());
        parts.linear = std::make_shared<LinearSource>(&noAuthorization, &noReauthorization,
                                                      transport, rig.clock.function());
        parts.engine = refreshEngineCommands(engine);
        parts.now = rig.clock.function();
        parts.open = callbacks.open;
        parts.runsChanged = callbacks.runsChanged;
        parts.refreshStarted = callbacks.refreshStarted;
        parts.refreshFinished = callbacks.refreshFinished;
        // The state store is attached before the command actor, and both are attached before a
        // test calls start().
        model.setAppState(appState);
        model.setCore(std::make_shared<AppCommandsActor>(AppCommands::create(std::move(parts))));
    }

    // A member rather than a local, so it lives as long as Composed and not just as long as the
    // constructor that hands out its returning() and throwing() functions.
    FakeSleeper sleeper;
};

TEST(Wiring, TheFirstStartRendersIntoTheModelAndAsksForAnAccount) {
    ModelRig rig;
    Composed composed(rig);
    AppModel& model = *rig.model;
    int refreshWrites = 0;
    QObject::connect(&model, &AppModel::refreshesInFlightChanged, [&] { ++refreshWrites; });

    run(model.start());
    settle();

    // Two notifications: one when the refresh starts and one when it finishes, after which the
    // count is back to 0.
    EXPECT_EQ(refreshWrites, 2);
    EXPECT_EQ(model.refreshesInFlight(), 0);
    // The finished refresh is stamped with the rig clock's current time.
    EXPECT_EQ(model.lastRefreshAt(), rig.clock.now());
    // The stored state says no token is kept: no account, so Settings opens on Accounts.
    EXPECT_EQ(model.state().hasGitHubToken, false);
    EXPECT_TRUE(model.state().accounts.sources().isEmpty());
    // The only thing the model opened is the Accounts page of Settings. The Notch stays hidden
    // while no account exists.
    EXPECT_EQ(rig.log, QStringList{u"settings:accounts"_s});
    EXPECT_FALSE(model.showsNotch());
}

TEST(Wiring, AnOpenCommandOpensThroughTheModelAndClosesTheNotch) {
    ModelRig rig;
    Composed composed(rig);
    AppModel& model = *rig.model;
    // The Notch is opened first so the test can see the link command fold it again.
    run(model.openNotch());
    run(model.openLink(Url(u"https://github.com/octo/api/pull/12"_s), std::nullopt));
    settle();
    // The link goes out through callbacks.open, which the rig logs as "open:" followed by the URL.
    EXPECT_TRUE(rig.log.contains(u"open:https://github.com/octo/api/pull/12"_s));
    EXPECT_EQ(model.presence().phase, NotchPresence::Phase::collapsed);
}

} // namespace wiringtest
