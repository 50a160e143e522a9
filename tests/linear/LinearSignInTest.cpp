/*
 * Tests the Linear sign-in flow: the PKCE and form helpers, connecting through a browser OAuth
 * round trip or a pasted key, disconnecting with token revocation, and authorization(), which
 * hands out request headers and refreshes tokens. Fakes stand in for the state store, the token
 * store and the browser step. SignInFixture wires them with a fake transport, a fixed clock and
 * deterministic random bytes into one lazily built LinearSignIn. Tokens are stored as encoded text
 * in FlakyTokenStore, and outcomes and errors land in FakeStateStore. A small HTTP server covers
 * one path through the real network transport.
 */
#include "core/linear/LinearSignIn.h"

#include "core/linear/LinearAPI.h"
#include "core/persistence/MemoryTokenStore.h"
#include "core/support/NetworkTransport.h"

#include "tests/linear/LinearTestSupport.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/HttpServer.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <utility>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test::linear;
using pellans::test::date;

namespace linearsignintest {

using pellans::test::PrintTo;

// ---- Fakes ----

class FakeStateStore : public LinearSignInStateStore {
public:
    // The state a test seeds before a call and inspects after it.
    LinearSignInState stored;
    // When set, every write throws before anything is counted or stored, so `writes` counts only
    // successful writes.
    bool failWrites = false;
    int writes = 0;

    // A copy: QCoro's co_return would move from a member named as it stands.
    QCoro::Task<LinearSignInState> linearSignInState() override {
        co_return LinearSignInState(stored);
    }
    QCoro::Task<void> setLinearSignInState(LinearSignInState state) override {
        if (failWrites)
            throw StorageError(u"the store is read-only"_s);
        ++writes;
        stored = std::move(state);
        co_return;
    }
};

// Keeps the encoded credentials text. Its reads and writes can be made to throw StorageError, and
// one read can be held open.
class FlakyTokenStore : public TokenStore {
public:
    std::optional<QString> stored;
    bool failReads = false;
    bool failWrites = false;
    // The next read takes the stored text at once but answers only when the gate opens.
    test::Gate* holdNextRead = nullptr;

    QCoro::Task<std::optional<QString>> token() override {
        if (failReads)
            throw StorageError(u"the keyring is locked"_s);
        // The value is captured before waiting, so a held read returns what was stored when it
        // started, even if a refresh replaces it meanwhile.
        std::optional<QString> text = stored;
        if (holdNextRead) {
            // std::exchange clears the pointer, so only the next read waits and later reads return
            // at once.
            test::Gate* gate = std::exchange(holdNextRead, nullptr);
            co_await gate->wait();
        }
        co_return text;
    }
    QCoro::Task<void> setToken(std::optional<QString> token) override {
        if (failWrites)
            throw StorageError(u"the keyring is locked"_s);
        stored = std::move(token);
        co_return;
    }
};

// Records each browser sign-in request and returns whatever `respond` builds from the authorize
// URL's query.
class FakeWebAuthentication : public LinearWebAuthentication {
public:
    // Builds the callback from the authorize URL, or throws.
    std::function<Url(const QUrlQuery& authorize)> respond;
    QList<Url> urls;
    QList<QString> schemes;

    QCoro::Task<Url> signIn(Url url, QString callbackScheme) override {
        urls.append(url);
        schemes.append(callbackScheme);
        // The query is taken fully encoded so QUrlQuery decodes it exactly once.
        co_return respond(QUrlQuery(url.toQUrl().query(QUrl::FullyEncoded)));
    }
};

// The callback of the authorize page with the given query after the scheme and host.
Url callback(const QString& query) {
    // Leaves out "?" for an empty query. This gives the noQuery case a callback with no query at
    // all.
    return Url(u"org.pellans.pellans://linear"_s + (query.isEmpty() ? QString() : u"?"_s + query));
}

// Echoes the state from the authorize URL, so the callback passes the state check, and then
// appends `extra`. For example, "&code=c" becomes "state=<state>&code=c".
std::function<Url(const QUrlQuery&)> answering(const QString& extra) {
    return [extra](const QUrlQuery& authorize) {
        return callback(u"state="_s + authorize.queryItemValue(u"state"_s) + extra);
    };
}

// Builds OAuth credentials. `refused` marks tokens whose refresh the token endpoint has refused.
LinearCredentials tokens(const char* access, const char* refresh, QDateTime expiresAt,
                         bool refused = false) {
    return LinearCredentials::oauth(
        {QString::fromLatin1(access), QString::fromLatin1(refresh), std::move(expiresAt), refused});
}

const char* const viewerAnswer =
    R"({"data":{"viewer":{"name":"Ada","avatarUrl":"https://a.example/ada.png"}}})";

// `expiresIn` is a double so fractional lifetimes such as 7200.5 seconds can be tested.
QByteArray tokenAnswer(const char* access, const char* refresh, double expiresIn = 3600) {
    return text(QJsonObject{{u"access_token"_s, QString::fromLatin1(access)},
                            {u"refresh_token"_s, QString::fromLatin1(refresh)},
                            {u"expires_in"_s, expiresIn},
                            {u"token_type"_s, u"Bearer"_s}});
}

// Decodes a form-encoded body into a name-to-value map. A repeated name keeps its last value.
QMap<QString, QString> formOf(const HTTPRequest& request) {
    QMap<QString, QString> form;
    const QUrlQuery query(QString::fromLatin1(request.body));
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        form.insert(name, value);
    return form;
}

// Each member can be changed before the first signIn() call, because the LinearSignIn is built
// from them only then. Later changes to clientID, web or randomBytes do not reach it.
struct SignInFixture {
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    std::shared_ptr<FlakyTokenStore> tokenStore = std::make_shared<FlakyTokenStore>();
    std::shared_ptr<FakeStateStore> state = std::make_shared<FakeStateStore>();
    std::shared_ptr<FakeWebAuthentication> web = std::make_shared<FakeWebAuthentication>();
    test::FakeClock clock{date("2024-05-01T12:00:00Z")};
    std::optional<QString> clientID = u"client-1"_s;
    // Returns `count` bytes each equal to `count`, so every draw is predictable.
    LinearSignIn::RandomBytes randomBytes = [](qsizetype count) {
        return QByteArray(count, char(count));
    };
    std::unique_ptr<LinearSignIn> made;

