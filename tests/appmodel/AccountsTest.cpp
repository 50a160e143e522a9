/*
 * Checks the account side of AppModel through ModelRig: which device-verification page sign-in
 * opens, the order of effects when GitHub sign-in starts, when connecting Linear opens its
 * settings page, how each source card sums up an account, and which old settings keys are removed.
 * Each test builds a model from a ready-made state, calls one model method, then compares the
 * model's answer or the rig's shared log. That log takes "run:", "copy:", "open:", "settings:" and
 * "looking:" entries from both the fake actor and the effects, in the order they happen. Table
 * tests take their test names from each case's name field.
 */
#include "tests/appmodel/ModelRig.h"

#include "core/model/SourceProfile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace accountstest {

// The page every refused verification URL falls back to in the table below; the start-sign-in test
// also expects it to be opened.
const QString fixedPage = u"https://github.com/login/device"_s;

// Only the verification page varies between calls; the user code is the text the start test
// expects to be copied.
DeviceCode codeAt(const QString& page) {
    DeviceCode code;
    code.userCode = u"WDJB-MJHT"_s;
    code.verificationURL = Url(page);
    code.deviceCode = u"device-1"_s;
    code.intervalSeconds = 5;
    return code;
}

// A GitHub state whose sign-in is waiting on that code, which is the only status shown here for
// which deviceVerificationURL gives a value.
AppState waitingAt(const QString& page) {
    return gitHubState(SignInState::Status::waiting(codeAt(page)));
}

// named is the URL the waiting state carries; opened is the URL the model must hand back for it.
struct PageCase {
    const char* name;
    QString named;
    QString opened;
};

// Lets gtest print just the case name when a parameterised case fails.
void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}

class VerificationPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(VerificationPage, OnlyGitHubsOwnPageOverHttpsIsOpenedAsNamed) {
    const PageCase& c = GetParam();
    ModelRig rig;
    AppModel& model = rig.make(waitingAt(c.named));
    EXPECT_EQ(model.deviceVerificationURL(), Url(c.opened));
}

// In these cases only the exact lowercase https scheme with the GitHub host comes back unchanged,
// path and query included. Plain http, another host, a host that merely begins with the GitHub
// name, an upper-case scheme, no scheme at all and an empty string all give fixedPage. The last
// argument turns each name into the test's suffix, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, VerificationPage,
    ::testing::Values(
        PageCase{"GitHubOverHttpsWithPathAndQuery", u"https://github.com/login/device?ref=cli"_s,
                 u"https://github.com/login/device?ref=cli"_s},
        PageCase{"PlainHttp", u"http://github.com/login/device"_s, fixedPage},
        PageCase{"AnotherHost", u"https://evil.example/login/device"_s, fixedPage},
        PageCase{"AHostThatOnlyStartsLikeGitHub", u"https://github.com.evil.example/login"_s,
                 fixedPage},
        PageCase{"ASchemeNotWrittenExactly", u"HTTPS://github.com/login/device"_s, fixedPage},
        PageCase{"NoScheme", u"github.com/login/device"_s, fixedPage},
        PageCase{"Empty", QString(), fixedPage}),
    [](const auto& info) { return std::string(info.param.name); });

// The default gitHubState is signed in, so no code is waiting; rendering a signed-out status must
// still leave no page.
TEST(VerificationPage, NoneUnlessACodeWaits) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    EXPECT_EQ(model.deviceVerificationURL(), std::nullopt);
    rig.render(gitHubState(SignInState::Status::signedOut()));
    EXPECT_EQ(model.deviceVerificationURL(), std::nullopt);
}

// The answer to startSignIn renders a waiting state whose page is plain http, so the open step
// must fall back to fixedPage. The log fixes the order: start, copy the user code, open the page,
// then resume.
TEST(StartGitHubSignIn, CopiesTheCodeOpensThePageThenWaits) {
    ModelRig rig;
    // Any other command, resumeSignIn included, renders nothing new.
    rig.renderOnRun([](const QString& command) -> std::optional<AppState> {
        if (command == u"startSignIn"_s)
            return waitingAt(u"http://github.com/login/device"_s);
        return std::nullopt;
    });
    AppModel& model = rig.make(gitHubState(SignInState::Status::signedOut()));
    run(model.startGitHubSignIn());
    EXPECT_EQ(rig.log, (QStringList{u"run:startSignIn"_s, u"copy:WDJB-MJHT"_s,
                                    u"open:"_s + fixedPage, u"run:resumeSignIn"_s}));
}

