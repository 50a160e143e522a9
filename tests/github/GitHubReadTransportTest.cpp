/*
 * Checks GitHubReadTransport, which sends through an inner transport and retries 502 and 504
 * answers at most twice, waiting 1 s and then 2 s, before handing back the last answer. Other
 * statuses, 500 and 503 among them, come back at once, thrown errors are passed on without a
 * retry, and a stop requested before sending or during a wait ends the call with Cancelled. A
 * FakeTransport serves queued answers in order and a FakeSleeper records every wait asked for.
 */
#include "core/github/GitHubReadTransport.h"
#include "core/support/Error.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace pellans;
using namespace pellans::test;

namespace githubreadtransporttest {

using pellans::test::PrintTo;

HTTPRequest page() {
    HTTPRequest request;
    request.url = Url(u"https://api.github.com/notifications?all=true&per_page=50"_s);
    return request;
}

// One scripted run: the statuses served in order, the status and request count expected, and the
// waits expected between attempts.
struct RetryCase {
    const char* name;
    std::vector<int> statuses; // the answers, in order
    int expectedStatus;
    qsizetype expectedRequests;
    std::vector<Duration> expectedWaits;
};

class RetriesBadGateways : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetriesBadGateways, AtMostTwiceWithGrowingWaits) {
    const RetryCase& c = GetParam();
    auto inner = std::make_shared<FakeTransport>();
    for (const int status : c.statuses)
        inner->answer(status, "answer " + QByteArray::number(status));
    FakeSleeper sleeper;
    GitHubReadTransport reads(inner, sleeper.throwing());

    const HTTPResponse response = run(reads.send(page()));

    EXPECT_EQ(response.statusCode, c.expectedStatus);
    // The body names its status, proving the answer handed back is the very last one served.
    EXPECT_EQ(response.body, "answer " + QByteArray::number(c.expectedStatus));
    EXPECT_EQ(inner->requestCount(), c.expectedRequests);
    for (const HTTPRequest& sent : inner->requests())
        EXPECT_EQ(sent, page()); // every attempt is the same request
    EXPECT_EQ(sleeper.requested(), c.expectedWaits);
}

// For {504, 502, 404} the 504 and 502 each earn a retry, after 1 s and 2 s, and the 404 is
// returned as the third answer; {504, 504, 504} runs out of retries and returns the last 504.
INSTANTIATE_TEST_SUITE_P(
    Answers, RetriesBadGateways,
    ::testing::Values(RetryCase{"okAtOnce", {200}, 200, 1, {}},
                      RetryCase{"twoBadGatewaysThenOk", {502, 502, 200}, 200, 3, {1s, 2s}},
                      RetryCase{"gatewayTimeoutThreeTimes", {504, 504, 504}, 504, 3, {1s, 2s}},
                      RetryCase{"mixedThenNotFound", {504, 502, 404}, 404, 3, {1s, 2s}},
                      RetryCase{"serviceUnavailable", {503}, 503, 1, {}},
                      RetryCase{"serverError", {500}, 500, 1, {}},
                      RetryCase{"unauthorized", {401}, 401, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GitHubReadTransport, NeverRetriesAThrownError) {
    auto inner = std::make_shared<FakeTransport>();
    inner->answer(502);
    inner->fail(TransportError(TransportError::Kind::notConnected, u"offline"_s));
    FakeSleeper sleeper;
    GitHubReadTransport reads(inner, sleeper.throwing());

    EXPECT_THROW(run(reads.send(page())), TransportError);
    // The 502 got one retry after 1 s; the retry threw, and no third attempt was made.
    EXPECT_EQ(inner->requestCount(), 2);
    EXPECT_EQ(sleeper.requested(), std::vector<Duration>{1s});
}

TEST(GitHubReadTransport, AStopDuringTheWaitSendsNothingMore) {
    auto inner = std::make_shared<FakeTransport>();
    inner->answer(502);
    inner->answer(200);
    // A manual sleeper holds the retry wait open, so the stop lands while the transport is
    // waiting.
    FakeSleeper sleeper(FakeSleeper::Mode::manual);
    GitHubReadTransport reads(inner, sleeper.throwing());
    std::stop_source stop;

    auto scenario = [](GitHubReadTransport& reads, FakeSleeper& sleeper,
                       std::stop_source& stop) -> QCoro::Task<void> {
        auto sending = reads.send(page(), stop.get_token());
        // Yield to the event loop until the retry wait after the 502 has begun.
        while (sleeper.waitingCount() == 0)
            co_await QCoro::sleepFor(0ms);
        stop.request_stop();
        co_await std::move(sending);
    };
    EXPECT_THROW(run(scenario(reads, sleeper, stop)), Cancelled);
    EXPECT_EQ(inner->requestCount(), 1);
}

TEST(GitHubReadTransport, AStopBeforeSendingNeverReachesTheTransport) {
    auto inner = std::make_shared<FakeTransport>();
    FakeSleeper sleeper;
    GitHubReadTransport reads(inner, sleeper.throwing());
    std::stop_source stop;
    stop.request_stop();

    EXPECT_THROW(run(reads.send(page(), stop.get_token())), Cancelled);
    EXPECT_EQ(inner->requestCount(), 0);
}

} // namespace githubreadtransporttest
