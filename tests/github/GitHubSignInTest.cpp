/*
 * Drives GitHubSignIn through the device flow, pasted tokens, cancel and sign-out, with every
 * outside dependency replaced by an in-memory fake. TestTokens and TestStates hold the token and
 * the sign-in state and record writes, FakeTransport replies with queued answers in order, and
 * FakeClock with FakeSleeper control time. The SignIn fixture wires these into one GitHubSignIn.
 * In immediate mode sleeps end at once; in manual mode a scenario coroutine waits with yieldUntil
 * until the poll is asleep, then calls advance. Each test seeds the stored state, queues answers
 * and runs one call, then checks the stored state, the token, the requests and the requested
 * sleeps.
 */
#include "core/github/GitHubSignIn.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace pellans;
using namespace pellans::test;

namespace githubsignintest {

using pellans::test::PrintTo;

// Copies are returned on purpose: QCoro's co_return moves from a non-const lvalue.
class TestTokens : public TokenStore {
public:
    // What token() hands out; nullopt means that no token is stored.
    std::optional<QString> stored;
    // Counts completed setToken calls, so tests can show that a refused token never touched the
    // store.
    int writes = 0;
    // When set, setToken throws StorageError before counting or storing anything, leaving stored
    // as it was.
    bool failWriting = false;

    QCoro::Task<std::optional<QString>> token() override {
        co_return std::optional<QString>(stored);
    }
    QCoro::Task<void> setToken(std::optional<QString> token) override {
        if (failWriting)
            throw StorageError(u"the keyring is locked"_s);
        ++writes;
        stored = std::move(token);
        co_return;
    }
};

class TestStates : public SignInStateStore {
public:
    // The state that signInState() reads, and the last state written.
    SignInState stored;
    // Every state written, in order and repeats included. Tests count these to see which steps
    // saved a state.
    QList<SignInState> saved;
    // Makes signInState throw StorageError, so a test can show that a read failure during a poll
    // reaches every caller.
    bool failReading = false;

    QCoro::Task<SignInState> signInState() override {
        if (failReading)
            throw StorageError(u"cannot read"_s);
        co_return SignInState(stored);
    }
    QCoro::Task<void> setSignInState(SignInState state) override {
        saved.append(state);
        stored = std::move(state);
        co_return;
    }
};

// FakeClock starts here; every expiry and interval in these tests is measured from this moment.
const QDateTime start = date("2024-05-01T12:00:00Z");

// Builds a device code with a fixed user code and verification URL. Its defaults, a 5-second
// interval and an expiry 900 seconds after start, equal the values
// UsesGitHubsDefaultsForMissingOrUnusableTimes expects, so most tests give only the device code.
DeviceCode code(const QString& deviceCode, qint64 interval = 5,
                QDateTime expiresAt = start.addSecs(900)) {
    return DeviceCode{u"ABCD-1234"_s, Url(u"https://github.com/login/device"_s), deviceCode,
                      interval, std::move(expiresAt)};
}

// Together with signedOut and signedIn, builds the three kinds of state. Only signedOut takes an
// error; the waiting and signed-in states built here carry none.
SignInState waiting(DeviceCode deviceCode) {
    return SignInState{SignInState::Status::waiting(std::move(deviceCode)), std::nullopt};
}

SignInState signedOut(std::optional<SignInError> error = std::nullopt) {
    return SignInState{SignInState::Status::signedOut(), error};
}

SignInState signedIn(std::optional<QString> login = std::nullopt,
                     std::optional<Url> avatar = std::nullopt) {
    return SignInState{SignInState::Status::signedIn(std::move(login), std::move(avatar)),
                       std::nullopt};
}

// The viewer answer used by every successful sign-in here: login mona and the avatar held in
// monaAvatar.
const char* viewerJson =
    R"({"data":{"viewer":{"login":"mona","avatarUrl":"https://avatars.githubusercontent.com/u/1"}}})";
const Url monaAvatar(u"https://avatars.githubusercontent.com/u/1"_s);

// Owns the fakes and the GitHubSignIn under test. The transport and both stores are shared with
// GitHubSignIn, so tests read them after each call. signIn is a unique_ptr so
// GoingAwayStopsThePoll can destroy it in the middle of a poll.
struct SignIn {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<TestTokens> tokens = std::make_shared<TestTokens>();
    std::shared_ptr<TestStates> states = std::make_shared<TestStates>();
    FakeClock clock{start};
    // Built in the constructor from a pointer to clock. clock is declared first and is therefore
    // constructed before the sleeper, and signIn is declared last because it takes every member
    // above it.
    FakeSleeper sleeper;
    std::unique_ptr<GitHubSignIn> signIn;

