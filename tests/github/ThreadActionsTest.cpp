/*
 * Checks the requests ThreadActions sends to mark a thread done or read, to unsubscribe, and to
 * mark everything read, and how it updates the kept notifications poll afterwards. Each test
 * builds ThreadActions from an Actions rig over a fake transport, a recording store, a fake clock
 * and a hosts setting. It queues answers in the order they are consumed and compares the requests
 * as method-and-address lines. Unsubscribing is a PUT of the subscription followed by a DELETE of
 * the thread, and a DELETE of the subscription undoes the first step when the second fails. The
 * kept poll changes only after a successful request, and store errors after success leave the
 * result a success.
 */
#include "core/github/ThreadActions.h"
#include "core/github/NotificationsPolling.h"
#include "tests/github/GitHubFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace threadactionstest {

using pellans::test::PrintTo;

// Shared rig. hosts starts at its default, and a test may replace its API origin before calling
// actions().
struct Actions {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<RecordingNotificationsStore> store =
        std::make_shared<RecordingNotificationsStore>();
    FakeClock clock{date("2024-05-01T12:00:00Z")};
    GitHubHosts hosts;

    ThreadActions actions() const {
        return ThreadActions{u"tok"_s, transport, store, clock.function(), hosts};
    }
    // Each request as "METHOD address", in the order sent.
    QStringList sent() const {
        QStringList lines;
        for (const HTTPRequest& request : transport->requests())
            lines.append(QString::fromLatin1(request.method) + u' ' + request.url.text());
        return lines;
    }
};

// Thread 1 appears twice, and thread 2 changed at 11:30, after the default fetch time of 11:00.
// Passing nullopt builds a poll without a fetch time.
NotificationsPoll keptPoll(std::optional<QDateTime> fetchedAt = date("2024-05-01T11:00:00Z")) {
    const auto threads = *NotificationsPolling::decodeThreads(
        jsonArray({threadJson(u"1"_s, u"2024-05-01T10:00:00Z"_s),
                   threadJson(u"2"_s, u"2024-05-01T11:30:00Z"_s),
                   threadJson(u"1"_s, u"2024-05-01T09:00:00Z"_s)}));
    return NotificationsPoll{
        threads,   NotificationsPolling::firstPageURL(), 2, QList<qint64>{3}, true,
        fetchedAt, date("2024-05-01T11:01:00Z")};
}

QList<std::optional<bool>> unreadFlags(const NotificationsPoll& poll) {
    QList<std::optional<bool>> flags;
    for (const NotificationThread& thread : poll.threads)
        flags.append(thread.unread);
    return flags;
}

// Address prefix of a single thread; the id follows it, percent-encoded.
const QString threads = u"https://api.github.com/notifications/threads/"_s;

TEST(ThreadActions, SendsEachRequestExactly) {
    Actions a;
    a.store->kept = keptPoll();
    // Five answers for five requests, since unsubscribe takes two. The second answer, 205, is
    // markRead's.
    for (int i = 0; i < 5; ++i)
        a.transport->answer(i == 1 ? 205 : 204);

    EXPECT_EQ(run(a.actions().markDone(u"123"_s)), ActionResult::succeeded());
    EXPECT_EQ(run(a.actions().markRead(u"123"_s)), ActionResult::succeeded());
    EXPECT_EQ(run(a.actions().unsubscribe(u"a/b c"_s)), ActionResult::succeeded());
    EXPECT_EQ(run(a.actions().markAllRead()), ActionResult::succeeded());

    EXPECT_EQ(a.sent(), (QStringList{
                            u"DELETE "_s + threads + u"123"_s,
                            u"PATCH "_s + threads + u"123"_s,
                            u"PUT "_s + threads + u"a%2Fb%20c/subscription"_s,
                            u"DELETE "_s + threads + u"a%2Fb%20c"_s,
                            u"PUT https://api.github.com/notifications"_s,
                        }));
    const auto& requests = a.transport->requests();
    for (const HTTPRequest& request : requests) {
        EXPECT_EQ(request.header("Authorization"), "Bearer tok");
        EXPECT_EQ(request.header("Accept"), "application/vnd.github+json");
        EXPECT_EQ(request.header("X-GitHub-Api-Version"), "2022-11-28");
        EXPECT_EQ(request.timeout, std::chrono::seconds(60));
    }
    // DELETE, PATCH and the unsubscribe's DELETE carry no body and no Content-Type. Only the
    // subscription PUT and markAllRead send JSON.
    for (const int bodiless : {0, 1, 3}) {
        EXPECT_TRUE(requests.at(bodiless).body.isEmpty());
        EXPECT_EQ(requests.at(bodiless).header("Content-Type"), std::nullopt);
    }
    EXPECT_EQ(requests.at(2).body, R"({"ignored":true})");
    EXPECT_EQ(requests.at(2).header("Content-Type"), "application/json");
    // The kept poll's fetch time, not the time of the request.
    EXPECT_EQ(requests.at(4).body, R"({"last_read_at":"2024-05-01T11:00:00Z"})");
    EXPECT_EQ(requests.at(4).header("Content-Type"), "application/json");
}

