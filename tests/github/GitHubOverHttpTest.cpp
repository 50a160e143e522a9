// GitHub's requests through the real transport, with the local server standing in for
// GitHub's web and API hosts.

#include "core/github/GitHubReadTransport.h"
#include "core/github/GitHubSignIn.h"
#include "core/github/MemoryNotificationsStore.h"
#include "core/github/NotificationsPolling.h"
#include "core/github/ThreadActions.h"
#include "core/support/NetworkTransport.h"
#include "tests/github/GitHubFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/HttpServer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace githuboverhttptest {

// Points both the web and API hosts at one local server, so every request, whichever host it is
// for, reaches it through the real NetworkTransport; the clock is fixed and the sleeper is a fake.
struct LocalGitHub {
    HttpServer server;
    GitHubHosts hosts;
    std::shared_ptr<NetworkTransport> transport = std::make_shared<NetworkTransport>();
    FakeClock clock{date("2024-05-01T12:00:00Z")};
    FakeSleeper sleeper;

    LocalGitHub() {
        hosts.web = Url(server.origin());
        hosts.api = Url(server.origin());
    }

    // One notification thread as GitHub's list would give it, with the subject's API URL and the
    // repository page on the local origin; a subject ending in /repos/o/r/pulls/2 is expected to
    // surface as the web URL /o/r/pull/2.
    QByteArray thread(const char* id) const {
        const QByteArray origin = server.origin().toUtf8();
        return R"({"id":")" + QByteArray(id) +
               R"(","reason":"mention","updated_at":"2024-05-01T10:00:00Z","unread":true,)" +
               R"("subject":{"title":"T","url":")" + origin + "/repos/o/r/pulls/" + id +
               R"(","type":"PullRequest"},"repository":{"full_name":"o/r","html_url":")" + origin +
               R"(/o/r"}})";
    }
};

TEST(GitHubOverHttp, PollsTheNotificationsListPageByPage) {
    LocalGitHub github;
    const QByteArray first = "/notifications?all=true&per_page=50";
    // The Link header's next URL is absolute, on the local origin, and adds page=2 to the first
    // page's query.
    const QByteArray next = github.server.origin().toUtf8() + first + "&page=2";
    github.server.route(
        "GET", first,
        ServerReply::json(200, "[" + github.thread("1") + "]",
                          {{"Link", "<" + next + ">; rel=\"next\""}, {"X-Poll-Interval", "90"}}));
    // Two replies for the same target are served in order, so page two first answers 502 and the
    // read transport has to retry it.
    github.server.route("GET", first + "&page=2", ServerReply(502));
    github.server.route("GET", first + "&page=2",
                        ServerReply::json(200, "[" + github.thread("2") + "]"));
    auto store = std::make_shared<RecordingNotificationsStore>();
    auto reads = std::make_shared<GitHubReadTransport>(github.transport, github.sleeper.throwing());
    const NotificationsPolling polling{u"tok"_s, reads, store,        github.clock.now(),
                                       2,        {},    std::nullopt, github.hosts};

    const auto result = run(polling.poll());

    const auto* polled = std::get_if<NotificationsPolling::Polled>(&result);
    ASSERT_NE(polled, nullptr);
    ASSERT_EQ(polled->threads.size(), 2);
    EXPECT_EQ(polled->threads.at(1).url, Url(github.server.origin() + u"/o/r/pull/2"_s));
    EXPECT_FALSE(polled->cutOff);
    // The X-Poll-Interval of 90 on the first page sets the next poll 90 seconds after the fake
    // clock's time.
    EXPECT_EQ(store->kept->nextPollAt, github.clock.now().addSecs(90));

    ASSERT_EQ(github.server.requestCount(), 3); // the bad gateway was asked again
    // The retried request carries the same headers as the others.
    for (const ReceivedRequest& request : github.server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("authorization"), "Bearer tok");
        EXPECT_EQ(request.header("accept"), "application/vnd.github+json");
        EXPECT_EQ(request.header("x-github-api-version"), "2022-11-28");
    }
}