    // The default client ID makes ordinary tests configured; passing nullopt or an empty ID tests
    // the unconfigured path.
    explicit SignIn(FakeSleeper::Mode mode = FakeSleeper::Mode::immediate,
                    std::optional<QString> clientID = u"Iv1.abc"_s)
        : sleeper(mode, &clock)
        , signIn(std::make_unique<GitHubSignIn>(std::move(clientID), tokens, states, transport,
                                                sleeper.returning(), clock.function())) {}

    QStringList sent() const {
        QStringList lines;
        for (const HTTPRequest& request : transport->requests())
            lines.append(QString::fromLatin1(request.method) + u' ' + request.url.text());
        return lines;
    }
    // The raw bodies in send order, for checking form-encoded parameters.
    QList<QByteArray> bodies() const {
        QList<QByteArray> bodies;
        for (const HTTPRequest& request : transport->requests())
            bodies.append(request.body);
        return bodies;
    }
};

// Lets the event loop run, through zero-millisecond sleeps, until condition holds. A scenario uses
// it to wait for the poll to reach its sleep before advancing the manual sleeper; it never returns
// if the condition never becomes true.
QCoro::Task<void> yieldUntil(std::function<bool()> condition) {
    while (!condition())
        co_await QCoro::sleepFor(0ms);
}

// ---- Starting ----

TEST(GitHubSignInStart, WithoutAClientIdentifierIsNotConfigured) {
    // A missing client ID and an empty one both count as not configured. Even a waiting state is
    // replaced by signed out with notConfigured, and the following poll neither sends nor sleeps.
    for (const auto& clientID : {std::optional<QString>(), std::optional<QString>(u""_s)}) {
        SignIn s(FakeSleeper::Mode::immediate, clientID);
        s.states->stored = waiting(code(u"d"_s));
        run(s.signIn->startDeviceFlow());
        EXPECT_EQ(s.states->stored, signedOut(SignInError::notConfigured));
        run(s.signIn->pollDeviceFlow()); // returns at once
        EXPECT_EQ(s.transport->requestCount(), 0);
        EXPECT_TRUE(s.sleeper.requested().empty());
    }
}

TEST(GitHubSignInStart, AsksForADeviceCodeAndWaitsForIt) {
    SignIn s;
    // The test begins signed in with a token, to show that a new start replaces the state but not
    // the token.
    s.states->stored = signedIn(u"old"_s);
    s.tokens->stored = u"kept"_s;
    s.transport->answerJson(200, R"({"device_code":"dc","user_code":"WDJB-MJHT",
        "verification_uri":"https://github.com/login/device","expires_in":600,"interval":7})");

    run(s.signIn->startDeviceFlow());

    EXPECT_EQ(s.sent(), QStringList{u"POST https://github.com/login/device/code"_s});
    const HTTPRequest& request = s.transport->requests().at(0);
    // The device code request asks for the repo scope and carries no Authorization header, since
    // no token is used yet.
    EXPECT_EQ(request.body, "client_id=Iv1.abc&scope=repo");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    // The expiry is clock time plus expires_in, here start + 600 seconds; the interval of 7 is
    // kept as given.
    EXPECT_EQ(s.states->stored,
              waiting(DeviceCode{u"WDJB-MJHT"_s, Url(u"https://github.com/login/device"_s), u"dc"_s,
                                 7, start.addSecs(600)}));
    EXPECT_EQ(s.tokens->stored, u"kept"_s); // a new flow leaves the token alone
}

