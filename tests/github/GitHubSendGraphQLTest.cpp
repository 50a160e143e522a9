// One GraphQL request of the GitHub source: what goes out, and how every way the exchange
// can go is sorted.

#include "tests/github/SourceFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace githubsendgraphqltest {

using pellans::test::PrintTo;

using Result = GitHubSourceParts::GraphQLResult<Node>;

// Reduces a result to the failure it carries, or nullopt when it holds a body, so a single
// EXPECT_EQ can compare the success and the failure outcomes alike against ExchangeCase::expected.
std::optional<SourceFailure> failureOf(const Result& result) {
    if (const auto* failure = std::get_if<SourceFailure>(&result))
        return *failure;
    return std::nullopt;
}

// Checks everything that goes out: one POST to the GraphQL endpoint, a bearer header built from
// the rig's token, a JSON content type, a 60-second timeout, and a body with the query text and
// the variables. The data member l0 is then read back as a Node whose number is 5.
TEST(GitHubSendGraphQL, PostsTheQueryWithItsVariablesAndTheToken) {
    SourceRig rig;
    rig.transport->answerJson(200, R"({"data":{"l0":{"number":5}}})");
    // One variable of each kind, a string and an integer, so the body check shows that each keeps
    // its JSON type: d1 must come out as the number 5, not the text "5".
    GitHubSourceParts::Variables variables{{u"u0"_s, GraphQLVariable::string(u"https://x/1"_s)},
                                           {u"d1"_s, GraphQLVariable::integer(5)}};

    const Result result =
        run(rig.parts().sendGraphQL<Node>(u"query { l0 }"_s, std::move(variables)));

    ASSERT_TRUE(std::holds_alternative<GraphQLBody<Node>>(result));
    EXPECT_EQ(std::get<GraphQLBody<Node>>(result).value(u"l0"_s)->number, 5);
    ASSERT_EQ(rig.transport->requestCount(), 1);
    const HTTPRequest& request = rig.transport->requests().at(0);
    EXPECT_EQ(request.url, Url(u"https://api.github.com/graphql"_s));
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Authorization"), "bearer tok");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));
    // Both sides are parsed and passed through compact before comparing, so the check is on JSON
    // content rather than on the exact bytes written. The variables were given as u0 then d1 and
    // are listed the other way round here.
    EXPECT_EQ(compact(QJsonDocument::fromJson(request.body).object()),
              compact(json(R"({"query":"query { l0 }","variables":{"d1":5,"u0":"https://x/1"}})")));
}

// TextVariables carry plain text: "50" must arrive as the JSON string "50", not as the number 50.
// Only the request is checked; the result of the call is ignored.
TEST(GitHubSendGraphQL, SendsTextVariablesAsStrings) {
    SourceRig rig;
    rig.transport->answerJson(200, R"({"data":{}})");
    GitHubSourceParts::TextVariables variables{{u"q0"_s, u"50"_s}};

    run(rig.parts().sendGraphQL<Search>(u"q"_s, std::move(variables)));

    EXPECT_EQ(QJsonDocument::fromJson(rig.transport->requests().at(0).body)[u"variables"_s],
              QJsonObject({{u"q0"_s, u"50"_s}}));
}

// Three ways of lacking a token: an empty string, no stored token, and a store that is broken.
// Each must give needsSignIn before anything is sent to the transport.
TEST(GitHubSendGraphQL, NeedsSignInWithoutAUsableTokenAndSendsNothing) {
    const std::shared_ptr<TokenStore> stores[] = {
        std::make_shared<MemoryTokenStore>(u""_s),
        std::make_shared<MemoryTokenStore>(std::nullopt),
        std::make_shared<BrokenTokenStore>(),
    };
    for (const auto& tokens : stores) {
        SourceRig rig;
        rig.tokens = tokens;
        const Result result =
            run(rig.parts().sendGraphQL<Node>(u"q"_s, GitHubSourceParts::Variables()));
        EXPECT_EQ(failureOf(result), SourceFailure::needsSignIn);
        EXPECT_EQ(rig.transport->requestCount(), 0);
    }
}

// One way the exchange can go. answer queues responses or a failure on the transport before the
// request is made. expected is the failure sendGraphQL must report, and nullopt means a body is
// answered. requests is how many requests the transport must see: 1 unless a retry is expected.
struct ExchangeCase {
    const char* name;
    std::function<void(FakeTransport&)> answer;
    std::optional<SourceFailure> expected; // none: the body is answered
    qsizetype requests = 1;
};

class GitHubGraphQLExchange : public testing::TestWithParam<ExchangeCase> {};

// Each case runs on a fresh rig, so answers queued by one case never reach another.
TEST_P(GitHubGraphQLExchange, IsSortedIntoOneAnswer) {
    SourceRig rig;
    GetParam().answer(*rig.transport);
    const Result result =
        run(rig.parts().sendGraphQL<Node>(u"q"_s, GitHubSourceParts::Variables()));
    EXPECT_EQ(failureOf(result), GetParam().expected);
    EXPECT_EQ(rig.transport->requestCount(), GetParam().requests);
}

// A rate-limit header saying no requests remain. The 401 and 403 cases share it to show that the
// status, not this header, decides between needsSignIn and rateLimited.
const HTTPHeaders noneLeft{{"x-ratelimit-remaining", "0"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, GitHubGraphQLExchange,
    testing::Values(
        ExchangeCase{"unauthorizedEvenWhenTheMessageSpeaksOfARateLimit",
                     [](FakeTransport& t) {
                         // A 401 is a sign-in failure even with no requests left and a message
                         // about the rate limit, so the status must outweigh every rate-limit
                         // sign.
                         t.answerJson(401, R"({"message":"API rate limit exceeded"})", noneLeft);
                     },
                     SourceFailure::needsSignIn},
        ExchangeCase{"forbiddenWithNoneLeft",
                     [](FakeTransport& t) { t.answerJson(403, "{}", noneLeft); },
                     SourceFailure::rateLimited},
        ExchangeCase{"tooManyWithRetryAfter",
                     [](FakeTransport& t) {
                         // A 429 with Retry-After is rate limited; compare the bare 403 below,
                         // which is other.
                         t.answerJson(429, "{}", {{"Retry-After", "30"}});
                     },
                     SourceFailure::rateLimited},
        ExchangeCase{"secondaryLimitInTheMessage",
                     [](FakeTransport& t) {
                         // This case has no rate-limit header: the secondary-limit wording in the
                         // message alone is what turns this 403 into rateLimited.
                         t.answerJson(403,
                                      R"({"message":"You have exceeded a secondary rate limit"})");
                     },
                     SourceFailure::rateLimited},
        ExchangeCase{"forbidden", [](FakeTransport& t) { t.answerJson(403, "{}"); },
                     SourceFailure::other},
        ExchangeCase{"serverError", [](FakeTransport& t) { t.answerJson(500, "{}"); },
                     SourceFailure::other},
        ExchangeCase{"redirect", [](FakeTransport& t) { t.answer(302); }, SourceFailure::other},
        ExchangeCase{"notJson", [](FakeTransport& t) { t.answer(200, "<html></html>"); },
                     SourceFailure::other},
        ExchangeCase{"wrongMemberType",
                     [](FakeTransport& t) { t.answerJson(200, R"({"data":{"l0":{"title":1}}})"); },
                     SourceFailure::other},
        ExchangeCase{"rateLimitedError",
                     [](FakeTransport& t) {
                         // A 200 can still be rate limited: the type of an entry in errors
                         // decides. Both spellings, RATE_LIMITED here and RATE_LIMIT below, must
                         // count, even when data is null.
                         t.answerJson(200,
                                      R"({"data":{"l0":null},"errors":[{"type":"RATE_LIMITED"}]})");
                     },
                     SourceFailure::rateLimited},
        ExchangeCase{"rateLimitError",
                     [](FakeTransport& t) {
                         t.answerJson(200, R"({"data":null,"errors":[{"type":"RATE_LIMIT"}]})");
                     },
                     SourceFailure::rateLimited},
        ExchangeCase{
            "notFoundError",
            [](FakeTransport& t) {
                // NOT_FOUND is not a failure: the body is answered with the error beside a null
                // member. A 200 with no data at all, in the next case, is answered as well.
                t.answerJson(
                    200, R"({"data":{"l0":null},"errors":[{"type":"NOT_FOUND","path":["l0"]}]})");
            },
            std::nullopt},
        ExchangeCase{"noDataAtAll", [](FakeTransport& t) { t.answerJson(200, "{}"); },
                     std::nullopt},
        ExchangeCase{"transportFails",
                     [](FakeTransport& t) {
                         // A failure of the transport itself, with no HTTP status, is offline
                         // rather than other.
                         t.fail(TransportError(TransportError::Kind::other, u"down"_s));
                     },
                     SourceFailure::offline},
        ExchangeCase{"badGatewayThenAnswer",
                     [](FakeTransport& t) {
                         // A 502 is sent again: this case expects two requests and a body from the
                         // second answer.
                         t.answer(502);
                         t.answerJson(200, R"({"data":{}})");
                     },
                     std::nullopt, 2},
        ExchangeCase{"badGatewayEveryTime",
                     [](FakeTransport& t) {
                         // Three gateway errors in a row (502, 504, 502) end as other after
                         // exactly three requests, so 504 is sent again as well.
                         t.answer(502);
                         t.answer(504);
                         t.answer(502);
                     },
                     SourceFailure::other, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The body keeps data and errors apart. l0 is present in data with a null value, so value() gives
// nullptr. The single error keeps its type, and its one-element path is read as the text l0.
TEST(GitHubSendGraphQL, AnswersTheErrorsBesideTheData) {
    SourceRig rig;
    rig.transport->answerJson(
        200, R"({"data":{"l0":null},"errors":[{"type":"NOT_FOUND","path":["l0"]}]})");
    const Result result =
        run(rig.parts().sendGraphQL<Node>(u"q"_s, GitHubSourceParts::Variables()));
    const auto& body = std::get<GraphQLBody<Node>>(result);
    EXPECT_TRUE(body.data->contains(u"l0"_s));
    EXPECT_EQ(body.value(u"l0"_s), nullptr);
    EXPECT_EQ(body.errors, (QList<GraphQLError>{{u"NOT_FOUND"_s, u"l0"_s}}));
}

// A stop requested before the call gives offline without any request, so a cancelled caller never
// reaches the network.
TEST(GitHubSendGraphQL, AStoppedRequestIsOffline) {
    SourceRig rig;
    std::stop_source stop;
    stop.request_stop();
    const Result result = run(
        rig.parts().sendGraphQL<Node>(u"q"_s, GitHubSourceParts::Variables(), stop.get_token()));
    EXPECT_EQ(failureOf(result), SourceFailure::offline);
    EXPECT_EQ(rig.transport->requestCount(), 0);
}

} // namespace githubsendgraphqltest
