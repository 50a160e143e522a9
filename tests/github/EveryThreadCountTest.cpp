/*
 * Tests EveryThreadCount, which reads every page of the notifications list and collects each
 * thread's id, update time and unread flag, and the NotificationsPolling helpers that read the
 * list's headers. The Fixture combines a FakeTransport with queued answers, a FakeClock set to
 * noon and a Recorder that captures the progress counts and pause times the counter reports. The
 * transport hands out its queued answers in order, one per request, so each test queues the pages
 * it expects to be asked for and then checks the requested URLs. The last sections check how the
 * next-page link and the poll interval are read from response headers.
 */
#include "core/github/EveryThreadCount.h"
#include "core/github/NotificationsPolling.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace everythreadcounttest {

using pellans::test::PrintTo;

// The first page's URL exactly as the counter builds it; later pages add a page number.
const QString first = u"https://api.github.com/notifications?all=true&per_page=50"_s;
const QString second = first + u"&page=2"_s;
const QString third = first + u"&page=3"_s;

// The Link header also carries a rel first entry, so the tests show that only rel next is
// followed.
HTTPHeaders linkTo(const QString& next) {
    const QString link = u"<"_s + next + u">; rel=\"next\", <"_s + first + u">; rel=\"first\""_s;
    return {{"Link", link.toUtf8()}};
}

// Passing nullptr for unread leaves the field out, and the counter then reads the thread as not
// unread.
QByteArray thread(const char* id, const char* updatedAt, const char* unread = "true") {
    QByteArray json = R"({"id":")" + QByteArray(id) + R"(","updated_at":")" + updatedAt + '"';
    if (unread)
        json += R"(,"unread":)" + QByteArray(unread);
    return json + R"(,"subject":{"title":"t","type":"Issue"}})";
}

// Collects every progress count and pause time; goOn is what every pause answers, true to wait and
// go on, false to give up.
struct Recorder {
    QList<qint64> counts;
    QList<QDateTime> pauses;
    bool goOn = true;

    CountedCallback counted() {
        // Both lambdas capture this, so the Recorder must outlive the run of the count.
        return [this](qint64 n) -> QCoro::Task<void> {
            counts.append(n);
            co_return;
        };
    }
    PausedCallback paused() {
        return [this](QDateTime at) -> QCoro::Task<bool> {
            pauses.append(at);
            co_return goOn;
        };
    }
};

struct Fixture {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    FakeClock clock{date("2024-05-01T12:00:00Z")};
    Recorder recorder;

    // Builds a new counter with token tok on each call and drives its coroutine to completion with
    // run.
    CountResult count() {
        const EveryThreadCount counter{u"tok"_s, transport, clock.function()};
        return run(counter.count(recorder.counted(), recorder.paused()));
    }
    QStringList urls() const {
        QStringList urls;
        for (const HTTPRequest& request : transport->requests())
            urls.append(request.url.text());
        return urls;
    }
};

TEST(EveryThreadCount, WalksEveryPageKeepingFirstSightings) {
    Fixture f;
    f.transport->answer(200,
                        "[" + thread("1", "2024-05-01T10:00:00Z") + "," +
                            thread("2", "2024-05-01T09:00:00Z", nullptr) + "]",
                        linkTo(second));
    // The list moved while it was read: thread 1 comes again, changed.
    f.transport->answer(200, "[" + thread("3", "2024-05-01T08:00:00Z", "false") + "," +
                                 thread("1", "2024-05-01T11:00:00Z", "false") + "]");

    const CountResult result = f.count();

    // Thread 1 comes on both pages; its first sighting, at 10:00 and unread, is kept and the later
    // one is dropped, so three threads result rather than four.
    EXPECT_EQ(result, CountResult::counted({
                          {u"1"_s, date("2024-05-01T10:00:00Z"), true},
                          {u"2"_s, date("2024-05-01T09:00:00Z"), false},
                          {u"3"_s, date("2024-05-01T08:00:00Z"), false},
                      }));
    // Progress is reported once per page with the running number of distinct threads: 2 after the
    // first page and 3 after the second, not 4.
    EXPECT_EQ(f.recorder.counts, (QList<qint64>{2, 3}));
    EXPECT_EQ(f.urls(), (QStringList{first, second}));
    for (const HTTPRequest& request : f.transport->requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("Authorization"), "Bearer tok");
        EXPECT_EQ(request.timeout, std::chrono::seconds(60));
    }
}