TEST(GitHubSignInStart, UsesGitHubsDefaultsForMissingOrUnusableTimes) {
    // Three intervals: missing, zero and negative. Each must fall back to 5 seconds, and the
    // missing expires_in to 900 seconds after start.
    for (const char* interval : {"", R"(,"interval":0)", R"(,"interval":-3)"}) {
        SignIn s;
        const QByteArray body = R"({"device_code":"dc","user_code":"U",
            "verification_uri":"https://github.com/login/device")" +
                                QByteArray(interval) + "}";
        s.transport->answer(200, body);
        run(s.signIn->startDeviceFlow());
        // waitingCode gives null unless the state is waiting, so the ASSERT stops any case whose
        // answer was refused before its fields are read.
        const DeviceCode* stored = s.states->stored.status.waitingCode();
        ASSERT_NE(stored, nullptr) << interval;
        EXPECT_EQ(stored->intervalSeconds, 5) << interval;
        EXPECT_EQ(stored->expiresAt, start.addSecs(900)) << interval;
    }
}

// One bad answer to the device code request, and the error the start must sign out with.
// Unreadable or malformed answers (not JSON, an interval given as text, a verification URI that is
// not a URL) are offline; an error object and a missing user code are other.
struct StartFailure {
    const char* name;
    int status;
    QByteArray body;
    SignInError error;
};

class AFailedStart : public ::testing::TestWithParam<StartFailure> {};