// Without renderOnRun the actor still answers true, but the state never shows a waiting code, so
// copying, opening and resuming are all skipped.
TEST(StartGitHubSignIn, AFailedStartCopiesOpensAndResumesNothing) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState(SignInState::Status::signedOut()));
    run(model.startGitHubSignIn());
    EXPECT_EQ(rig.log, QStringList{u"run:startSignIn"_s});
}

// error is what the rendered Linear sign-in state carries after connecting; opensSettings says
// whether "settings:linear" must follow the run.
struct LinearCase {
    const char* name;
    std::optional<LinearSignInError> error;
    bool opensSettings;
};

void PrintTo(const LinearCase& c, std::ostream* out) {
    *out << c.name;
}

class ConnectLinear : public ::testing::TestWithParam<LinearCase> {};

// hoverBegan comes first so the log shows connect reporting looking:false before it runs the
// command; in every case the notch ends up collapsed.
TEST_P(ConnectLinear, OpensTheLinearPageOnlyForAFailureTheUserDidNotChoose) {
    const LinearCase& c = GetParam();
    ModelRig rig;
    const std::optional<LinearSignInError> error = c.error;
    // Each command renders bothSourcesState with the case's error; the error is captured by value
    // so the callback does not depend on the parameter reference.
    rig.renderOnRun([error](const QString&) -> std::optional<AppState> {
        AppState state = bothSourcesState();
        state.linearSignInState.error = error;
        return state;
    });
    AppModel& model = rig.make(gitHubState());
    model.hoverBegan();
    run(model.connect(SourceName::linear));
    QStringList expected{u"looking:false"_s, u"run:connectLinear"_s};
    if (c.opensSettings)
        expected.append(u"settings:linear"_s);
    EXPECT_EQ(rig.log, expected);
    EXPECT_EQ(model.presence().phase, NotchPresence::Phase::collapsed);
}

// A success or a cancel the user chose opens nothing, while a rejection or being offline opens the
// Linear settings page.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectLinear,
    ::testing::Values(LinearCase{"Success", std::nullopt, false},
                      LinearCase{"Cancelled", LinearSignInError::cancelled, false},
                      LinearCase{"Rejected", LinearSignInError::rejected, true},
                      LinearCase{"Offline", LinearSignInError::offline, true}),
    [](const auto& info) { return std::string(info.param.name); });

// For GitHub the settings page opens before the device flow starts; no state is rendered on run,
// so no copy or open follows.
TEST(Connect, GitHubOpensItsPageThenStartsTheDeviceFlow) {
    ModelRig rig;
    AppModel& model = rig.make(noAccountState());
    run(model.connect(SourceName::github));
    EXPECT_EQ(rig.log,
              (QStringList{u"looking:false"_s, u"settings:github"_s, u"run:startSignIn"_s}));
}

// state is a function pointer so each case builds a fresh AppState when run; the capture-free
// lambdas in the table convert to it.
struct SummaryCase {
    const char* name;
    AppState (*state)();
    SourceName source;
    SourceCard::State summary;
};

void PrintTo(const SummaryCase& c, std::ostream* out) {
    *out << c.name;
}

class AccountSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(AccountSummary, SaysHowTheCardShowsTheAccount) {
    const SummaryCase& c = GetParam();
    ModelRig rig;
    AppModel& model = rig.make(c.state());
    EXPECT_EQ(model.accountSummary(c.source), c.summary);
}

using S = SourceCard::State;