TEST(EveryThreadCount, AnEmptyListCountsNothingAfterOneProgressCall) {
    Fixture f;
    f.transport->answer(200, "[]");
    EXPECT_EQ(f.count(), CountResult::counted({}));
    // Even an empty single page reports progress once, with 0.
    EXPECT_EQ(f.recorder.counts, QList<qint64>{0});
}

TEST(EveryThreadCount, StopsAtALinkBackToAFetchedPage) {
    Fixture f;
    f.transport->answer(200, "[" + thread("1", "2024-05-01T10:00:00Z") + "]", linkTo(second));
    // The second page links back to the first, which is not fetched again, so the walk ends after
    // two requests.
    f.transport->answer(200, "[" + thread("2", "2024-05-01T10:00:00Z") + "]", linkTo(first));
    const CountResult result = f.count();
    ASSERT_TRUE(result.asCounted());
    EXPECT_EQ(result.asCounted()->threads.size(), 2);
    EXPECT_EQ(f.transport->requestCount(), 2);
}

TEST(EveryThreadCount, IgnoresALinkOutsideTheList) {
    Fixture f;
    // A next link to another host is not followed, and the count ends with what the first page
    // held.
    f.transport->answer(200, "[]", linkTo(u"https://evil.example/notifications?page=2"_s));
    EXPECT_EQ(f.count(), CountResult::counted({}));
    EXPECT_EQ(f.transport->requestCount(), 1);
}

TEST(EveryThreadCount, ARateLimitPausesThenAsksForTheSamePageAgain) {
    Fixture f;
    f.transport->answer(200, "[" + thread("1", "2024-05-01T10:00:00Z") + "]", linkTo(second));
    // A 429 with Retry-After 30 makes the counter call paused with the clock's noon plus 30
    // seconds and then ask for the same second page again.
    f.transport->answer(429, {}, {{"Retry-After", "30"}});
    f.transport->answer(200, "[" + thread("2", "2024-05-01T10:00:00Z") + "]");

    const CountResult result = f.count();

    ASSERT_TRUE(result.asCounted());
    EXPECT_EQ(result.asCounted()->threads.size(), 2);
    EXPECT_EQ(f.recorder.pauses, QList<QDateTime>{date("2024-05-01T12:00:30Z")});
    EXPECT_EQ(f.urls(), (QStringList{first, second, second}));
}

TEST(EveryThreadCount, GivingUpAtARateLimitFails) {
    Fixture f;
    f.recorder.goOn = false;
    // A 403 with no remaining quota also counts as a rate limit; with goOn false the pause
    // declines, and the count fails without reporting any progress.
    f.transport->answer(403, {}, {{"X-RateLimit-Remaining", "0"}});
    EXPECT_EQ(f.count(), CountResult::failed(SourceFailure::rateLimited));
    EXPECT_EQ(f.recorder.pauses.size(), 1);
    EXPECT_TRUE(f.recorder.counts.isEmpty());
    EXPECT_EQ(f.transport->requestCount(), 1);
}

TEST(EveryThreadCount, TheShortFormGivesUpAtOnce) {
    Fixture f;
    f.transport->answer(429, {}, {{"Retry-After", "1"}});
    const EveryThreadCount counter{u"tok"_s, f.transport, f.clock.function()};
    // Source::giveUpWhenPaused is a ready-made pause callback that declines to wait.
    EXPECT_EQ(run(counter.count(f.recorder.counted(), Source::giveUpWhenPaused())),
              CountResult::failed(SourceFailure::rateLimited));
}

struct FailureCase {
    const char* name;
    int status;
    QByteArray body;
    SourceFailure failure;
};

class EndsOnAFailedThirdPage : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EndsOnAFailedThirdPage, DroppingWhatWasCounted) {
    Fixture f;
    f.transport->answer(200, "[" + thread("1", "2024-05-01T10:00:00Z") + "]", linkTo(second));
    f.transport->answer(200, "[" + thread("2", "2024-05-01T10:00:00Z") + "]", linkTo(third));
    f.transport->answer(GetParam().status, GetParam().body);

    EXPECT_EQ(f.count(), CountResult::failed(GetParam().failure));
    // Pages one and two report 1 and 2, yet a failure on page three discards what was collected
    // instead of returning a partial count.
    EXPECT_EQ(f.recorder.counts, (QList<qint64>{1, 2}));
}

