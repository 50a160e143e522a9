/*
 * Checks how GitHubAPI::send turns one transport answer into either the response itself or a
 * GitHubRefusal, and how it works out the retry time of a rate limit from Retry-After and
 * X-RateLimit headers against a fixed clock. Each case queues canned answers on a FakeTransport
 * and drives the returned task to its end with run. Further tests pin the headers send sets, how
 * transport errors and a stopped token are reported, how GraphQL bodies are encoded, how strictly
 * dates and integers are read, and the one log line written per refusal.
 */
#include "core/github/GitHubAPI.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace githubapitest {

using pellans::test::PrintTo;

// The fixed clock handed to send; every expected retry time below is an offset from it, so the
// cases never depend on the real time.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'714'560'000, Qt::UTC);

// One table row: the status, headers and body the fake transport answers with, and the refusal
// expected back. An empty failure means the answer must pass through untouched.
struct RefusalCase {
    const char* name;
    int status;
    HTTPHeaders headers;
    QByteArray body;
    std::optional<SourceFailure> failure; // none: accepted
    std::optional<QDateTime> retryAt;
};

class SortsAnswers : public ::testing::TestWithParam<RefusalCase> {};

// A bare request is sent with a token; an accepted answer must keep its body byte for byte, and a
// refusal must match both its failure and its retry time.
TEST_P(SortsAnswers, IntoSuccessOrRefusal) {
    const RefusalCase& c = GetParam();
    auto transport = std::make_shared<FakeTransport>();
    transport->answer(c.status, c.body, c.headers);

    HTTPRequest request;
    request.url = Url(u"https://api.github.com/notifications"_s);
    const GitHubAPI::Answer answer = run(GitHubAPI::send(request, u"tok"_s, transport, now));

    if (!c.failure) {
        ASSERT_TRUE(std::holds_alternative<HTTPResponse>(answer));
        EXPECT_EQ(std::get<HTTPResponse>(answer).body, c.body);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<GitHubRefusal>(answer));
    EXPECT_EQ(std::get<GitHubRefusal>(answer), (GitHubRefusal{*c.failure, c.retryAt}));
}

// Mixed case on purpose: messageInCapitals shows the phrase is found whatever its case, while
// unauthorizedSpeakingOfRateLimit shows a 401 stays needsSignIn even with it.
const QByteArray rateLimitMessage = R"({"message":"You have exceeded a secondary RATE LIMIT."})";