// Per the table, a waiting code wins over an existing login, a signed-in status without a login
// shows the profile's unnamedAccount, rate limits and offline problems still count as connected,
// needsSignIn keeps the login it shows, and Linear never reports signing in even while GitHub
// waits.
INSTANTIATE_TEST_SUITE_P(
    Table, AccountSummary,
    ::testing::Values(
        SummaryCase{"GitHubWaitingForItsCodeEvenWithAnAccount", [] { return waitingAt(fixedPage); },
                    SourceName::github, S::signingIn()},
        SummaryCase{"GitHubWithALogin", [] { return gitHubState(); }, SourceName::github,
                    S::connected(u"@mona"_s)},
        SummaryCase{"GitHubWithoutALogin",
                    [] { return gitHubState(SignInState::Status::signedIn()); }, SourceName::github,
                    S::connected(profile(SourceName::github).unnamedAccount)},
        SummaryCase{"GitHubWithoutAnAccount", [] { return noAccountState(); }, SourceName::github,
                    S::notConnected()},
        SummaryCase{"GitHubNeedingSignIn",
                    [] {
                        return withProblem(gitHubState(), SourceName::github,
                                           SourceFailure::needsSignIn);
                    },
                    SourceName::github, S::needsSignIn(u"@mona"_s)},
        SummaryCase{"GitHubRateLimitedIsStillConnected",
                    [] {
                        return withProblem(gitHubState(), SourceName::github,
                                           SourceFailure::rateLimited);
                    },
                    SourceName::github, S::connected(u"@mona"_s)},
        SummaryCase{
            "GitHubOfflineIsStillConnected",
            [] { return withProblem(gitHubState(), SourceName::github, SourceFailure::offline); },
            SourceName::github, S::connected(u"@mona"_s)},
        SummaryCase{"LinearConnected", [] { return bothSourcesState(); }, SourceName::linear,
                    S::connected(u"Ada"_s)},
        SummaryCase{"LinearNeedingSignIn",
                    [] {
                        return withProblem(bothSourcesState(), SourceName::linear,
                                           SourceFailure::needsSignIn);
                    },
                    SourceName::linear, S::needsSignIn(u"Ada"_s)},
        SummaryCase{"LinearNotConnected", [] { return gitHubState(); }, SourceName::linear,
                    S::notConnected()},
        SummaryCase{"LinearIsNeverSigningIn", [] { return waitingAt(fixedPage); },
                    SourceName::linear, S::notConnected()}),
    [](const auto& info) { return std::string(info.param.name); });

// sourceCard pairs the source, the same summary accountSummary gives and the avatar from the
// state's accounts; gitHubState has a GitHub avatar and no Linear one.
TEST(SourceCard, CarriesTheSummaryAndTheAvatar) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    const SourceCard gitHub = model.sourceCard(SourceName::github);
    EXPECT_EQ(gitHub.source, SourceName::github);
    EXPECT_EQ(gitHub.state, S::connected(u"@mona"_s));
    EXPECT_EQ(gitHub.avatar, model.state().accounts.avatar(SourceName::github));
    EXPECT_TRUE(gitHub.avatar.has_value());
    EXPECT_EQ(gitHub.statusText(), u"Connected to GitHub"_s);

    const SourceCard linear = model.sourceCard(SourceName::linear);
    EXPECT_EQ(linear.avatar, std::nullopt);
    EXPECT_EQ(linear.statusText(), u"Not connected"_s);
    // Cards built directly cover status texts for states that gitHubState does not reach.
    EXPECT_EQ((SourceCard{SourceName::linear, S::needsSignIn(u"Ada"_s), {}}).statusText(),
              u"Linear needs you to sign in again"_s);
    EXPECT_EQ((SourceCard{SourceName::github, S::signingIn(), {}}).statusText(),
              u"Waiting for the code on GitHub"_s);
}

// The two old keys go whatever type their value has, and a key outside them stays as stored.
TEST(RemoveLegacyKeys, RemovesTheTwoOldKeysAndTouchesNothingElse) {
    ModelRig rig;
    rig.settings.setValue(u"showUnconnectedSources"_s, true);
    rig.settings.setValue(u"hidesUnconnectedSources"_s, 3);
    rig.settings.setValue(u"inboxSectionsOpen"_s, u"kept for the caller"_s);
    AppModel::removeLegacyKeys(rig.settings);
    EXPECT_EQ(rig.settings.allKeys(), QStringList{u"inboxSectionsOpen"_s});

    // A settings file with neither old key is left with exactly the keys it had.
    ModelRig clean;
    clean.settings.setValue(u"notchEdge"_s, u"left"_s);
    AppModel::removeLegacyKeys(clean.settings);
    EXPECT_EQ(clean.settings.allKeys(), QStringList{u"notchEdge"_s});
}

} // namespace accountstest
