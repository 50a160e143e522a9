/*
 * Tests that AccountSettings follows an AppModel. A model built from a GitHub sign-in status sets
 * the settings' card values, and a new state pushed into the model changes them. Commands run
 * through the settings reach the actor given to the model with setCore. RecordingActor stands in
 * for that actor, and stateWith builds the app state. A second test runs each gesture on settings
 * that follow no model and expects every one to come to an end.
 */
#include "tests/settings/AccountFixtures.h"

#include "app/appmodel/AppModel.h"
#include "app/appmodel/CommandActor.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace accountsettingstest {

using S = SourceCard::State;

// Records the commands it is given and answers at once.
class RecordingActor : public CommandActor {
public:
    // Holds the variant index of each command's value, in the order run received them, so a test
    // can compare it with AccountWorld::index of the expected command.
    QList<size_t> ran;

    QCoro::Task<bool> refresh() override { co_return true; }
    QCoro::Task<bool> run(AppCommand command) override {
        // Only which alternative the command is gets kept, not its payload.
        ran.append(command.value.index());
        co_return true;
    }
    void setLooking(bool) override {}
};

// Gives every pellan an empty PellanState and sets only the GitHub sign-in status. The clock time
// is fixed and the zone is UTC, so every call differs only in that status.
AppState stateWith(SignInState::Status gitHub) {
    PellanStates states;
    for (const Pellan& pellan : Pellan::all())
        states.insert(pellan.id, PellanState{});
    SignInState signIn;
    signIn.status = std::move(gitHub);
    return AppState(Pellan::all(), states, {}, {}, {}, std::nullopt, true, signIn, {}, std::nullopt,
                    date("2024-05-01T12:00:00Z"), QTimeZone::utc());
}

TEST(AccountSettings, FollowsTheApplicationModel) {
    AccountWorld world;
    AppModel model(stateWith(SignInState::Status::signedIn(u"mona"_s)), AppModel::Setup{});
    auto actor = std::make_shared<RecordingActor>();
    model.setCore(actor);
    world.settings.follow(&model);
    // The signed-in login "mona" shows on the GitHub card as "@mona".
    EXPECT_EQ(world.settings.values().github.state, S::connected(u"@mona"_s));
    EXPECT_EQ(world.settings.values().linear.state, S::notConnected());
    EXPECT_EQ(world.settings.values().deviceVerificationURL, std::nullopt);

    const DeviceCode code{u"ABCD-1234"_s, Url(u"https://github.com/login/device"_s), u"d"_s, 5,
                          date("2024-05-01T12:15:00Z")};
    // Only the model's state changes here, with no call on the settings, yet the values must
    // follow because of follow(&model).
    model.setState(stateWith(SignInState::Status::waiting(code)));
    EXPECT_EQ(world.settings.values().github.state, S::signingIn());
    EXPECT_EQ(world.settings.values().signInState.status.waitingCode()->userCode, u"ABCD-1234"_s);
    EXPECT_EQ(world.settings.values().deviceVerificationURL,
              Url(u"https://github.com/login/device"_s));

    // The cancel goes through the followed model to the RecordingActor, which records exactly one
    // index.
    run(world.settings.run(AppCommand::cancelSignIn()));
    EXPECT_EQ(actor->ran, QList<size_t>{AccountWorld::index(AppCommand::cancelSignIn())});
}

TEST(AccountSettings, AGestureWithNoRoadEndsAtOnce) {
    AccountSettings settings(systemNow);
    run(settings.connectSource(SourceName::github));
    run(settings.startGitHubSignIn());
    run(settings.run(AppCommand::signOut()));
}

} // namespace accountsettingstest