TEST(GitHubOverHttp, UnsubscribesWithTheIdentifierAsOneSegment) {
    LocalGitHub github;
    // Every request answers 204, so both steps of the unsubscribe succeed.
    github.server.setHandler([](const ReceivedRequest&) { return ServerReply(204); });
    const ThreadActions actions{u"tok"_s, github.transport,
                                std::make_shared<MemoryNotificationsStore>(),
                                github.clock.function(), github.hosts};

    EXPECT_EQ(run(actions.unsubscribe(u"a/b"_s)), ActionResult::succeeded());

    // Two requests in order: a PUT marking the thread's subscription ignored, then a DELETE on the
    // thread itself.
    ASSERT_EQ(github.server.requestCount(), 2);
    const ReceivedRequest& ignore = github.server.requests().at(0);
    EXPECT_EQ(ignore.method, "PUT");
    // The slash in the identifier is percent-encoded, so "a/b" stays one path segment instead of
    // adding a level.
    EXPECT_EQ(ignore.target, "/notifications/threads/a%2Fb/subscription");
    EXPECT_EQ(ignore.body, R"({"ignored":true})");
    EXPECT_EQ(ignore.header("content-type"), "application/json");
    const ReceivedRequest& done = github.server.requests().at(1);
    EXPECT_EQ(done.method, "DELETE");
    EXPECT_EQ(done.target, "/notifications/threads/a%2Fb");
}

// In-memory TokenStore; token() hands back a copy of the stored value and setToken replaces it.
class Tokens : public TokenStore {
public:
    std::optional<QString> stored;
    QCoro::Task<std::optional<QString>> token() override {
        co_return std::optional<QString>(stored);
    }
    QCoro::Task<void> setToken(std::optional<QString> token) override {
        stored = std::move(token);
        co_return;
    }
};

// In-memory SignInStateStore that keeps the last state set.
class States : public SignInStateStore {
public:
    SignInState stored;
    QCoro::Task<SignInState> signInState() override { co_return SignInState(stored); }
    QCoro::Task<void> setSignInState(SignInState state) override {
        stored = std::move(state);
        co_return;
    }
};

TEST(GitHubOverHttp, SignsInWithTheDeviceFlow) {
    LocalGitHub github;
    const QByteArray origin = github.server.origin().toUtf8();
    github.server.route("POST", "/login/device/code",
                        ServerReply::json(200, R"({"device_code":"d+c","user_code":"WDJB-MJHT",
                            "verification_uri":")" +
                                                   origin + R"(/login/device","interval":5})"));
    // The two replies for the token endpoint are served in order: the first poll is told
    // authorization_pending, the second gets the token.
    github.server.route("POST", "/login/oauth/access_token",
                        ServerReply::json(400, R"({"error":"authorization_pending"})"));
    github.server.route("POST", "/login/oauth/access_token",
                        ServerReply::json(200, R"({"access_token":"gho_x"})"));
    // The viewer query after the token supplies the login the signed-in state records.
    github.server.route("POST", "/graphql",
                        ServerReply::json(200, R"({"data":{"viewer":{"login":"mona"}}})"));
    auto tokens = std::make_shared<Tokens>();
    auto states = std::make_shared<States>();
    GitHubSignIn signIn(u"Iv1.abc"_s, tokens, states, github.transport, github.sleeper.returning(),
                        github.clock.function(), github.hosts);

    run(signIn.startDeviceFlow());
    run(signIn.pollDeviceFlow());

    EXPECT_EQ(states->stored,
              (SignInState{SignInState::Status::signedIn(u"mona"_s, std::nullopt), std::nullopt}));
    EXPECT_EQ(tokens->stored, u"gho_x"_s);
    const auto& requests = github.server.requests();
    // Four requests: the device code, two token polls and the viewer query.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests.at(0).body, "client_id=Iv1.abc&scope=repo");
    // The '+' in the device code is sent as %2B, since a form decoder reads a bare '+' as a space.
    EXPECT_EQ(requests.at(1).body, "client_id=Iv1.abc&device_code=d%2Bc&grant_type=urn%3Aietf%"
                                   "3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
    EXPECT_EQ(requests.at(1).header("content-type"), "application/x-www-form-urlencoded");
    // The viewer query uses the new token with a lowercase "bearer" scheme, unlike the
    // notifications reads.
    EXPECT_EQ(requests.at(3).header("authorization"), "bearer gho_x");
}

} // namespace githuboverhttptest