// A 401 calls for signing in again; a 404, or any 200 body that is not an array of threads each
// with an update time, is some other failure.
INSTANTIATE_TEST_SUITE_P(
    Failures, EndsOnAFailedThirdPage,
    ::testing::Values(FailureCase{"unauthorized", 401, {}, SourceFailure::needsSignIn},
                      FailureCase{"notFound", 404, {}, SourceFailure::other},
                      FailureCase{"notAnArray", 200, R"({"message":"x"})", SourceFailure::other},
                      FailureCase{"threadWithoutUpdatedAt", 200, R"([{"id":"9"}])",
                                  SourceFailure::other},
                      FailureCase{"notJson", 200, "<html>", SourceFailure::other}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EveryThreadCount, ATransportFailureIsOffline) {
    Fixture f;
    // A transport error counts as being offline, before any page has been counted.
    f.transport->fail(TransportError(TransportError::Kind::notConnected, u"no network"_s));
    EXPECT_EQ(f.count(), CountResult::failed(SourceFailure::offline));
    EXPECT_TRUE(f.recorder.counts.isEmpty());
}

// ---- The list's header readings ----

struct LinkCase {
    const char* name;
    // The test adds this under the lowercase name link, so the header lookup must ignore the case
    // of the name.
    const char* link;     // nullptr: no header
    const char16_t* next; // nullptr: none
};

class ReadsTheNextPageLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ReadsTheNextPageLink, OnlyWithinTheList) {
    HTTPResponse response{200, {}, {}};
    if (GetParam().link)
        response.headers.append({QByteArray("link"), QByteArray(GetParam().link)});
    const auto next = NotificationsPolling::nextPageURL(response);
    if (GetParam().next)
        EXPECT_EQ(next, Url(QString::fromUtf16(GetParam().next)));
    else
        EXPECT_EQ(next, std::nullopt);
}

// Only rel next is followed, and only to the notifications path on the API host. A host that
// merely starts with the API host, another path, an upper-case REL and an unreadable URL all give
// no next page. prevBeforeNext shows that next may come later in the list and without a space
// after the semicolon.
INSTANTIATE_TEST_SUITE_P(
    Links, ReadsTheNextPageLink,
    ::testing::Values(
        LinkCase{"none", nullptr, nullptr},
        LinkCase{"next", R"(<https://api.github.com/notifications?all=true&page=2>; rel="next")",
                 u"https://api.github.com/notifications?all=true&page=2"},
        LinkCase{
            "prevBeforeNext",
            R"(<https://api.github.com/notifications?page=1>; rel="prev", <https://api.github.com/notifications?page=3>;rel="next")",
            u"https://api.github.com/notifications?page=3"},
        LinkCase{"onlyLast", R"(<https://api.github.com/notifications?page=9>; rel="last")",
                 nullptr},
        LinkCase{"anotherHost",
                 R"(<https://api.github.com.evil.example/notifications?page=2>; rel="next")",
                 nullptr},
        LinkCase{"anotherPath", R"(<https://api.github.com/user/repos?page=2>; rel="next")",
                 nullptr},
        LinkCase{"capitalisedRel", R"(<https://api.github.com/notifications?page=2>; REL="next")",
                 nullptr},
        LinkCase{"notAUrl", R"(<https://api.github.com/notifications?page 2>; rel="next")",
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationsPolling, ReadsThePollInterval) {
    const auto interval = [](std::optional<QByteArray> value) {
        HTTPResponse response{200, {}, {}};
        if (value)
            response.headers.append({QByteArray("x-poll-interval"), *value});
        return NotificationsPolling::pollInterval(response).count();
    };
    // A missing, zero, negative or non-numeric header falls back to 60 seconds, while a positive
    // number is used as given.
    EXPECT_EQ(interval(std::nullopt), 60);
    EXPECT_EQ(interval("0"), 60);
    EXPECT_EQ(interval("-5"), 60);
    EXPECT_EQ(interval("soon"), 60);
    EXPECT_EQ(interval("120"), 120);
}

TEST(NotificationsPolling, NumbersPagesAfterTheFirst) {
    EXPECT_EQ(NotificationsPolling::firstPageURL().text(), first);
    EXPECT_EQ(NotificationsPolling::pageURL(2).text(), second);
}

} // namespace everythreadcounttest