TEST(ThreadActions, KeepsPathSegmentsWhole) {
    // Unreserved and sub-delimiter characters, ':' and '@' stay as they are. Everything else is
    // percent-encoded, non-ASCII as its UTF-8 bytes, so a '/' in an id cannot add a path level.
    EXPECT_EQ(ThreadActions::pathSegment(u"12345"_s), u"12345"_s);
    EXPECT_EQ(ThreadActions::pathSegment(u"a/b"_s), u"a%2Fb"_s);
    EXPECT_EQ(ThreadActions::pathSegment(u"-._~!$&'()*+,;=:@"_s), u"-._~!$&'()*+,;=:@"_s);
    EXPECT_EQ(ThreadActions::pathSegment(u"?#%é"_s), u"%3F%23%25%C3%A9"_s);
}

TEST(ThreadActions, ARefusalCarriesItsFailureAndRetryTime) {
    Actions a;
    // Retry-After 30 with the clock at 12:00:00 gives a retry time of 12:00:30.
    a.transport->answer(429, {}, {{"Retry-After", "30"}});
    a.transport->answer(401);
    a.transport->answer(502);
    EXPECT_EQ(run(a.actions().markDone(u"1"_s)),
              ActionResult::failed(SourceFailure::rateLimited, date("2024-05-01T12:00:30Z")));
    EXPECT_EQ(run(a.actions().markDone(u"1"_s)), ActionResult::failed(SourceFailure::needsSignIn));
    // The plain transport sends once: a bad gateway is a failure, not retried.
    EXPECT_EQ(run(a.actions().markDone(u"1"_s)), ActionResult::failed(SourceFailure::other));
    EXPECT_EQ(a.transport->requestCount(), 3);
}

TEST(ThreadActions, NoAddressSendsNothing) {
    Actions a;
    // An API host that is not an origin gives no address, so the action fails as other before
    // sending anything.
    a.hosts.api = Url(u"not an origin"_s);
    EXPECT_EQ(run(a.actions().markDone(u"1"_s)), ActionResult::failed(SourceFailure::other));
    EXPECT_EQ(a.transport->requestCount(), 0);
}

TEST(ThreadActionsUnsubscribe, ARefusedIgnoreTriesNothingElse) {
    Actions a;
    // The reset header becomes the retry time. After the refused PUT, no DELETE follows.
    a.transport->answer(403, {},
                        {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "1714568400"}});
    EXPECT_EQ(run(a.actions().unsubscribe(u"7"_s)),
              ActionResult::failed(SourceFailure::rateLimited, date("2024-05-01T13:00:00Z")));
    EXPECT_EQ(a.transport->requestCount(), 1);
}

TEST(ThreadActionsUnsubscribe, AFailedDoneTakesTheIgnoreBack) {
    Actions a;
    a.transport->answer(200);
    // The PUT succeeds and the DELETE fails offline. The subscription is then deleted to undo the
    // ignore, and the result is the DELETE's failure.
    a.transport->fail(TransportError(TransportError::Kind::notConnected, u"down"_s));
    a.transport->answer(204);

    EXPECT_EQ(run(a.actions().unsubscribe(u"7"_s)), ActionResult::failed(SourceFailure::offline));
    EXPECT_EQ(a.sent(), (QStringList{u"PUT "_s + threads + u"7/subscription"_s,
                                     u"DELETE "_s + threads + u"7"_s,
                                     u"DELETE "_s + threads + u"7/subscription"_s}));
    EXPECT_TRUE(a.transport->requests().at(2).body.isEmpty());
}

TEST(ThreadActionsUnsubscribe, AFailedTakeBackKeepsDonesFailure) {
    Actions a;
    a.transport->answer(200);
    // The 404 on the DELETE fails the action, and the 500 on the undo does not replace that
    // result.
    a.transport->answer(404);
    a.transport->answer(500);
    EXPECT_EQ(run(a.actions().unsubscribe(u"7"_s)), ActionResult::failed(SourceFailure::other));
    EXPECT_EQ(a.transport->requestCount(), 3);
}