// Rows read as rules: 2xx passes; 401 is needsSignIn; only 403 and 429 become rateLimited, and
// only with a sign (zero remaining, a Retry-After header, or a message naming the rate limit),
// otherwise other. A usable Retry-After or reset gives the time, else now plus 60; waits past 3600
// seconds are cut to 3600, so "3601" gives now+3600. Values no date can hold, a blank, a minus
// sign or a date text fall back to 60. A reset of 1714560600 is now+600.
INSTANTIATE_TEST_SUITE_P(
    Table, SortsAnswers,
    ::testing::Values(
        RefusalCase{"ok", 200, {}, "[]", {}, {}},
        RefusalCase{"noContentEmptyBody", 204, {}, {}, {}, {}},
        RefusalCase{"unauthorizedSpeakingOfRateLimit",
                    401,
                    {},
                    rateLimitMessage,
                    SourceFailure::needsSignIn,
                    {}},
        RefusalCase{"remainingZeroWithReset",
                    403,
                    {{"X-RateLimit-Remaining", "0"}, {"X-RateLimit-Reset", "1714563600"}},
                    {},
                    SourceFailure::rateLimited,
                    QDateTime::fromSecsSinceEpoch(1'714'563'600, Qt::UTC)},
        RefusalCase{"remainingZeroWithoutReset",
                    403,
                    {{"x-ratelimit-remaining", "0"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(60)},
        RefusalCase{"retryAfterSeconds",
                    429,
                    {{"Retry-After", "30"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(30)},
        RefusalCase{
            "retryAfterZero", 429, {{"retry-after", "0"}}, {}, SourceFailure::rateLimited, now},
        RefusalCase{"retryAfterHttpDate",
                    429,
                    {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(60)},
        RefusalCase{"retryAfterPlusSign",
                    429,
                    {{"Retry-After", "+15"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(15)},
        RefusalCase{"retryAfterWithBlank",
                    429,
                    {{"Retry-After", " 15"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(60)},
        RefusalCase{
            "negativeRetryAfterAndZeroReset",
            403,
            {{"retry-after", "-5"}, {"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "0"}},
            {},
            SourceFailure::rateLimited,
            now.addSecs(60)},
        RefusalCase{"resetTooLarge",
                    403,
                    {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "99999999999999999999"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(60)},
        // An absurd wait counts as GitHub's rate-limit window; one that gives no valid date
        // counts as absent.
        RefusalCase{"retryAfterBeyondTheWindow",
                    429,
                    {{"Retry-After", "99999999999999"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(3600)},
        RefusalCase{"retryAfterJustBeyondTheWindow",
                    429,
                    {{"Retry-After", "3601"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(3600)},
        RefusalCase{"retryAfterWithoutAValidDate",
                    429,
                    {{"Retry-After", "9223372036854775807"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(60)},
        RefusalCase{"retryAfterWithoutAValidDateGivesWayToTheReset",
                    403,
                    {{"Retry-After", "9223372036854775807"},
                     {"x-ratelimit-remaining", "0"},
                     {"x-ratelimit-reset", "1714560600"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(600)},
        RefusalCase{"resetBeyondTheWindow",
                    403,
                    {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "99999999999999"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(3600)},
        RefusalCase{"resetWithoutAValidDate",
                    403,
                    {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "9223372036854775807"}},
                    {},
                    SourceFailure::rateLimited,
                    now.addSecs(60)},
        RefusalCase{"messageInCapitals",
                    403,
                    {{"x-ratelimit-remaining", "12"}},
                    rateLimitMessage,
                    SourceFailure::rateLimited,
                    now.addSecs(60)},
        RefusalCase{"forbiddenWithoutSigns",
                    403,
                    {{"x-ratelimit-remaining", "12"}},
                    R"({"message":"Resource not accessible"})",
                    SourceFailure::other,
                    {}},
        RefusalCase{"tooManyWithoutSigns", 429, {}, "not json", SourceFailure::other, {}},
        RefusalCase{"messageNotAString",
                    403,
                    {},
                    R"({"message":["rate limit"]})",
                    SourceFailure::other,
                    {}},
        RefusalCase{"notFound", 404, {}, {}, SourceFailure::other, {}},
        RefusalCase{"serverError", 500, {}, {}, SourceFailure::other, {}},
        RefusalCase{"badGateway", 502, {}, {}, SourceFailure::other, {}},
        RefusalCase{"notModified", 304, {}, {}, SourceFailure::other, {}},
        RefusalCase{"redirect",
                    302,
                    {{"Location", "https://elsewhere.example/"}},
                    {},
                    SourceFailure::other,
                    {}},
        // A rate limit is only a 403 or a 429.
        RefusalCase{"serviceUnavailableWithRetryAfter",
                    503,
                    {{"Retry-After", "5"}},
                    {},
                    SourceFailure::other,
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// send sets Authorization, Accept and the API version itself, replacing a caller's header even
// when its name differs in case, and keeps method, url, body and other headers such as
// Content-Type. The final count shows the old lowercase authorization was removed, not joined by a
// second one.
TEST(GitHubAPISend, AddsTheThreeHeadersReplacingTheCallers) {
    auto transport = std::make_shared<FakeTransport>();
    transport->answer(200);
    HTTPRequest request;
    request.url = Url(u"https://api.github.com/notifications?all=true&per_page=50"_s);
    request.method = "PATCH";
    request.setHeader("authorization", "token old");
    request.setHeader("Content-Type", "application/json");
    request.body = R"({"a":1})";

    run(GitHubAPI::send(request, u"gho_abc"_s, transport, now));

    ASSERT_EQ(transport->requestCount(), 1);
    const HTTPRequest& sent = transport->requests().at(0);
    EXPECT_EQ(sent.url, request.url);
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.body, request.body);
    EXPECT_EQ(sent.header("Authorization"), "Bearer gho_abc");
    EXPECT_EQ(sent.header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(sent.header("X-GitHub-Api-Version"), "2022-11-28");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(std::count_if(sent.headers.begin(), sent.headers.end(),
                            [](const auto& h) {
                                return h.first.compare("authorization", Qt::CaseInsensitive) == 0;
                            }),
              1);
}

// Whatever the transport throws, here a timeout, comes back as an offline refusal with no retry
// time rather than as an exception. A token that was stopped before the call also gives offline.
TEST(GitHubAPISend, AnyThrownErrorIsOffline) {
    auto transport = std::make_shared<FakeTransport>();
    transport->fail(TransportError(TransportError::Kind::timedOut, u"timed out"_s));
    HTTPRequest request;
    request.url = Url(u"https://api.github.com/notifications"_s);
    EXPECT_EQ(std::get<GitHubRefusal>(run(GitHubAPI::send(request, u"t"_s, transport, now))),
              (GitHubRefusal{SourceFailure::offline, std::nullopt}));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(std::get<GitHubRefusal>(
                  run(GitHubAPI::send(request, u"t"_s, transport, now, stop.get_token()))),
              (GitHubRefusal{SourceFailure::offline, std::nullopt}));
}

// Without variables the key is left out altogether; with them each one is written as its bare JSON
// value, so integer 50 gives 50 and string "50" gives "50" in quotes. The body also survives a
// trip through toJson and fromJson.
TEST(GitHubAPIBody, EncodesVariablesAsBareValues) {
    EXPECT_EQ((GitHubAPI::Body{u"query { viewer { login } }"_s, std::nullopt}.encoded()),
              R"({"query":"query { viewer { login } }"})");
    GitHubAPI::Body body{u"q"_s, QMap<QString, GraphQLVariable>{
                                     {u"first"_s, GraphQLVariable::integer(50)},
                                     {u"text"_s, GraphQLVariable::string(u"50"_s)},
                                 }};
    EXPECT_EQ(body.encoded(), R"({"query":"q","variables":{"first":50,"text":"50"}})");
    EXPECT_EQ(fromJson<GitHubAPI::Body>(toJson(body)), body);
    EXPECT_NE(GraphQLVariable::integer(50), GraphQLVariable::string(u"50"_s));
}

// The offset is honoured: 10:00 at +02:00 is the same instant as 08:00 UTC, second 1714550400. A
// fractional second makes the whole value a DecodeError instead of being rounded or cut.
TEST(GitHubAPIDates, ReadWholeSecondsOnly) {
    EXPECT_EQ(fromJson<QDateTime>(u"2024-05-01T10:00:00+02:00"_s),
              QDateTime::fromSecsSinceEpoch(1'714'550'400, Qt::UTC));
    EXPECT_THROW(fromJson<QDateTime>(u"2024-05-01T08:00:00.5Z"_s), DecodeError);
}

// Only an optional sign followed by digits that fit in qint64 is read, and both limits come out
// exact. Empty text, a lone sign, blanks, decimals, hex, words and values one past either limit
// give nullopt, never a clamped or partial number; this is why "+15" counts in the table above and
// " 15" falls back.
TEST(GitHubAPIIntegers, ReadSignAndDigitsOnly) {
    EXPECT_EQ(GitHubAPI::readInteger("120"), 120);
    EXPECT_EQ(GitHubAPI::readInteger("+7"), 7);
    EXPECT_EQ(GitHubAPI::readInteger("-5"), -5);
    EXPECT_EQ(GitHubAPI::readInteger("9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(GitHubAPI::readInteger("-9223372036854775808"), std::numeric_limits<qint64>::min());
    for (const char* bad : {"", "+", "-", " 1", "1 ", "1.5", "0x10", "9223372036854775808",
                            "-9223372036854775809", "six"})
        EXPECT_EQ(GitHubAPI::readInteger(bad), std::nullopt) << bad;
}

// A refusal is logged once, in the GitHub category, with what the request was for, its
// status or error and its address without the query; never with the token.
TEST(GitHubAPI, LogsEachRefusalOnceWithoutQueryOrToken) {
    // Static storage, because qInstallMessageHandler takes a plain function pointer with no
    // context; the category is put in front of each line so the test can check it.
    struct Logged {
        static QList<QString>& lines() {
            static QList<QString> captured;
            return captured;
        }
        static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
            lines().append(QString::fromLatin1(context.category) + u": "_s + message);
        }
    };
    // Three answers queued in order: a 502, a thrown timeout, then a 200. Only the first two are
    // refusals, so exactly two lines are expected and the success writes none.
    auto transport = std::make_shared<FakeTransport>();
    transport->answer(502, "{}");
    transport->fail(TransportError(TransportError::Kind::timedOut, u"timed out"_s));
    transport->answer(200, "[]");
    HTTPRequest request;
    request.url = Url(u"https://api.github.com/notifications?all=true&per_page=50"_s);

    // The captured list is static, so it is cleared first, or lines from an earlier run in the
    // same process would stay in it.
    Logged::lines().clear();
    // The previous handler is put back before anything is checked, so a failing expectation cannot
    // leave the capture installed for later tests.
    const QtMessageHandler previous = qInstallMessageHandler(&Logged::handle);
    for (int i = 0; i < 3; ++i)
        run(GitHubAPI::send(u"Polling"_s, request, u"tok-secret"_s, transport, now));
    qInstallMessageHandler(previous);

    // The expected address keeps the method and path but drops the ?all=true&per_page=50 query,
    // and no expected line holds the token tok-secret.
    const QString address = u"GET https://api.github.com/notifications "_s;
    EXPECT_EQ(Logged::lines(), (QList<QString>{
                                   u"org.pellans.Pellans.github: Polling failed (other): "_s +
                                       address + u"answered 502"_s,
                                   u"org.pellans.Pellans.github: Polling failed (offline): "_s +
                                       address + u"got no answer: timed out"_s,
                               }));
}

} // namespace githubapitest