// Even a signed-in state is replaced by signed out when the start fails.
TEST_P(AFailedStart, SignsOutWithTheError) {
    SignIn s;
    s.states->stored = signedIn(u"mona"_s);
    s.transport->answer(GetParam().status, GetParam().body);
    run(s.signIn->startDeviceFlow());
    EXPECT_EQ(s.states->stored, signedOut(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AFailedStart,
    ::testing::Values(
        StartFailure{"notJson", 200, "<html>", SignInError::offline},
        StartFailure{
            "intervalAsText", 200,
            R"({"device_code":"d","user_code":"u","verification_uri":"https://github.com/login/device","interval":"5"})",
            SignInError::offline},
        StartFailure{"verificationNotAUrl", 200,
                     R"({"device_code":"d","user_code":"u","verification_uri":"not a url"})",
                     SignInError::offline},
        StartFailure{"errorObject", 400, R"({"error":"unauthorized_client"})", SignInError::other},
        StartFailure{"noUserCode", 200,
                     R"({"device_code":"d","verification_uri":"https://github.com/login/device"})",
                     SignInError::other}),
    [](const auto& info) { return std::string(info.param.name); });

// A request that never gets an answer is offline, the same as an unreadable answer.
TEST(GitHubSignInStart, AnUnsentRequestIsOffline) {
    SignIn s;
    s.transport->fail(TransportError(TransportError::Kind::notConnected, u"no network"_s));
    run(s.signIn->startDeviceFlow());
    EXPECT_EQ(s.states->stored, signedOut(SignInError::offline));
}

// ---- Polling ----

TEST(GitHubSignInPoll, PollsUntilTheTokenComesThenFetchesTheAccount) {
    // Pending once, then a token, then the viewer. Each of the two polls first sleeps the 5-second
    // interval, and the account is then fetched with the new token.
    SignIn s;
    s.states->stored = waiting(code(u"dc+1"_s));
    // The pending answer comes with status 400, and the poll must still go on.
    s.transport->answerJson(400, R"({"error":"authorization_pending"})");
    s.transport->answerJson(200, R"({"access_token":"gho_new","token_type":"bearer"})");
    s.transport->answerJson(200, viewerJson);

    run(s.signIn->pollDeviceFlow());

    EXPECT_EQ(s.states->stored, signedIn(u"mona"_s, monaAvatar));
    EXPECT_EQ(s.tokens->stored, u"gho_new"_s);
    EXPECT_EQ(s.sleeper.requested(), (std::vector<Duration>{5s, 5s}));
    EXPECT_EQ(s.sent(), (QStringList{u"POST https://github.com/login/oauth/access_token"_s,
                                     u"POST https://github.com/login/oauth/access_token"_s,
                                     u"POST https://api.github.com/graphql"_s}));
    // The device code dc+1 is percent-encoded as dc%2B1, so the + is not read as a space in the
    // form body.
    EXPECT_EQ(s.bodies().at(0), "client_id=Iv1.abc&device_code=dc%2B1&grant_type=urn%3Aietf%"
                                "3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
    const HTTPRequest& viewer = s.transport->requests().at(2);
    EXPECT_EQ(viewer.header("Authorization"), "bearer gho_new");
    EXPECT_EQ(viewer.header("Content-Type"), "application/json");
    // The viewer query is sent with no variables member at all.
    EXPECT_EQ(viewer.body, R"({"query":"query { viewer { login avatarUrl(size: 128) } }"})");
    // Only the token endpoint's pending answer leaves the state alone.
    EXPECT_EQ(s.states->saved.size(), 1);
}

// Token endpoint answers and the state and token the poll must end with.
struct TokenAnswerCase {
    const char* name;
    std::vector<const char*> answers; // token endpoint answers, in order
    SignInState expected;
    std::optional<QString> token;
};

class EndsThePoll : public ::testing::TestWithParam<TokenAnswerCase> {};

TEST_P(EndsThePoll, WithTheAnswersState) {
    SignIn s;
    s.states->stored = waiting(code(u"dc"_s));
    // Each answer is queued with status 200; the handler set below then gives the viewer answer
    // after the queued ones.
    for (const char* answer : GetParam().answers)
        s.transport->answerJson(200, answer);
    s.transport->setHandler([](const HTTPRequest&) {
        return FakeTransport::Answer(HTTPResponse{200, {}, viewerJson});
    });

    run(s.signIn->pollDeviceFlow());

    EXPECT_EQ(s.states->stored, GetParam().expected);
    EXPECT_EQ(s.tokens->stored, GetParam().token);
}

// Error codes must match exactly: ACCESS_DENIED in capitals is other, not denied. An empty answer
// or an empty access_token is other, and an access_token wins over an error beside it. An
// unreadable answer or a token that is not a string is polled again rather than ending the flow.
INSTANTIATE_TEST_SUITE_P(
    Answers, EndsThePoll,
    ::testing::Values(
        TokenAnswerCase{
            "expired", {R"({"error":"expired_token"})"}, signedOut(SignInError::expired), {}},
        TokenAnswerCase{
            "denied", {R"({"error":"access_denied"})"}, signedOut(SignInError::denied), {}},
        TokenAnswerCase{"unknownError",
                        {R"({"error":"incorrect_client_credentials"})"},
                        signedOut(SignInError::other),
                        {}},
        TokenAnswerCase{
            "errorInCapitals", {R"({"error":"ACCESS_DENIED"})"}, signedOut(SignInError::other), {}},
        TokenAnswerCase{"empty", {R"({})"}, signedOut(SignInError::other), {}},
        TokenAnswerCase{
            "emptyToken", {R"({"access_token":""})"}, signedOut(SignInError::other), {}},
        TokenAnswerCase{"tokenWithError",
                        {R"({"access_token":"gho_t","error":"slow_down"})"},
                        signedIn(u"mona"_s, monaAvatar),
                        u"gho_t"_s},
        TokenAnswerCase{"unreadableThenToken",
                        {"<html>", R"({"access_token":7})", R"({"access_token":"gho_t"})"},
                        signedIn(u"mona"_s, monaAvatar),
                        u"gho_t"_s}),
    [](const auto& info) { return std::string(info.param.name); });

// A timed-out request does not end the flow: another interval passes, so two sleeps are recorded
// before the token arrives.
TEST(GitHubSignInPoll, AFailedRequestIsPolledAgain) {
    SignIn s;
    s.states->stored = waiting(code(u"dc"_s));
    s.transport->fail(TransportError(TransportError::Kind::timedOut, u"slow"_s));
    s.transport->answerJson(200, R"({"access_token":"gho_t"})");
    s.transport->answerJson(200, viewerJson);
    run(s.signIn->pollDeviceFlow());
    EXPECT_EQ(s.tokens->stored, u"gho_t"_s);
    EXPECT_EQ(s.sleeper.requested().size(), 2);
}

// The token is kept and the user signed in even though the viewer query fails with 502; the state
// then has no login or avatar.
TEST(GitHubSignInPoll, ATokenWithoutAnAccountStillSignsIn) {
    SignIn s;
    s.states->stored = waiting(code(u"dc"_s));
    s.transport->answerJson(200, R"({"access_token":"gho_t"})");
    s.transport->answer(502);
    run(s.signIn->pollDeviceFlow());
    EXPECT_EQ(s.states->stored, signedIn());
    EXPECT_EQ(s.tokens->stored, u"gho_t"_s);
}

// slow_down without an interval adds 5 seconds (5 → 10). With a positive interval it takes that
// value (20). With interval 0 it adds 5 as if none were given. The new interval is saved with the
// code, which is still waiting, and is used for the next sleep; access_denied then ends the poll.
TEST(GitHubSignInPoll, SlowDownLengthensTheInterval) {
    struct Case {
        const char* answer;
        qint64 stored;
    };
    for (const Case c :
         {Case{R"({"error":"slow_down"})", 10}, Case{R"({"error":"slow_down","interval":20})", 20},
          Case{R"({"error":"slow_down","interval":0})", 10}}) {
        SignIn s;
        s.states->stored = waiting(code(u"dc"_s, 5));
        s.transport->answerJson(200, c.answer);
        s.transport->answerJson(200, R"({"error":"access_denied"})");
        run(s.signIn->pollDeviceFlow());
        ASSERT_GE(s.states->saved.size(), 1) << c.answer;
        EXPECT_EQ(s.states->saved.at(0), waiting(code(u"dc"_s, c.stored))) << c.answer;
        EXPECT_EQ(s.sleeper.requested(),
                  (std::vector<Duration>{5s, std::chrono::seconds(c.stored)}))
            << c.answer;
    }
}

// GitHub's interval is a number of seconds of any size; no wait can be longer than the
// longest one a duration holds, and slowing down from there must not wrap around.
TEST(GitHubSignInPoll, IntervalsBeyondAnyWaitAreTheLongestWait) {
    // qint64 max seconds do not fit in Duration, so both sleeps become Duration::max in whole
    // seconds. The saved interval, longest.count() + 5, shows that the interval is first brought
    // down to that longest wait and only then lengthened by slow_down's 5 seconds.
    SignIn s;
    s.states->stored = waiting(code(u"dc"_s, std::numeric_limits<qint64>::max()));
    s.transport->answerJson(200, R"({"error":"slow_down"})");
    s.transport->answerJson(200, R"({"error":"access_denied"})");

    run(s.signIn->pollDeviceFlow());

    const auto longest = std::chrono::duration_cast<std::chrono::seconds>(Duration::max());
    EXPECT_EQ(s.sleeper.requested(), (std::vector<Duration>{longest, longest}));
    ASSERT_GE(s.states->saved.size(), 1);
    EXPECT_EQ(s.states->saved.at(0), waiting(code(u"dc"_s, longest.count() + 5)));
    EXPECT_EQ(s.states->stored, signedOut(SignInError::denied));
}

// An expiry equal to the current time counts as expired: the poll ends before its first sleep.
TEST(GitHubSignInPoll, AnExpiredCodeEndsWithoutSleepingOrSending) {
    SignIn s;
    s.states->stored = waiting(code(u"dc"_s, 5, start));
    run(s.signIn->pollDeviceFlow());
    EXPECT_EQ(s.states->stored, signedOut(SignInError::expired));
    EXPECT_TRUE(s.sleeper.requested().empty());
    EXPECT_EQ(s.transport->requestCount(), 0);
}

// The code expires 8 seconds after start and the interval is 5. Two sleeps and two pending
// requests go by before the poll notices the expiry and signs out with expired.
TEST(GitHubSignInPoll, TheCodeExpiresWhilePolling) {
    SignIn s(FakeSleeper::Mode::manual);
    s.states->stored = waiting(code(u"dc"_s, 5, start.addSecs(8)));
    s.transport->setHandler([](const HTTPRequest&) {
        return FakeTransport::Answer(HTTPResponse{400, {}, R"({"error":"authorization_pending"})"});
    });
    auto scenario = [](SignIn* s) -> QCoro::Task<void> {
        auto polling = s->signIn->pollDeviceFlow();
        for (int pass = 0; pass < 2; ++pass) {
            // Waits until the poll is parked in its sleep, so each advance wakes exactly one
            // sleep.
            std::function<bool()> sleeping = [s] { return s->sleeper.waitingCount() == 1; };
            co_await yieldUntil(std::move(sleeping));
            s->sleeper.advance(5s);
        }
        co_await std::move(polling);
    };
    run(scenario(&s));
    EXPECT_EQ(s.states->stored, signedOut(SignInError::expired));
    EXPECT_EQ(s.transport->requestCount(), 2);
}

// A cancel during the sleep leaves the state signed out with no error, and the poll sends nothing
// once it is woken.
TEST(GitHubSignInPoll, ACancelDuringTheSleepSendsNothingMore) {
    SignIn s(FakeSleeper::Mode::manual);
    s.states->stored = waiting(code(u"dc"_s));
    auto scenario = [](SignIn* s) -> QCoro::Task<void> {
        auto polling = s->signIn->pollDeviceFlow();
        std::function<bool()> sleeping = [s] { return s->sleeper.waitingCount() == 1; };
        co_await yieldUntil(std::move(sleeping));
        co_await s->signIn->cancelDeviceFlow();
        s->sleeper.advance(5s);
        co_await std::move(polling);
    };
    run(scenario(&s));
    EXPECT_EQ(s.states->stored, signedOut());
    EXPECT_EQ(s.transport->requestCount(), 0);
}

// Two pollDeviceFlow calls made together share one loop: two intervals bring only two requests,
// pending and then denied, and both callers finish.
TEST(GitHubSignInPoll, TwoCallersShareOnePoll) {
    SignIn s(FakeSleeper::Mode::manual);
    s.states->stored = waiting(code(u"dc"_s));
    s.transport->answerJson(200, R"({"error":"authorization_pending"})");
    s.transport->answerJson(200, R"({"error":"access_denied"})");
    auto scenario = [](SignIn* s) -> QCoro::Task<void> {
        auto first = s->signIn->pollDeviceFlow();
        auto second = s->signIn->pollDeviceFlow();
        for (int pass = 0; pass < 2; ++pass) {
            std::function<bool()> sleeping = [s] { return s->sleeper.waitingCount() == 1; };
            co_await yieldUntil(std::move(sleeping));
            s->sleeper.advance(5s);
        }
        co_await std::move(first);
        co_await std::move(second);
    };
    run(scenario(&s));
    EXPECT_EQ(s.transport->requestCount(), 2); // one request per interval
    EXPECT_EQ(s.states->stored, signedOut(SignInError::denied));
}

// A user who cancels and starts again within one interval must still be signed in: the
// poll of the old code ends at its next check, and the new code is polled after it.
TEST(GitHubSignInPoll, ANewFlowStartedDuringAnOlderPollIsPolled) {
    SignIn s(FakeSleeper::Mode::manual);
    s.states->stored = waiting(code(u"old"_s));
    s.transport->answerJson(200, R"({"device_code":"new","user_code":"NEW-CODE",
        "verification_uri":"https://github.com/login/device","interval":5})");
    s.transport->answerJson(200, R"({"access_token":"gho_new"})");
    s.transport->answerJson(200, viewerJson);

    auto scenario = [](SignIn* s) -> QCoro::Task<void> {
        auto first = s->signIn->pollDeviceFlow();
        std::function<bool()> sleeping = [s] { return s->sleeper.waitingCount() == 1; };
        co_await yieldUntil(sleeping);
        co_await s->signIn->cancelDeviceFlow();
        co_await s->signIn->startDeviceFlow();
        // The second call comes while the first poll is still asleep on the old code.
        auto second = s->signIn->pollDeviceFlow();
        s->sleeper.advance(5s); // the old poll wakes and ends
        co_await yieldUntil(sleeping);
        s->sleeper.advance(5s); // the new code is polled
        co_await std::move(first);
        co_await std::move(second);
    };
    run(scenario(&s));

    EXPECT_EQ(s.states->stored, signedIn(u"mona"_s, monaAvatar));
    EXPECT_EQ(s.tokens->stored, u"gho_new"_s);
    // The start, one token request for the new code, and the viewer: the old code's poll sends
    // nothing after it wakes.
    ASSERT_EQ(s.transport->requestCount(), 3);
    EXPECT_TRUE(s.bodies().at(1).contains("device_code=new&"));
}

// A signed-in state gives the poll nothing to do: no sleep, no request and nothing saved.
TEST(GitHubSignInPoll, WhileSignedInEndsAtTheFirstCheck) {
    SignIn s;
    s.states->stored = signedIn(u"mona"_s);
    run(s.signIn->pollDeviceFlow());
    EXPECT_TRUE(s.sleeper.requested().empty());
    EXPECT_EQ(s.transport->requestCount(), 0);
    EXPECT_TRUE(s.states->saved.isEmpty());
}

// A read failure after the sleep is thrown to both callers of the shared poll, and no request goes
// out.
TEST(GitHubSignInPoll, AStoreFailureReachesEveryCaller) {
    SignIn s(FakeSleeper::Mode::manual);
    s.states->stored = waiting(code(u"dc"_s));
    auto scenario = [](SignIn* s) -> QCoro::Task<int> {
        auto first = s->signIn->pollDeviceFlow();
        auto second = s->signIn->pollDeviceFlow();
        std::function<bool()> sleeping = [s] { return s->sleeper.waitingCount() == 1; };
        co_await yieldUntil(std::move(sleeping));
        // Set while the poll sleeps, so the failure hits the state read that follows the wake-up.
        s->states->failReading = true;
        s->sleeper.advance(5s);
        int failures = 0;
        try {
            co_await std::move(first);
        } catch (const StorageError&) {
            ++failures;
        }
        try {
            co_await std::move(second);
        } catch (const StorageError&) {
            ++failures;
        }
        co_return failures;
    };
    EXPECT_EQ(run(scenario(&s)), 2);
    EXPECT_EQ(s.transport->requestCount(), 0);
}

TEST(GitHubSignInPoll, GoingAwayStopsThePoll) {
    SignIn s(FakeSleeper::Mode::manual);
    s.states->stored = waiting(code(u"dc"_s));
    auto scenario = [](SignIn* s) -> QCoro::Task<void> {
        auto polling = s->signIn->pollDeviceFlow();
        std::function<bool()> sleeping = [s] { return s->sleeper.waitingCount() == 1; };
        co_await yieldUntil(std::move(sleeping));
        // The GitHubSignIn is destroyed while its poll sleeps; the poll is still awaited
        // afterwards and must finish without sending.
        s->signIn.reset();
        co_await std::move(polling);
    };
    run(scenario(&s));
    EXPECT_EQ(s.transport->requestCount(), 0);
    EXPECT_EQ(s.states->stored, waiting(code(u"dc"_s))); // resumed at the next launch
}

// ---- Pasted tokens, cancel, sign-out ----

TEST(GitHubSignInToken, IsQueriedAndKeptTrimmed) {
    // The surrounding spaces and the newline are trimmed before the token goes into the header and
    // into the store.
    SignIn s;
    s.transport->answerJson(200, viewerJson);
    run(s.signIn->signInWithToken(u"  ghp_pasted \n"_s));
    EXPECT_EQ(s.transport->requests().at(0).header("Authorization"), "bearer ghp_pasted");
    EXPECT_EQ(s.tokens->stored, u"ghp_pasted"_s);
    EXPECT_EQ(s.states->stored, signedIn(u"mona"_s, monaAvatar));
}

// A pasted token that the viewer query does not accept. A 401 is tokenRejected and a missing
// network is offline; a 403, a null viewer or GraphQL errors are other.
struct RefusedTokenCase {
    const char* name;
    std::optional<int> status; // none: the request is not sent
    QByteArray body;
    SignInError error;
};

class ARefusedToken : public ::testing::TestWithParam<RefusedTokenCase> {};

// A refused token keeps the earlier signed-in account and the earlier token, adds only the error,
// and never writes to the token store.
TEST_P(ARefusedToken, KeepsTheStatusAndTheEarlierToken) {
    SignIn s;
    s.states->stored = signedIn(u"mona"_s, monaAvatar);
    s.tokens->stored = u"ghp_earlier"_s;
    if (GetParam().status)
        s.transport->answer(*GetParam().status, GetParam().body);
    else
        s.transport->fail(TransportError(TransportError::Kind::notConnected, u"down"_s));

    run(s.signIn->signInWithToken(u"ghp_new"_s));

    SignInState expected = signedIn(u"mona"_s, monaAvatar);
    expected.error = GetParam().error;
    EXPECT_EQ(s.states->stored, expected);
    EXPECT_EQ(s.tokens->stored, u"ghp_earlier"_s);
    EXPECT_EQ(s.tokens->writes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ARefusedToken,
    ::testing::Values(RefusedTokenCase{"unauthorized", 401, {}, SignInError::tokenRejected},
                      RefusedTokenCase{"notSent", std::nullopt, {}, SignInError::offline},
                      RefusedTokenCase{"forbidden", 403, {}, SignInError::other},
                      RefusedTokenCase{"noViewer", 200, R"({"data":null})", SignInError::other},
                      RefusedTokenCase{"graphQLErrors", 200, R"({"errors":[{"message":"x"}]})",
                                       SignInError::other}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the trimmed whitespace at the ends, a CR LF inside the token is refused as tokenRejected
// before any request, so it never reaches a header or the token store.
TEST(GitHubSignInToken, AControlCharacterInsideIsRefusedUnsent) {
    SignIn s;
    s.states->stored = signedOut();
    run(s.signIn->signInWithToken(u"ghp_a\r\nX-Injected: yes"_s));
    EXPECT_EQ(s.transport->requestCount(), 0);
    EXPECT_EQ(s.states->stored, signedOut(SignInError::tokenRejected));
    EXPECT_EQ(s.tokens->writes, 0);
}

// Cancel acts only on a waiting state. Signed-in and signed-out-with-error states are left as they
// are with nothing saved, while waiting becomes signed out with no error.
TEST(GitHubSignInCancel, ChangesNothingUnlessWaiting) {
    for (const SignInState& state : {signedIn(u"mona"_s), signedOut(SignInError::denied)}) {
        SignIn s;
        s.states->stored = state;
        run(s.signIn->cancelDeviceFlow());
        EXPECT_EQ(s.states->stored, state);
        EXPECT_TRUE(s.states->saved.isEmpty());
    }
    SignIn s;
    s.states->stored = waiting(code(u"dc"_s));
    run(s.signIn->cancelDeviceFlow());
    EXPECT_EQ(s.states->stored, signedOut());
}

// Sign-out clears the token first: when the token store cannot write, the StorageError reaches the
// caller and the account stays signed in.
TEST(GitHubSignInSignOut, RemovesTheTokenThenTheAccount) {
    SignIn s;
    s.states->stored = signedIn(u"mona"_s);
    s.tokens->stored = u"ghp"_s;
    run(s.signIn->signOut());
    EXPECT_EQ(s.tokens->stored, std::nullopt);
    EXPECT_EQ(s.states->stored, signedOut());

    SignIn locked;
    locked.states->stored = signedIn(u"mona"_s);
    locked.tokens->failWriting = true;
    EXPECT_THROW(run(locked.signIn->signOut()), StorageError);
    EXPECT_EQ(locked.states->stored, signedIn(u"mona"_s));
}

} // namespace githubsignintest