    LinearSignIn& signIn() {
        if (!made)
            made = std::make_unique<LinearSignIn>(clientID, tokenStore, state, web, transport,
                                                  clock.function(), randomBytes);
        return *made;
    }
    void store(const LinearCredentials& credentials) { tokenStore->stored = credentials.encoded(); }
    std::optional<LinearCredentials> stored() const {
        if (!tokenStore->stored)
            return std::nullopt;
        return LinearCredentials::decoded(*tokenStore->stored);
    }
    // Time relative to the fixed clock. For example, in(7200.5) adds 7200500 milliseconds.
    QDateTime in(double seconds) const { return clock.now().addMSecs(qint64(seconds * 1000)); }
};

// ---- Fixed values and forms ----

TEST(LinearPKCE, MatchesTheExampleOfRFC7636) {
    // The expected strings are fixed test values from a well-known example: the verifier encoding
    // of these bytes and its S256 challenge.
    const QByteArray bytes =
        QByteArray::fromHex("7418dfb49799e0254ffa607dd8adbbba16d4254d69d6bff05b5805585384"
                            "8d79");
    EXPECT_EQ(LinearSignIn::base64url(bytes), u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s);
    EXPECT_EQ(LinearSignIn::codeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
              u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
    // Base64url drops the padding: 16 bytes is 128 bits, which fills 22 six-bit characters with no
    // "==" appended.
    EXPECT_EQ(LinearSignIn::base64url(QByteArray(16, '\xff')).size(), 22);
}

TEST(LinearPKCE, DrawsFromTheSecureGenerator) {
    const QByteArray a = LinearSignIn::systemRandomBytes(32);
    EXPECT_EQ(a.size(), 32);
    // Two 32-byte draws differing shows the default generator is not the fixed fixture lambda.
    EXPECT_NE(a, LinearSignIn::systemRandomBytes(32));
}

// Names come out sorted: "alpha", then "mid dle", then "zeta". A literal "+" becomes %2B and no
// "+" stands for a space. Every value decodes back exactly.
TEST(LinearForm, EveryValueSurvivesAndPlusIsEncoded) {
    const QString tricky = u"a+b/c=d&e f%g"_s;
    const QByteArray body =
        LinearSignIn::formBody({{u"zeta"_s, u"1"_s}, {u"alpha"_s, tricky}, {u"mid dle"_s, u"x"_s}});
    EXPECT_FALSE(body.contains('+'));
    EXPECT_TRUE(body.contains("%2B"));
    EXPECT_TRUE(body.startsWith("alpha="));
    EXPECT_TRUE(body.endsWith("&zeta=1"));
    const QUrlQuery query{QString::fromLatin1(body)};
    EXPECT_EQ(query.queryItemValue(u"alpha"_s, QUrl::FullyDecoded), tricky);
    EXPECT_EQ(query.queryItemValue(u"mid dle"_s, QUrl::FullyDecoded), u"x"_s);
}

// The redirect URI uses a capital P, yet callbacks match the scheme in any case. The host must be
// "linear", and an https URL never counts as a callback.
TEST(LinearCallback, SchemeInAnyCaseWithHostLinear) {
    EXPECT_EQ(LinearSignIn::redirectURI(), u"org.pellans.Pellans://linear"_s);
    EXPECT_TRUE(LinearSignIn::isCallback(Url(u"org.pellans.pellans://linear?code=1"_s)));
    EXPECT_TRUE(LinearSignIn::isCallback(Url(u"ORG.PELLANS.PELLANS://linear"_s)));
    EXPECT_FALSE(LinearSignIn::isCallback(Url(u"org.pellans.pellans://github?code=1"_s)));
    EXPECT_FALSE(LinearSignIn::isCallback(Url(u"https://linear?code=1"_s)));
}

// ---- connect() ----

TEST(LinearConnect, SignsInWithPKCE) {
    // The state comes from 16 bytes and the verifier from 32 bytes. This lambda tells the two
    // draws apart by count.
    SignInFixture f;
    // The bytes of RFC 7636's example for the verifier, 16 bytes of 7 for the state.
    f.randomBytes = [](qsizetype count) {
        return count == 32 ? QByteArray::fromHex("7418dfb49799e0254ffa607dd8adbbba16d4254d69d6"
                                                 "bff05b58055853848d79")
                           : QByteArray(count, '\x07');
    };
    f.web->respond = answering(u"&code=the-code"_s);
    f.transport->answer(200, tokenAnswer("access-1", "refresh-1", 7200.5));
    f.transport->answerJson(200, viewerAnswer);
    // A previous error is seeded to show that a successful connect clears it.
    f.state->stored.error = LinearSignInError::offline;
    test::run(f.signIn().connect());

    ASSERT_EQ(f.web->urls.size(), 1);
    EXPECT_EQ(f.web->schemes, QList<QString>{u"org.pellans.Pellans"_s});
    const QUrl authorize = f.web->urls[0].toQUrl();
    EXPECT_EQ(authorize.scheme() + u"://"_s + authorize.host() + authorize.path(),
              u"https://linear.app/oauth/authorize"_s);
    const QList<std::pair<QString, QString>> items =
        QUrlQuery(authorize.query(QUrl::FullyEncoded)).queryItems(QUrl::FullyDecoded);
    const QString state = LinearSignIn::base64url(QByteArray(16, '\x07'));
    // The authorize parameters are checked in this exact order, with both scopes in one
    // comma-separated value.
    EXPECT_EQ(items, (QList<std::pair<QString, QString>>{
                         {u"client_id"_s, u"client-1"_s},
                         {u"redirect_uri"_s, u"org.pellans.Pellans://linear"_s},
                         {u"response_type"_s, u"code"_s},
                         {u"scope"_s, u"read,write"_s},
                         {u"actor"_s, u"user"_s},
                         {u"state"_s, state},
                         {u"code_challenge"_s, u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s},
                         {u"code_challenge_method"_s, u"S256"_s},
                     }));

    ASSERT_EQ(f.transport->requestCount(), 2);
    // The code exchange sends no Authorization header, and its form fields are in sorted order,
    // with the redirect URI percent-encoded.
    const HTTPRequest& exchange = f.transport->requests()[0];
    EXPECT_EQ(exchange.url.text(), u"https://api.linear.app/oauth/token"_s);
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(exchange.header("Accept"), "application/json");
    EXPECT_EQ(exchange.header("Authorization"), std::nullopt);
    EXPECT_EQ(exchange.body, "client_id=client-1&code=the-code&code_verifier=dBjftJeZ4CVP-"
                             "mB92K27uhbUJU1p1r_wW1gFWFOEjXk&grant_type=authorization_code&"
                             "redirect_uri=org.pellans.Pellans%3A%2F%2Flinear");
    // The new access token is checked at once with a viewer query. Its name and avatar become the
    // signed-in status.
    const HTTPRequest& viewer = f.transport->requests()[1];
    EXPECT_EQ(viewer.url.text(), u"https://api.linear.app/graphql"_s);
    EXPECT_EQ(viewer.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(viewer.body, R"({"query":"query { viewer { name avatarUrl } }"})");

    // The expiry is the clock's time plus expires_in, keeping the half second. The state holds no
    // error afterwards.
    EXPECT_EQ(f.stored(), tokens("access-1", "refresh-1", f.in(7200.5)));
    EXPECT_EQ(f.state->stored,
              (LinearSignInState{LinearSignInState::Status::signedIn(
                                     u"Ada"_s, Url(u"https://a.example/ada.png"_s)),
                                 std::nullopt, std::nullopt}));
}

// One way the browser can come back from the authorize page.
struct CallbackCase {
    const char* name;
    // How the browser answers: after "?" of the callback; "{state}" is this sign-in's state.
    const char* query;
    LinearSignInError error;
    std::optional<QString> description;
};

class LinearConnectCallback : public testing::TestWithParam<CallbackCase> {};

// None of these callbacks reaches the token exchange: no request is sent, no tokens are stored,
// and the earlier signed-in status stays while the error is recorded.
TEST_P(LinearConnectCallback, RecordsTheOutcomeWithoutExchanging) {
    const CallbackCase& c = GetParam();
    SignInFixture f;
    f.state->stored.status = LinearSignInState::Status::signedIn(u"Old"_s);
    const QString pattern = QString::fromLatin1(c.query);
    f.web->respond = [pattern](const QUrlQuery& authorize) {
        return callback(
            QString(pattern).replace(u"{state}"_s, authorize.queryItemValue(u"state"_s)));
    };
    test::run(f.signIn().connect());
    EXPECT_EQ(f.transport->requestCount(), 0);
    EXPECT_EQ(f.state->stored.status, LinearSignInState::Status::signedIn(u"Old"_s));
    EXPECT_EQ(f.state->stored.error, c.error);
    EXPECT_EQ(f.state->stored.errorDescription, c.description);
    EXPECT_EQ(f.tokenStore->stored, std::nullopt);
}

// The state check comes first: a missing or different state wins over access_denied. Only the
// first `state` value is read. access_denied is cancelled even with an empty code. A matching
// state with neither code nor error is other. An error description is decoded, but an empty one is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinearConnectCallback,
    testing::Values(
        CallbackCase{"codeWithoutState", "code=c", LinearSignInError::stateMismatch, std::nullopt},
        CallbackCase{"codeWithOtherState", "state=other&code=c", LinearSignInError::stateMismatch,
                     std::nullopt},
        CallbackCase{"firstStateCounts", "state=other&state={state}&code=c",
                     LinearSignInError::stateMismatch, std::nullopt},
        CallbackCase{"deniedWithOtherState", "state=x&error=access_denied",
                     LinearSignInError::stateMismatch, std::nullopt},
        CallbackCase{"noQuery", "", LinearSignInError::stateMismatch, std::nullopt},
        CallbackCase{"denied", "state={state}&error=access_denied", LinearSignInError::cancelled,
                     std::nullopt},
        CallbackCase{"deniedWithEmptyCode", "state={state}&code=&error=access_denied",
                     LinearSignInError::cancelled, std::nullopt},
        CallbackCase{"nothing", "state={state}", LinearSignInError::other, std::nullopt},
        CallbackCase{"otherError", "state={state}&error=server_error&error_description=Try%20later",
                     LinearSignInError::other, u"Try later"_s},
        CallbackCase{"emptyDescription", "state={state}&error=server_error&error_description=",
                     LinearSignInError::other, std::nullopt}),
    [](const testing::TestParamInfo<CallbackCase>& info) { return std::string(info.param.name); });

// Each block is a step that stops connect before anything is exchanged.
TEST(LinearConnect, RecordsWhyNothingWasConnected) {
    {
        SCOPED_TRACE("empty client identifier");
        SignInFixture f;
        // An empty client identifier counts as not configured, and the browser is never opened.
        f.clientID = u""_s;
        test::run(f.signIn().connect());
        EXPECT_TRUE(f.web->urls.isEmpty());
        EXPECT_EQ(f.state->stored.error, LinearSignInError::notConfigured);
    }
    {
        SCOPED_TRACE("no browser step");
        SignInFixture f;
        f.web.reset();
        test::run(f.signIn().connect());
        EXPECT_EQ(f.state->stored.error, LinearSignInError::notConfigured);
    }
    {
        SCOPED_TRACE("browser closed");
        SignInFixture f;
        // Closing the browser surfaces as Cancelled from the browser step and is recorded as
        // cancelled.
        f.web->respond = [](const QUrlQuery&) -> Url { throw Cancelled(); };
        test::run(f.signIn().connect());
        EXPECT_EQ(f.state->stored.error, LinearSignInError::cancelled);
        EXPECT_EQ(f.transport->requestCount(), 0);
    }
    struct Case {
        const char* name;
        std::function<void(test::FakeTransport&)> answer;
        LinearSignInError error;
    };
    // Failures of the code exchange itself. Each stops after that one request and stores nothing.
    const Case exchanges[] = {
        {"unreachable",
         [](test::FakeTransport& t) {
             t.fail(TransportError(TransportError::Kind::timedOut, u"t"_s));
         },
         LinearSignInError::offline},
        {"refused",
         [](test::FakeTransport& t) { t.answerJson(400, R"({"error":"invalid_grant"})"); },
         LinearSignInError::other},
        {"noRefreshToken",
         [](test::FakeTransport& t) { t.answerJson(200, R"({"access_token":"a"})"); },
         LinearSignInError::other},
    };
    for (const Case& c : exchanges) {
        SCOPED_TRACE(c.name);
        SignInFixture f;
        f.web->respond = answering(u"&code=c"_s);
        c.answer(*f.transport);
        test::run(f.signIn().connect());
        EXPECT_EQ(f.state->stored.error, c.error);
        EXPECT_EQ(f.transport->requestCount(), 1);
        EXPECT_EQ(f.tokenStore->stored, std::nullopt);
    }
}

TEST(LinearConnect, RevokesTokensThatWillNotBeKept) {
    // The account check fails: the fresh tokens are revoked, not left valid at Linear.
    SignInFixture f;
    // The queued answers are token exchange, failing viewer check, and revoke.
    f.web->respond = answering(u"&code=c"_s);
    f.transport->answer(200, tokenAnswer("access-1", "refresh-1"));
    f.transport->answerJson(500, "{}");
    f.transport->answer(200, {});
    test::run(f.signIn().connect());
    EXPECT_EQ(f.state->stored.error, LinearSignInError::other);
    EXPECT_EQ(f.tokenStore->stored, std::nullopt);
    ASSERT_EQ(f.transport->requestCount(), 3);
    const HTTPRequest& revoke = f.transport->requests()[2];
    EXPECT_EQ(revoke.url.text(), u"https://api.linear.app/oauth/revoke"_s);
    // The revoke form carries the client identifier and names the refresh token.
    EXPECT_EQ(revoke.body, "client_id=client-1&token=refresh-1&token_type_hint=refresh_token");

    // Saving fails: revoked too, and the failure reaches the caller.
    SignInFixture g;
    // The viewer check passes, but storing the tokens throws. The fresh tokens are still revoked
    // before the exception reaches the caller.
    g.tokenStore->failWrites = true;
    g.web->respond = answering(u"&code=c"_s);
    g.transport->answer(200, tokenAnswer("access-1", "refresh-1"));
    g.transport->answerJson(200, viewerAnswer);
    g.transport->answer(200, {});
    EXPECT_THROW(test::run(g.signIn().connect()), StorageError);
    ASSERT_EQ(g.transport->requestCount(), 3);
    EXPECT_EQ(formOf(g.transport->requests()[2]).value(u"token"_s), u"refresh-1"_s);
    // No state write happens, so the status is left as it was.
    EXPECT_EQ(g.state->writes, 0);
}

TEST(LinearConnect, WithAKey) {
    SignInFixture f;
    f.transport->answerJson(200, R"({"data":{"viewer":{"name":"Ada"}}})");
    // Surrounding whitespace and the newline are trimmed from the key. It is sent raw as the
    // Authorization header, without "Bearer ".
    test::run(f.signIn().connect(u"  lin_api_123 \n"_s));
    EXPECT_EQ(f.transport->requests()[0].header("Authorization"), "lin_api_123");
    EXPECT_EQ(f.stored(), LinearCredentials::apiKey(u"lin_api_123"_s));
    EXPECT_EQ(f.state->stored.status, LinearSignInState::Status::signedIn(u"Ada"_s));

    // Failures of the key's viewer check. Each keeps the old key and status and records only the
    // error.
    struct Case {
        const char* name;
        std::function<void(test::FakeTransport&)> answer;
        LinearSignInError error;
    };
    const Case cases[] = {
        {"rejected", [](test::FakeTransport& t) { t.answerJson(401, "{}"); },
         LinearSignInError::rejected},
        {"serverError", [](test::FakeTransport& t) { t.answerJson(503, viewerAnswer); },
         LinearSignInError::other},
        {"noViewer",
         [](test::FakeTransport& t) {
             t.answerJson(200, R"({"data":null,"errors":[{"message":"bad"}]})");
         },
         LinearSignInError::other},
        {"nameMissing",
         [](test::FakeTransport& t) { t.answerJson(200, R"({"data":{"viewer":{}}})"); },
         LinearSignInError::other},
        {"unreachable",
         [](test::FakeTransport& t) {
             t.fail(TransportError(TransportError::Kind::notConnected, u"down"_s));
         },
         LinearSignInError::offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInFixture g;
        g.store(LinearCredentials::apiKey(u"old"_s));
        g.state->stored.status = LinearSignInState::Status::signedIn(u"Old"_s);
        c.answer(*g.transport);
        test::run(g.signIn().connect(u"new"_s));
        EXPECT_EQ(g.state->stored.status, LinearSignInState::Status::signedIn(u"Old"_s));
        EXPECT_EQ(g.state->stored.error, c.error);
        EXPECT_EQ(g.stored(), LinearCredentials::apiKey(u"old"_s));
        EXPECT_EQ(g.transport->requestCount(), 1);
    }
}

// ---- An answer that names an authentication error ----

// How Linear answers an unknown API key: status 400, and an error with a type but no code.
const QByteArray unknownKeyAnswer =
    R"({"errors":[{"message":"Authentication required, not authenticated",)"
    R"("extensions":{"type":"authentication error","userError":true,)"
    R"("userPresentableMessage":"You need to authenticate to access this operation."}}]})";

// `rejected` says whether this answer counts as the credentials being refused.
struct AuthenticationCase {
    const char* name;
    int status;
    QByteArray body;
    bool rejected;
};

class LinearAuthenticationAnswer : public testing::TestWithParam<AuthenticationCase> {};

// A pasted key is stored only after the check passes, so every row leaves the token store empty.
TEST_P(LinearAuthenticationAnswer, TheAccountCheckOfAKey) {
    const AuthenticationCase& c = GetParam();
    SignInFixture f;
    f.transport->answer(c.status, c.body);
    test::run(f.signIn().connect(u"lin_api_wrong"_s));
    EXPECT_EQ(f.state->stored.error,
              c.rejected ? LinearSignInError::rejected : LinearSignInError::other);
    EXPECT_EQ(f.stored(), std::nullopt);
}

// The answer is queued twice so a rejection has something to meet on its single retry.
TEST_P(LinearAuthenticationAnswer, TheSend) {
    const AuthenticationCase& c = GetParam();
    SourceFixture f;
    f.transport->answer(c.status, c.body);
    f.transport->answer(c.status, c.body);
    const auto results = test::run(f.source.fetchItems({Pellan::linearInbox()}, {}, {}));
    // A rejection asks once for a new value and tries it; the same answer again needs sign-in.
    EXPECT_EQ(results.value(Pellan::linearInbox().id),
              SourceResult::failed(c.rejected ? SourceFailure::needsSignIn : SourceFailure::other));
    EXPECT_EQ(f.credentials->rejected.size(), c.rejected ? 1 : 0);
    EXPECT_EQ(f.transport->requestCount(), c.rejected ? 2 : 1);
}

// An extensions type of exactly "authentication error" means a rejection at 400, 401 or 200. So
// does the AUTHENTICATION_ERROR code at 400. Other types, a type in other letter case, and a
// non-JSON body are not rejections.
INSTANTIATE_TEST_SUITE_P(
    Table, LinearAuthenticationAnswer,
    testing::Values(AuthenticationCase{"unknownKey400", 400, unknownKeyAnswer, true},
                    AuthenticationCase{"unknownKey401", 401, unknownKeyAnswer, true},
                    AuthenticationCase{"unknownKeyWith200", 200, unknownKeyAnswer, true},
                    AuthenticationCase{"code400", 400,
                                       R"({"errors":[{"message":"x",)"
                                       R"("extensions":{"code":"AUTHENTICATION_ERROR"}}]})",
                                       true},
                    AuthenticationCase{
                        "other400", 400,
                        R"({"errors":[{"message":"Syntax Error",)"
                        R"("extensions":{"type":"graphql error","code":"GRAPHQL_PARSE_FAILED"}}]})",
                        false},
                    AuthenticationCase{
                        "typeOfOtherCase400", 400,
                        R"({"errors":[{"extensions":{"type":"Authentication Error"}}]})", false},
                    AuthenticationCase{"notJson400", 400, "authentication error", false}),
    [](const testing::TestParamInfo<AuthenticationCase>& info) {
        return std::string(info.param.name);
    });

// The real transport, with a local server in place of Linear's API host.
class LinearAtLocalServer final : public HTTPTransport {
public:
    // Keeps only the local server's origin, which is used to rewrite every request URL.
    explicit LinearAtLocalServer(const test::HttpServer& server)
        : origin_(server.origin()) {}

    QCoro::Task<HTTPResponse> send(HTTPRequest request, std::stop_token stop = {}) override {
        // Only requests under the API endpoint are expected. Whatever follows the endpoint is kept
        // after "/graphql" on the local origin.
        const QString endpoint = LinearAPI::endpoint().text();
        const QString text = request.url.text();
        EXPECT_TRUE(text.startsWith(endpoint)) << text.toStdString();
        request.url = Url(origin_ + u"/graphql"_s + text.mid(endpoint.size()));
        // The local shared_ptr copy lives in the coroutine frame, so the network transport
        // outlives the await even if this object is destroyed first.
        const std::shared_ptr<HTTPTransport> network = network_;
        HTTPResponse response = co_await network->send(std::move(request), std::move(stop));
        co_return response;
    }

private:
    QString origin_;
    std::shared_ptr<HTTPTransport> network_ = std::make_shared<NetworkTransport>();
};

// The key check goes through the real network transport, against a server that answers like an
// unknown key.
TEST(LinearConnect, AnUnknownKeyOverHttpAsksToCheckTheKey) {
    test::HttpServer server;
    server.route("POST", "/graphql", test::ServerReply::json(400, unknownKeyAnswer));
    SignInFixture f;
    LinearSignIn signIn(f.clientID, f.tokenStore, f.state, f.web,
                        std::make_shared<LinearAtLocalServer>(server), f.clock.function(),
                        f.randomBytes);

    // The key's leading space and trailing newline are trimmed before it is sent.
    test::run(signIn.connect(u" lin_api_wrong\n"_s));

    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).header("Authorization"), "lin_api_wrong");
    EXPECT_EQ(f.state->stored.error, LinearSignInError::rejected);
    // The rejection yields a message that suggests checking a pasted key.
    EXPECT_EQ(f.state->stored.failureMessage(),
              u"Linear didn’t accept the sign-in. If you pasted a key, check it and paste it "
              u"again."_s);
    EXPECT_TRUE(f.state->stored.pointsToKey());
    EXPECT_EQ(f.stored(), std::nullopt);
}

// ---- disconnect() ----

TEST(LinearDisconnect, RemovesSignsOutAndRevokesTokens) {
    // Disconnecting from a key clears both stores and sends no revoke request.
    SignInFixture f;
    f.store(LinearCredentials::apiKey(u"key"_s));
    f.state->stored = {LinearSignInState::Status::signedIn(u"Ada"_s), LinearSignInError::other,
                       u"x"_s};
    test::run(f.signIn().disconnect());
    EXPECT_EQ(f.tokenStore->stored, std::nullopt);
    EXPECT_EQ(f.state->stored, LinearSignInState());
    EXPECT_EQ(f.transport->requestCount(), 0);

    SignInFixture g;
    // Without a client identifier, the revoke form omits client_id, and the "+" in the refresh
    // token is sent as %2B.
    g.clientID.reset();
    g.store(tokens("a", "r+1", g.in(3600)));
    // The revoke answers 500, yet the tokens are still removed locally.
    g.transport->answer(500, {});
    test::run(g.signIn().disconnect());
    ASSERT_EQ(g.transport->requestCount(), 1);
    EXPECT_EQ(g.transport->requests()[0].body, "token=r%2B1&token_type_hint=refresh_token");
    EXPECT_EQ(g.tokenStore->stored, std::nullopt);

    SignInFixture h;
    // Stored text that does not decode is removed without any revoke request.
    h.tokenStore->stored = u"not json"_s;
    test::run(h.signIn().disconnect());
    EXPECT_EQ(h.tokenStore->stored, std::nullopt);
    EXPECT_EQ(h.transport->requestCount(), 0);
}

// Token removal comes before both the revoke and the state write. A failing state write still
// revokes, and then throws.
TEST(LinearDisconnect, StillRevokesWhenTheStateCannotBeStored) {
    SignInFixture f;
    f.store(tokens("a", "r", f.in(3600)));
    f.state->failWrites = true;
    f.transport->answer(200, {});
    EXPECT_THROW(test::run(f.signIn().disconnect()), StorageError);
    EXPECT_EQ(f.tokenStore->stored, std::nullopt);
    ASSERT_EQ(f.transport->requestCount(), 1);
    EXPECT_EQ(formOf(f.transport->requests()[0]).value(u"token"_s), u"r"_s);

    // The removal itself fails: nothing else happens.
    SignInFixture g;
    // When the token removal throws, neither the state is written nor a revoke sent.
    g.store(tokens("a", "r", g.in(3600)));
    g.tokenStore->failWrites = true;
    EXPECT_THROW(test::run(g.signIn().disconnect()), StorageError);
    EXPECT_EQ(g.state->writes, 0);
    EXPECT_EQ(g.transport->requestCount(), 0);
}

// ---- authorization() ----

TEST(LinearAuthorization, OffersTheStoredValueOrNothing) {
    struct Case {
        const char* name;
        std::optional<LinearCredentials> stored;
        bool clientID;
        std::optional<QString> answer;
    };
    const QDateTime now = date("2024-05-01T12:00:00Z");
    // A key is answered raw. Refused tokens give nothing. Exactly 300 seconds left is not yet due
    // for refresh, since 299.9 seconds left is due below. Expired tokens with no client identifier
    // are answered as they are, since no refresh is possible.
    const Case cases[] = {
        {"nothing", std::nullopt, true, std::nullopt},
        {"key", LinearCredentials::apiKey(u"k"_s), true, u"k"_s},
        {"refused", tokens("a", "r", now.addSecs(3600), true), true, std::nullopt},
        {"exactly300Left", tokens("a", "r", now.addSecs(300)), true, u"Bearer a"_s},
        {"expiredWithoutClient", tokens("a", "r", now.addSecs(-60)), false, u"Bearer a"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInFixture f;
        if (!c.clientID)
            f.clientID.reset();
        if (c.stored)
            f.store(*c.stored);
        EXPECT_EQ(test::run(f.signIn().authorization()), c.answer);
        EXPECT_EQ(f.transport->requestCount(), 0);
    }

    // A store that cannot be read gives no authorization and no connection, instead of throwing.
    SignInFixture broken;
    broken.tokenStore->failReads = true;
    EXPECT_EQ(test::run(broken.signIn().authorization()), std::nullopt);
    EXPECT_EQ(test::run(broken.signIn().connection()), std::nullopt);
}

// Both calls are made before either is awaited, so the two callers overlap on one refresh.
QCoro::Task<QList<std::optional<QString>>> twoAtOnce(LinearSignIn* signIn) {
    auto first = signIn->authorization();
    auto second = signIn->authorization();
    QList<std::optional<QString>> answers;
    answers.append(co_await std::move(first));
    answers.append(co_await std::move(second));
    co_return answers;
}

TEST(LinearAuthorization, RefreshesOnceForEveryWaitingCaller) {
    SignInFixture f;
    // 299.9 seconds left is under the 300-second margin, so both calls need a refresh.
    f.store(tokens("old", "refresh-0", f.in(299.9)));
    f.transport->answer(200, tokenAnswer("new", "refresh-1", 3600));
    const auto answers = test::run(twoAtOnce(&f.signIn()));
    EXPECT_EQ(answers, (QList<std::optional<QString>>{u"Bearer new"_s, u"Bearer new"_s}));
    ASSERT_EQ(f.transport->requestCount(), 1);
    // The refresh form is sorted: client identifier, grant type, then the old refresh token.
    EXPECT_EQ(f.transport->requests()[0].body,
              "client_id=client-1&grant_type=refresh_token&refresh_token=refresh-0");
    EXPECT_EQ(f.stored(), tokens("new", "refresh-1", f.in(3600)));

    // The next refresh is a new one.
    f.clock.advanceSeconds(3500);
    f.transport->answer(200, tokenAnswer("newer", "refresh-2"));
    EXPECT_EQ(test::run(f.signIn().authorization()), u"Bearer newer"_s);
    EXPECT_EQ(f.transport->requestCount(), 2);
}

TEST(LinearAuthorization, ACallerWithOlderTokensGetsTheNewerOnesWithoutARequest) {
    // One caller read the tokens before another caller's refresh stored new ones, and asks
    // for its own refresh only after that one ended: Linear sees one refresh-token grant.
    SignInFixture f;
    // Ten seconds left means every caller wants a refresh.
    f.store(tokens("old", "refresh-0", f.in(10)));
    test::Gate gate;
    f.tokenStore->holdNextRead = &gate;
    // `late` reads "old" and then waits at the gate. Meanwhile a second caller refreshes and
    // stores "new".
    auto late = f.signIn().authorization();
    f.transport->answer(200, tokenAnswer("new", "refresh-1"));
    EXPECT_EQ(test::run(f.signIn().authorization()), u"Bearer new"_s);
    gate.open();
    // Once released, `late` sees stored tokens newer than those it read and answers them, with no
    // second grant.
    EXPECT_EQ(test::run(std::move(late)), u"Bearer new"_s);
    EXPECT_EQ(f.transport->requestCount(), 1);
    EXPECT_EQ(f.stored(), tokens("new", "refresh-1", f.in(3600)));
}

TEST(LinearAuthorization, TokenEndpointAnswers) {
    struct Case {
        const char* name;
        std::function<void(test::FakeTransport&)> answer;
        std::optional<QString> header;
        bool refusedStored;
    };
    // 400 and 401 mark the tokens refused. Server errors, no connection, a missing refresh token,
    // or a non-numeric expires_in leave the stored tokens alone, and the old header is answered
    // while it still has 10 seconds.
    const Case cases[] = {
        {"refused401", [](test::FakeTransport& t) { t.answerJson(401, "{}"); }, std::nullopt, true},
        {"refused400", [](test::FakeTransport& t) { t.answerJson(400, "{}"); }, std::nullopt, true},
        {"serverError", [](test::FakeTransport& t) { t.answer(500, tokenAnswer("n", "r")); },
         u"Bearer old"_s, false},
        {"unreachable",
         [](test::FakeTransport& t) {
             t.fail(TransportError(TransportError::Kind::notConnected, u"x"_s));
         },
         u"Bearer old"_s, false},
        {"noRefreshToken",
         [](test::FakeTransport& t) { t.answerJson(200, R"({"access_token":"n"})"); },
         u"Bearer old"_s, false},
        {"tokenOfWrongType",
         [](test::FakeTransport& t) {
             t.answerJson(200, R"({"access_token":"n","refresh_token":"r","expires_in":"1"})");
         },
         u"Bearer old"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInFixture f;
        const LinearCredentials old = tokens("old", "refresh-0", f.in(10));
        f.store(old);
        c.answer(*f.transport);
        EXPECT_EQ(test::run(f.signIn().authorization()), c.header);
        LinearCredentials expected = old;
        // A refusal is stored by setting the flag on the same tokens.
        if (c.refusedStored)
            expected = tokens("old", "refresh-0", f.in(10), true);
        EXPECT_EQ(f.stored(), expected);
        if (c.refusedStored) {
            // Refused stays refused: nothing more is asked.
            EXPECT_EQ(test::run(f.signIn().authorization()), std::nullopt);
            EXPECT_EQ(test::run(f.signIn().authorization(u"Bearer old"_s)), std::nullopt);
            // A refused OAuth connection is still reported as OAuth.
            EXPECT_EQ(test::run(f.signIn().connection()), LinearConnection::oauth);
        }
        EXPECT_EQ(f.transport->requestCount(), 1);
    }

    SignInFixture f;
    f.store(tokens("old", "refresh-0", f.in(10)));
    // A null expires_in falls back to a lifetime of 86400 seconds.
    f.transport->answerJson(200, R"({"access_token":"n","refresh_token":"r","expires_in":null})");
    EXPECT_EQ(test::run(f.signIn().authorization()), u"Bearer n"_s);
    EXPECT_EQ(f.stored(), tokens("n", "r", f.in(86400)));
}

// Collects log lines while alive.
class LogCapture {
public:
    // Starts with an empty list. The handler appends every Qt log message, whatever its type.
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                              const QString& message) { lines().append(message); });
    }
    // Restores the handler that was active before, so captures can nest.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Static storage lets the capture-free lambda reach the list. All captures share it.
    static QList<QString>& lines() {
        static QList<QString> captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};

// A refresh whose tokens cannot be saved still answers them for this request. One log line records
// the failure without any token text.
TEST(LinearAuthorization, FreshTokensThatCannotBeSavedStillServeTheirRequest) {
    SignInFixture f;
    f.store(tokens("old-secret", "refresh-secret", f.in(10)));
    f.transport->answer(200, tokenAnswer("new-secret", "new-refresh-secret"));
    f.tokenStore->failWrites = true;
    LogCapture log;
    EXPECT_EQ(test::run(f.signIn().authorization()), u"Bearer new-secret"_s);
    ASSERT_EQ(LogCapture::lines().size(), 1);
    EXPECT_TRUE(LogCapture::lines()[0].contains(u"Saving the refreshed Linear tokens failed"_s));
    EXPECT_FALSE(LogCapture::lines()[0].contains(u"secret"_s));

    // Saving the refusal fails: the old value is answered, and that is logged too.
    SignInFixture g;
    // If the refusal cannot be saved, the old access token is answered, and one log line without
    // token text records it.
    g.store(tokens("old-secret", "refresh-secret", g.in(10)));
    g.transport->answerJson(401, "{}");
    g.tokenStore->failWrites = true;
    LogCapture refusedLog;
    EXPECT_EQ(test::run(g.signIn().authorization()), u"Bearer old-secret"_s);
    ASSERT_EQ(LogCapture::lines().size(), 1);
    EXPECT_FALSE(LogCapture::lines()[0].contains(u"secret"_s));
}

// The refresh answer is held at the gate while the stored credentials are replaced or removed.
TEST(LinearAuthorization, CredentialsReplacedDuringTheRequest) {
    struct Case {
        const char* name;
        std::optional<LinearCredentials> replacement;
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {"keyPasted", LinearCredentials::apiKey(u"key"_s), u"key"_s},
        {"disconnected", std::nullopt, std::nullopt},
        {"signedInAgain", tokens("other", "refresh-9", date("2024-05-02T00:00:00Z")),
         u"Bearer other"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInFixture f;
        f.store(tokens("old", "refresh-0", f.in(10)));
        test::Gate gate;
        f.transport->holdAnswersAt(&gate);
        f.transport->answer(200, tokenAnswer("new", "refresh-1"));
        // This second queued answer serves the revoke of the refreshed tokens.
        f.transport->answer(200, {});
        auto task = f.signIn().authorization();
        // Lets the refresh request be sent before the stored credentials change.
        test::settle();
        ASSERT_EQ(f.transport->requestCount(), 1);
        if (c.replacement)
            f.store(*c.replacement);
        else
            f.tokenStore->stored.reset();
        gate.open();
        // The replacement is answered, or nothing when the credentials were removed. The refreshed
        // tokens are revoked instead of stored.
        EXPECT_EQ(test::run(std::move(task)), c.answer);
        ASSERT_EQ(f.transport->requestCount(), 2);
        EXPECT_EQ(f.transport->requests()[1].url, LinearSignIn::revokeEndpoint());
        EXPECT_EQ(formOf(f.transport->requests()[1]).value(u"token"_s), u"refresh-1"_s);
        EXPECT_EQ(f.stored(), c.replacement);
    }
}

TEST(LinearAuthorization, AfterARejection) {
    // The rejected value is the stored key: nothing can help.
    SignInFixture f;
    f.store(LinearCredentials::apiKey(u"key"_s));
    // A rejected key cannot be refreshed, so nothing is answered.
    EXPECT_EQ(test::run(f.signIn().authorization(u"key"_s)), std::nullopt);

    // The stored tokens are newer than the rejected value: they are answered as they are.
    SignInFixture g;
    g.store(tokens("newer", "refresh-2", g.in(3600)));
    // Stored tokens that differ from the rejected value are answered without a request.
    EXPECT_EQ(test::run(g.signIn().authorization(u"Bearer older"_s)), u"Bearer newer"_s);
    EXPECT_EQ(g.transport->requestCount(), 0);

    // The stored tokens were rejected: refreshed even though they have time left.
    SignInFixture h;
    h.store(tokens("same", "refresh-0", h.in(3600)));
    h.transport->answer(200, tokenAnswer("fresh", "refresh-1"));
    // The stored tokens equal the rejected value, so they are refreshed despite an hour left.
    EXPECT_EQ(test::run(h.signIn().authorization(u"Bearer same"_s)), u"Bearer fresh"_s);

    // A refresh that gives back the rejected value is no help.
    SignInFixture i;
    i.store(tokens("same", "refresh-0", i.in(3600)));
    i.transport->answer(200, tokenAnswer("same", "refresh-1"));
    // The refresh returned the same rejected access token, so nothing is answered.
    EXPECT_EQ(test::run(i.signIn().authorization(u"Bearer same"_s)), std::nullopt);

    // Without a client identifier there is no refresh.
    SignInFixture j;
    j.clientID.reset();
    j.store(tokens("same", "refresh-0", j.in(3600)));
    // With no client identifier, rejected tokens cannot be refreshed, and no request is sent.
    EXPECT_EQ(test::run(j.signIn().authorization(u"Bearer same"_s)), std::nullopt);
    EXPECT_EQ(j.transport->requestCount(), 0);
}

} // namespace linearsignintest
