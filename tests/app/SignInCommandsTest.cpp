// The sign-in commands through the real sign-in actors on canned answers, and the two
// follow-ups of a changed sign-in.

#include "tests/app/CommandRig.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace signincommandstest {

// Every successful sign-in change ends with these four events after its follow-up: refresh
// started, engine refresh, refresh render, refresh finished.
const QStringList refreshed{u"refreshStarted"_s, u"engine.refresh"_s, u"render refresh"_s,
                            u"refreshFinished"_s};

// Appends second to a copy of first; nesting it, as in then(then(a, b), c), chains three lists in
// order.
QStringList then(QStringList first, const QStringList& second) {
    first.append(second);
    return first;
}

// Every Pellan switched off, so that a switch-on shows.
void switchEveryPellanOff(CommandRig& rig) {
    // Starts from Pellan::all() so that every known Pellan is present, and switches each one off.
    QList<Pellan> pellans = Pellan::all();
    for (Pellan& pellan : pellans)
        pellan.switchedOff = true;
    // The qualified call runs InMemoryStore's own setPellans rather than any override in the rig's
    // store type. As the expectations show, this setup adds no store event.
    run(rig.store->InMemoryStore::setPellans(pellans));
}

QMap<QString, bool> switchedOn(CommandRig& rig) {
    // Maps each stored Pellan id to whether it is on, which is the inverse of switchedOff.
    QMap<QString, bool> on;
    for (const Pellan& pellan : rig.storedPellans())
        on.insert(pellan.id, !pellan.switchedOff);
    return on;
}

// The expected state after a first GitHub sign-in: the three GitHub Pellans are on and the Linear
// inbox stays off.
const QMap<QString, bool> githubOn{{u"notifications"_s, true},
                                   {u"pull-requests"_s, true},
                                   {u"issues"_s, true},
                                   {u"linear-inbox"_s, false}};
const QMap<QString, bool> noneOn{{u"notifications"_s, false},
                                 {u"pull-requests"_s, false},
                                 {u"issues"_s, false},
                                 {u"linear-inbox"_s, false}};

// What follows every change of the GitHub token, before the refresh.
QStringList gitHubFollowUp(bool registered, bool switchOn) {
    // The registered flag picks the setSource direction. After that, the engine stops every thread
    // run and the store rewrites the notifications poll, the done threads and the all-done-through
    // record, in that order.
    QStringList events{registered ? u"engine.setSource github on"_s
                                  : u"engine.setSource github off"_s,
                       u"engine.stopAllThreads"_s, u"store.setNotificationsPoll"_s,
                       u"store.setDoneThreads"_s, u"store.setAllDoneThrough"_s};
    // Only a switch-on writes Pellans, and it does so inside the exclusive section, before the
    // account render.
    if (switchOn)
        events.append({u"engine.exclusively"_s, u"store.setPellans"_s});
    events.append(u"render accountChanged(github)"_s);
    return events;
}

// before is the token stored at the start, after is the token expected at the end, and switchOn
// says whether the follow-up switches the GitHub Pellans on.
struct GitHubCase {
    const char* name;
    std::optional<QString> before;
    AppCommand command;
    std::optional<QString> after;
    bool switchOn;
};

using pellans::test::PrintTo;

class GitHubSignInCommand : public ::testing::TestWithParam<GitHubCase> {};