TEST(ThreadActionsMarkRead, MarksEveryKeptEntryOfTheThread) {
    Actions a;
    a.store->kept = keptPoll();
    a.transport->answer(205);
    EXPECT_EQ(run(a.actions().markRead(u"1"_s)), ActionResult::succeeded());
    ASSERT_EQ(a.store->saved.size(), 1);
    // Both entries of thread 1 become read, while thread 2 stays unread.
    EXPECT_EQ(unreadFlags(*a.store->kept), (QList<std::optional<bool>>{false, true, false}));
}

TEST(ThreadActionsMarkRead, SavesAlsoWhenNoThreadMatches) {
    Actions a;
    a.store->kept = keptPoll();
    a.transport->answer(205);
    EXPECT_EQ(run(a.actions().markRead(u"99"_s)), ActionResult::succeeded());
    // A save still happens when no entry matches, with the poll unchanged.
    EXPECT_EQ(a.store->saved, (QList<std::optional<NotificationsPoll>>{keptPoll()}));
}

TEST(ThreadActionsMarkRead, WithoutAKeptPollSavesNothing) {
    Actions a;
    a.transport->answer(205);
    EXPECT_EQ(run(a.actions().markRead(u"1"_s)), ActionResult::succeeded());
    EXPECT_TRUE(a.store->saved.isEmpty());
}

TEST(ThreadActionsMarkRead, StoreFailuresAfterSuccessStillSucceed) {
    Actions a;
    a.store->kept = keptPoll();
    a.store->failSaving = true;
    a.transport->answer(205);
    a.transport->answer(205);
    EXPECT_EQ(run(a.actions().markRead(u"1"_s)), ActionResult::succeeded());
    // Failing saves, then failing loads, after a 205 still succeed and leave the kept poll
    // untouched.
    a.store->failLoading = true;
    EXPECT_EQ(run(a.actions().markRead(u"1"_s)), ActionResult::succeeded());
    EXPECT_EQ(a.store->kept, keptPoll());
}

TEST(ThreadActionsMarkRead, ARefusalChangesNothingLocally) {
    Actions a;
    a.store->kept = keptPoll();
    a.transport->answer(404);
    EXPECT_EQ(run(a.actions().markRead(u"1"_s)), ActionResult::failed(SourceFailure::other));
    // No load on a refusal: the store is used only after the request succeeds.
    EXPECT_EQ(a.store->loads, 0);
    EXPECT_TRUE(a.store->saved.isEmpty());
}

TEST(ThreadActionsMarkAllRead, MarksEveryKeptThreadReadAfterSuccess) {
    Actions a;
    a.store->kept = keptPoll();
    a.transport->answer(202);
    EXPECT_EQ(run(a.actions().markAllRead()), ActionResult::succeeded());
    // Thread 2 changed after the fetch time; it reads as read here all the same.
    EXPECT_EQ(unreadFlags(*a.store->kept), (QList<std::optional<bool>>{false, false, false}));
    // One markAllRead loads the store twice.
    EXPECT_EQ(a.store->loads, 2);
}

// A kept poll that markAllRead cannot use: absent, without a fetch time, or of an older version.
struct UnusablePollCase {
    const char* name;
    std::optional<NotificationsPoll> poll;
};

class MarkAllReadNeedsACurrentPoll : public ::testing::TestWithParam<UnusablePollCase> {};

TEST_P(MarkAllReadNeedsACurrentPoll, OrSendsNothing) {
    Actions a;
    a.store->kept = GetParam().poll;
    EXPECT_EQ(run(a.actions().markAllRead()), ActionResult::failed(SourceFailure::other));
    EXPECT_EQ(a.transport->requestCount(), 0);
}

// keptPoll with only its version changed.
NotificationsPoll withVersion(qint64 version) {
    NotificationsPoll poll = keptPoll();
    poll.version = version;
    return poll;
}

INSTANTIATE_TEST_SUITE_P(Polls, MarkAllReadNeedsACurrentPoll,
                         ::testing::Values(UnusablePollCase{"none", std::nullopt},
                                           UnusablePollCase{"noFetchTime", keptPoll(std::nullopt)},
                                           UnusablePollCase{"olderForm", withVersion(1)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadActionsMarkAllRead, AFailingLoadSendsNothing) {
    Actions a;
    a.store->kept = keptPoll();
    a.store->failLoading = true;
    EXPECT_EQ(run(a.actions().markAllRead()), ActionResult::failed(SourceFailure::other));
    // The load comes before the request, so its failure stops the action with nothing sent.
    EXPECT_EQ(a.transport->requestCount(), 0);
}

} // namespace threadactionstest