TEST_P(GitHubSignInCommand, FollowsTheChangeThenRefreshes) {
    const GitHubCase& c = GetParam();
    CommandRig rig;
    rig.tokens->stored = c.before;
    rig.started();
    switchEveryPellanOff(rig);
    // Queues one 200 answer with the viewer, which lets a sign-in accept its token.
    rig.transport->answerJson(200, gitHubViewer);
    const CommandsLog log;

    EXPECT_TRUE(rig.run(c.command));

    // Every case starts with the command's own local render, then runs the follow-up and the
    // refresh. The follow-up runs even when the token does not change.
    EXPECT_EQ(*rig.events,
              then(then({u"render local"_s}, gitHubFollowUp(c.after.has_value(), c.switchOn)),
                   refreshed));
    EXPECT_EQ(rig.tokens->stored, c.after);
    EXPECT_EQ(switchedOn(rig), c.switchOn ? githubOn : noneOn);
    EXPECT_TRUE(log.errors().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GitHubSignInCommand,
    ::testing::Values(GitHubCase{"firstSignIn", std::nullopt,
                                 AppCommand::signInWithToken(u" tok\n"_s), u"tok"_s, true},
                      GitHubCase{"newTokenOverOld", u"old"_s, AppCommand::signInWithToken(u"tok"_s),
                                 u"tok"_s, false},
                      GitHubCase{"sameTokenAccepted", u"tok"_s,
                                 AppCommand::signInWithToken(u"tok"_s), u"tok"_s, false},
                      GitHubCase{"signOut", u"tok"_s, AppCommand::signOut(), std::nullopt, false},
                      GitHubCase{"signOutWithoutToken", std::nullopt, AppCommand::signOut(),
                                 std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GitHubSignInCommands, ARejectedTokenRendersLocallyOnly) {
    CommandRig rig;
    rig.tokens->stored = u"old"_s;
    rig.started();
    // A 401 answer rejects the token. The command still returns true, but it renders once with an
    // error in the sign-in state, keeps the old token, and runs no follow-up or refresh.
    rig.transport->answerJson(401, "{}");

    EXPECT_TRUE(rig.run(AppCommand::signInWithToken(u"bad"_s)));

    EXPECT_EQ(*rig.events, QStringList{u"render local"_s});
    EXPECT_EQ(rig.tokens->stored, u"old"_s);
    EXPECT_TRUE(rig.renders.back().state.signInState.error.has_value());
}

TEST(GitHubSignInCommands, AResumedFlowThatExpiresDoesNotRefresh) {
    CommandRig rig;
    rig.started();
    // Stores a waiting device-flow state so that resumeSignIn has a device code to poll.
    run(rig.store->setSignInState(SignInState{
        SignInState::Status::waiting(DeviceCode{
            u"ABCD-1234"_s, Url(u"https://github.com/login/device"_s), u"dc"_s, 5, at(900)}),
        std::nullopt}));
    // The poll reports expiry, so the state's error becomes SignInError::expired and nothing
    // follows the render.
    rig.transport->answerJson(200, R"({"error":"expired_token"})");

    EXPECT_TRUE(rig.run(AppCommand::resumeSignIn()));

    EXPECT_EQ(*rig.events, QStringList{u"render local"_s});
    EXPECT_EQ(rig.renders.back().state.signInState.error, SignInError::expired);
}

TEST(GitHubSignInCommands, AResumedFlowThatSignsInFollowsUpAndRefreshes) {
    CommandRig rig;
    rig.started();
    run(rig.store->setSignInState(SignInState{
        SignInState::Status::waiting(DeviceCode{
            u"ABCD-1234"_s, Url(u"https://github.com/login/device"_s), u"dc"_s, 5, at(900)}),
        std::nullopt}));
    // The answers are consumed in order: the poll yields a token, then the viewer request accepts
    // it. Because no token was stored before, the follow-up registers GitHub and switches its
    // Pellans on.
    rig.transport->answerJson(200, R"({"access_token":"gho_new"})");
    rig.transport->answerJson(200, gitHubViewer);

    EXPECT_TRUE(rig.run(AppCommand::resumeSignIn()));

    EXPECT_EQ(*rig.events, then(then({u"render local"_s}, gitHubFollowUp(true, true)), refreshed));
    EXPECT_EQ(rig.tokens->stored, u"gho_new"_s);
}

TEST(GitHubSignInCommands, StartingAndCancellingTheDeviceFlowRenderLocally) {
    CommandRig rig;
    rig.started();
    // A device-code answer. startSignIn leaves the state waiting with a code, and cancelSignIn
    // returns it to signed out, with one local render each.
    rig.transport->answerJson(200, R"({"device_code":"dc","user_code":"WDJB-MJHT",
        "verification_uri":"https://github.com/login/device","expires_in":600,"interval":5})");

    EXPECT_TRUE(rig.run(AppCommand::startSignIn()));
    EXPECT_TRUE(rig.renders.back().state.signInState.status.waitingCode());
    EXPECT_TRUE(rig.run(AppCommand::cancelSignIn()));
    EXPECT_TRUE(rig.renders.back().state.signInState.status.isSignedOut());

    EXPECT_EQ(*rig.events, (QStringList{u"render local"_s, u"render local"_s}));
}

TEST(GitHubSignInCommands, AFailedChangeIsLoggedAndReported) {
    CommandRig rig;
    rig.tokens->stored = u"tok"_s;
    rig.started();
    const CommandsLog log;
    // The co_return is never reached, but it makes the lambda a coroutine. The throw is therefore
    // stored in the task and raised when the task is awaited, not when the lambda is called.
    AppCommands::Change failing = []() -> QCoro::Task<void> {
        throw Error(u"GitHub is gone"_s);
        co_return;
    };

    // The failed change leaves both before and after as "tok" and succeeded false. It renders
    // once, skips the follow-up, and logs under the command prefix.
    const AppCommands::GitHubSignInChange change =
        run(rig.commands->changeGitHubSignIn(std::move(failing)));

    EXPECT_EQ(change.before, u"tok"_s);
    EXPECT_EQ(change.after, u"tok"_s);
    EXPECT_FALSE(change.succeeded);
    EXPECT_EQ(*rig.events, QStringList{u"render local"_s});
    EXPECT_EQ(log.errors(), QStringList{u"App command failed: GitHub is gone"_s});
}

TEST(GitHubSignInCommands, AnUnreadableTokenEndsTheCommandBeforeTheChange) {
    CommandRig rig;
    rig.started();
    // With the token unreadable, signOut fails before anything renders, so the event list stays
    // empty.
    rig.tokens->failReading = true;
    const CommandsLog log;

    EXPECT_FALSE(rig.run(AppCommand::signOut()));

    EXPECT_TRUE(rig.events->isEmpty());
    EXPECT_EQ(log.errors(), QStringList{u"App command failed: the keyring is locked"_s});
}

TEST(GitHubSignInCommands, AFailedFollowUpKeepsTheSourceAndSkipsTheRefresh) {
    CommandRig rig;
    rig.tokens->stored = u"tok"_s;
    rig.started();
    // Failing setDoneThreads stops the follow-up at that write, so setAllDoneThrough never runs.
    // The account-changed render still happens, the refresh is skipped, and the error uses the
    // GitHub sign-in prefix.
    rig.store->failing.insert(u"setDoneThreads"_s);
    const CommandsLog log;

    EXPECT_FALSE(rig.run(AppCommand::signOut()));

    EXPECT_EQ(*rig.events,
              (QStringList{u"render local"_s, u"engine.setSource github off"_s,
                           u"engine.stopAllThreads"_s, u"store.setNotificationsPoll"_s,
                           u"store.setDoneThreads"_s, u"render accountChanged(github)"_s}));
    EXPECT_EQ(log.errors(),
              QStringList{u"Changing the GitHub sign-in failed: setDoneThreads failed"_s});
    // The earlier setSource off stands, so github is absent from the engine's sources despite the
    // failure.
    EXPECT_FALSE(rig.engine->sources.contains(SourceName::github));
}

// ---- Linear ----

const QString storedKey = LinearCredentials::apiKey(u"key"_s).encoded();

TEST(LinearSignInCommands, AFirstKeyConnectsSwitchesOnAndRefreshes) {
    CommandRig rig;
    rig.started();
    switchEveryPellanOff(rig);
    rig.transport->answerJson(200, linearViewer);

    // The key is stored trimmed, and the request sends the bare key as its Authorization header.
    // Linear's follow-up renders the account change before its switch-on, which GitHub's does the
    // other way round, and the switch-on gets its own local render.
    EXPECT_TRUE(rig.run(AppCommand::connectLinearWithKey(u"  key\n"_s)));

    EXPECT_EQ(*rig.events, then({u"render local"_s, u"engine.setSource linear on"_s,
                                 u"engine.stopLinearRuns"_s, u"render accountChanged(linear)"_s,
                                 u"engine.exclusively"_s, u"store.setPellans"_s, u"render local"_s},
                                refreshed));
    EXPECT_EQ(rig.linearTokens->stored, storedKey);
    EXPECT_EQ(rig.transport->requests().at(0).header("Authorization"), "key");
    // A first Linear connection switches on only linear-inbox, and the GitHub Pellans stay off.
    EXPECT_TRUE(switchedOn(rig).value(u"linear-inbox"_s));
    EXPECT_FALSE(switchedOn(rig).value(u"issues"_s));
}

TEST(LinearSignInCommands, TheStoredKeyAgainIsAnAccountChangeWithoutSwitchOn) {
    CommandRig rig;
    rig.linearTokens->stored = storedKey;
    rig.started();
    switchEveryPellanOff(rig);
    rig.transport->answerJson(200, linearViewer);

    // Connecting with the key that is already stored still follows the account change and
    // refreshes, but switches nothing on.
    EXPECT_TRUE(rig.run(AppCommand::connectLinearWithKey(u"key"_s)));

    EXPECT_EQ(*rig.events, then({u"render local"_s, u"engine.setSource linear on"_s,
                                 u"engine.stopLinearRuns"_s, u"render accountChanged(linear)"_s},
                                refreshed));
    EXPECT_EQ(switchedOn(rig), noneOn);
}

TEST(LinearSignInCommands, AFailedOAuthSignInRendersLocallyOnly) {
    CommandRig rig;
    rig.started();

    // With no canned answer the OAuth sign-in fails. The result is an error in the Linear sign-in
    // state and the source set off, with no account render and no refresh, while the command still
    // returns true.
    EXPECT_TRUE(rig.run(AppCommand::connectLinear()));

    EXPECT_EQ(*rig.events, (QStringList{u"render local"_s, u"engine.setSource linear off"_s}));
    EXPECT_TRUE(rig.renders.back().state.linearSignInState.error.has_value());
}

TEST(LinearSignInCommands, AChangeThatRemovesTheCredentialsEndsTheAccountWithoutRefresh) {
    CommandRig rig;
    rig.linearTokens->stored = storedKey;
    rig.started();
    // The lambda captures the rig's token-store pointer, so running the change clears the stored
    // credentials.
    AppCommands::Change remove = [tokens = rig.linearTokens]() {
        return tokens->setToken(std::nullopt);
    };

    EXPECT_TRUE(run(rig.commands->linearSignInChanged(std::move(remove))));

    // With the credentials gone, the source goes off, Linear runs stop and the account render
    // follows, but no refresh.
    EXPECT_EQ(*rig.events,
              (QStringList{u"render local"_s, u"engine.setSource linear off"_s,
                           u"engine.stopLinearRuns"_s, u"render accountChanged(linear)"_s}));
}

TEST(LinearSignInCommands, UnreadableCredentialsEndTheChangeBeforeItRuns) {
    CommandRig rig;
    rig.started();
    rig.linearTokens->failReading = true;
    const CommandsLog log;

    // The credentials cannot be read, so the command fails before the change runs. No event
    // occurs, no request is sent, and the error uses the Linear sign-in prefix.
    EXPECT_FALSE(rig.run(AppCommand::connectLinearWithKey(u"key"_s)));

    EXPECT_TRUE(rig.events->isEmpty());
    EXPECT_EQ(rig.transport->requestCount(), 0);
    EXPECT_EQ(log.errors(),
              QStringList{u"Changing the Linear sign-in failed: the keyring is locked"_s});
}

TEST(LinearSignInCommands, DisconnectingRendersLocallyThenRefreshes) {
    CommandRig rig;
    rig.linearTokens->stored = storedKey;
    rig.started();

    EXPECT_TRUE(rig.run(AppCommand::disconnectLinear()));

    // Disconnecting stops Linear runs before it turns the source off, which is the reverse of the
    // follow-up order. It then refreshes and clears the credentials.
    EXPECT_EQ(*rig.events, then({u"render local"_s, u"engine.stopLinearRuns"_s,
                                 u"engine.setSource linear off"_s},
                                refreshed));
    EXPECT_FALSE(rig.linearTokens->stored.has_value());
}

TEST(LinearSignInCommands, AFailedDisconnectStopsTheRunsAndFollowsTheRemainingCredentials) {
    CommandRig rig;
    rig.linearTokens->stored = storedKey;
    rig.started();
    // The keyring write fails, so the credentials stay in place.
    rig.linearTokens->failWriting = true;
    const CommandsLog log;

    EXPECT_FALSE(rig.run(AppCommand::disconnectLinear()));

    // The runs are still stopped, but the remaining credentials set the source back on. There is
    // no refresh, and the command returns false.
    EXPECT_EQ(*rig.events, (QStringList{u"render local"_s, u"engine.stopLinearRuns"_s,
                                        u"engine.setSource linear on"_s}));
    EXPECT_EQ(log.errors(), QStringList{u"App command failed: the keyring is locked"_s});
}

} // namespace signincommandstest
