/*
 * Drives NotificationsPolling through a fake transport and a recording store. The tests check
 * which pages of the notifications list it requests, what it answers, and what poll it saves. Each
 * test fills a Poller with the inputs a polling is built from: token, transport, store, current
 * time, pages wanted, done marks and an all-done date. It queues answers on the transport in the
 * order they will be consumed, then runs a poll to completion. Page helpers encode the page in
 * every thread id, so a wrong page or a repeated thread shows up in the id lists. The last suites
 * call pagesWanted, reachesAllDone and decodeThreads directly.
 */
#include "core/github/NotificationsPolling.h"
#include "core/github/GitHubReadTransport.h"
#include "tests/github/GitHubFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace notificationspollingtest {

using pellans::test::PrintTo;

// Address of page 1. Later pages are this address with "&page=n" appended, which is the form the
// tests expect the poller to request when it follows a Link.
const QString firstPage = u"https://api.github.com/notifications?all=true&per_page=50"_s;
// Update time of every thread that page() builds by default. markDone uses the same default, so
// marked threads count as done unless a test gives an earlier mark.
const QString updated = u"2024-05-01T10:00:00Z"_s;

QString pageAddress(qint64 n) {
    return firstPage + u"&page="_s + QString::number(n);
}

// Thread identifiers of page n: n01, n02, ...
QStringList idsOfPage(int n, int count = 50) {
    QStringList ids;
    // For page 2 with count 3 this gives 201, 202 and 203. Ids stay distinct across pages as long
    // as count stays below 100.
    for (int i = 1; i <= count; ++i)
        ids.append(QString::number(n * 100 + i));
    return ids;
}

QByteArray page(const QStringList& ids, const QString& updatedAt = updated) {
    QList<QByteArray> elements;
    for (const QString& id : ids)
        elements.append(threadJson(id, updatedAt));
    return jsonArray(elements);
}

// Takes the headers by value and adds a Link with rel="next" to page n. This lets a test pair the
// next-page link with other headers such as X-Poll-Interval.
HTTPHeaders linkTo(qint64 n, HTTPHeaders headers = {}) {
    headers.append({"Link", "<" + pageAddress(n).toUtf8() + ">; rel=\"next\""});
    return headers;
}

// Tests change the plain fields between polls (now, pages, done marks). Each poll builds a new
// NotificationsPolling from the current values, while the same transport and store carry their
// queued answers and kept poll across polls.
struct Poller {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<RecordingNotificationsStore> store =
        std::make_shared<RecordingNotificationsStore>();
    QDateTime now = date("2024-05-01T12:00:00Z");
    qint64 pages = 1;
    QMap<QString, QDateTime> done;
    std::optional<QDateTime> allDoneThrough;

    // A null via means the fake transport itself. A test can pass another transport, such as a
    // GitHubReadTransport around the fake, to check that layer's handling of answers.
    NotificationsPolling polling(std::shared_ptr<HTTPTransport> via = nullptr) const {
        return NotificationsPolling{u"tok"_s, via ? via : transport, store, now, pages,
                                    done,     allDoneThrough};
    }
    // Runs the poll coroutine to completion, so results can be compared in line.
    NotificationsPolling::Result poll(std::shared_ptr<HTTPTransport> via = nullptr) const {
        return run(polling(std::move(via)).poll());
    }
    // Addresses in the order the transport received them.
    QStringList urls() const {
        QStringList urls;
        for (const HTTPRequest& request : transport->requests())
            urls.append(request.url.text());
        return urls;
    }
    // Records each id as done at the given time. By default that is the page update time, which
    // counts as done; an earlier time does not (see AThreadChangedSinceItsMarkIsNotDone).
    void markDone(const QStringList& ids, const QString& at = updated) {
        for (const QString& id : ids)
            done.insert(id, date(at.toUtf8().constData()));
    }
};

QStringList idsOf(const QList<NotificationThread>& threads) {
    QStringList ids;
    for (const NotificationThread& thread : threads)
        ids.append(thread.id);
    return ids;
}

// A copy: the result is usually a temporary.
NotificationsPolling::Polled polled(const NotificationsPolling::Result& result) {
    // On a failure alternative, the expectation records the error and a default Polled is
    // returned. The test then goes on instead of dereferencing nothing.
    EXPECT_TRUE(std::holds_alternative<NotificationsPolling::Polled>(result));
    const auto* value = std::get_if<NotificationsPolling::Polled>(&result);
    return value ? *value : NotificationsPolling::Polled{};
}

TEST(NotificationsPolling, AFreshPollKeepsTheFirstPage) {
    Poller p;
    // Pages stays 1, so the link to page 2 is not followed, but it marks the poll as cut off. The
    // 60 s interval sets the next poll time.
    p.transport->answer(200, page(idsOfPage(1)), linkTo(2, {{"X-Poll-Interval", "60"}}));

    const auto& answer = polled(p.poll());

    ASSERT_EQ(p.transport->requestCount(), 1);
    const HTTPRequest& request = p.transport->requests().at(0);
    EXPECT_EQ(request.url.text(), firstPage);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
    EXPECT_EQ(request.header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(request.header("X-GitHub-Api-Version"), "2022-11-28");

    EXPECT_EQ(idsOf(answer.threads), idsOfPage(1));
    EXPECT_TRUE(answer.cutOff);
    EXPECT_EQ(answer.firstPageCount, 50);

    ASSERT_TRUE(p.store->kept.has_value());
    const NotificationsPoll& kept = *p.store->kept;
    EXPECT_EQ(kept.threads, answer.threads);
    EXPECT_EQ(kept.url, Url(firstPage));
    // Version 2 is the form a poll is kept in; PollsAfresh shows that a kept version 1 is not
    // reused.
    EXPECT_EQ(kept.version, 2);
    EXPECT_EQ(kept.pageSizes, QList<qint64>{50});
    EXPECT_TRUE(kept.cutOff);
    EXPECT_EQ(kept.fetchedAt, p.now);
    EXPECT_EQ(kept.nextPollAt, p.now.addSecs(60));
    // What a thread becomes.
    const NotificationThread& first = kept.threads.at(0);
    EXPECT_EQ(first.url, Url(u"https://github.com/o/r/pull/101"_s));
    EXPECT_EQ(first.kind, ItemKind::pullRequest);
    EXPECT_EQ(first.number, 101);
    EXPECT_EQ(first.subjectType, u"PullRequest"_s);
    EXPECT_EQ(first.unread, true);
}

TEST(NotificationsPolling, ReusesAFreshPollWithoutARequest) {
    Poller p;
    p.transport->answer(200, page(idsOfPage(1)), linkTo(2, {{"X-Poll-Interval", "60"}}));
    const auto first = p.poll();

    // 30 s later is still before the due time of now + 60 s, so the kept poll answers and no
    // request is sent.
    p.now = p.now.addSecs(30);
    const auto second = p.poll();

    EXPECT_EQ(p.transport->requestCount(), 1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(p.store->saved.size(), 2); // saved again, unchanged
    EXPECT_EQ(p.store->saved.at(1), p.store->saved.at(0));
}

// One reason a kept poll cannot be reused: an older version, another address, or a next poll time
// at or before now.
struct StaleCase {
    const char* name;
    qint64 version;
    QString url;
    qint64 secondsUntilNextPoll;
};

class PollsAfresh : public ::testing::TestWithParam<StaleCase> {};

TEST_P(PollsAfresh, WhenTheKeptPollIsNotCurrentOrDue) {
    Poller p;
    // The kept poll holds no threads, so a fresh poll shows up as the two new ids and a single
    // request to page 1.
    p.store->kept = NotificationsPoll{{},
                                      Url(GetParam().url),
                                      GetParam().version,
                                      QList<qint64>{0},
                                      false,
                                      p.now,
                                      p.now.addSecs(GetParam().secondsUntilNextPoll)};
    p.transport->answer(200, page(idsOfPage(1, 2)));

    EXPECT_EQ(idsOf(polled(p.poll()).threads), idsOfPage(1, 2));
    EXPECT_EQ(p.urls(), QStringList{firstPage});
}

// dueNow shows that a next poll time equal to now already counts as due.
INSTANTIATE_TEST_SUITE_P(Kept, PollsAfresh,
                         ::testing::Values(StaleCase{"olderForm", 1, firstPage, 60},
                                           StaleCase{"otherAddress", 2, firstPage + u"&x=1"_s, 60},
                                           StaleCase{"dueNow", 2, firstPage, 0},
                                           StaleCase{"overdue", 2, firstPage, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationsPolling, AKeptPollWithoutAddressOrFormIsPolledAfresh) {
    Poller p;
    // With no address and no version, the kept poll is fetched again even though its next poll is
    // a minute ahead.
    p.store->kept = NotificationsPoll{{},    std::nullopt, std::nullopt,     std::nullopt,
                                      false, std::nullopt, p.now.addSecs(60)};
    p.transport->answer(200, "[]");
    polled(p.poll());
    EXPECT_EQ(p.transport->requestCount(), 1);
}

TEST(NotificationsPolling, FetchesTheWantedPagesNumberingThem) {
    Poller p;
    // Two pages wanted: page 1 at the bare address, then the address with "&page=2". The link to
    // page 3 is left unfollowed and keeps cutOff true.
    p.pages = 2;
    p.transport->answer(200, page(idsOfPage(1)), linkTo(2));
    p.transport->answer(200, page(idsOfPage(2)), linkTo(3));

    const auto& answer = polled(p.poll());

    EXPECT_EQ(p.urls(), (QStringList{firstPage, pageAddress(2)}));
    EXPECT_EQ(p.store->kept->pageSizes, (QList<qint64>{50, 50}));
    EXPECT_EQ(answer.threads.size(), 100);
    EXPECT_TRUE(answer.cutOff);
    // Only page 1 counts here, because none of its threads is done.
    EXPECT_EQ(answer.firstPageCount, 50);
}

TEST(NotificationsPolling, APageOfDoneThreadsBringsTheNextIntoView) {
    Poller p;
    // All 50 threads of page 1 are done, so page 1 does not fill the one wanted page and page 2 is
    // fetched. Both pages count toward firstPageCount: 50 + 50 = 100.
    p.markDone(idsOfPage(1));
    p.transport->answer(200, page(idsOfPage(1)), linkTo(2));
    p.transport->answer(200, page(idsOfPage(2)), linkTo(3));

    const auto& answer = polled(p.poll());

    EXPECT_EQ(p.urls(), (QStringList{firstPage, pageAddress(2)}));
    EXPECT_EQ(answer.threads.size(), 100);
    EXPECT_EQ(answer.firstPageCount, 100);
    EXPECT_TRUE(answer.cutOff);
}

TEST(NotificationsPolling, AtMostThreeExtraPagesForDoneThreads) {
    Poller p;
    // Five pages, all done, but paging stops after the wanted page plus three more. That gives
    // four requests and 4 × 50 = 200 threads, and page 5's answer stays queued.
    for (int n = 1; n <= 5; ++n) {
        p.markDone(idsOfPage(n));
        p.transport->answer(200, page(idsOfPage(n)), linkTo(n + 1));
    }

    const auto& answer = polled(p.poll());

    EXPECT_EQ(p.urls(), (QStringList{firstPage, pageAddress(2), pageAddress(3), pageAddress(4)}));
    EXPECT_EQ(answer.threads.size(), 200);
    EXPECT_EQ(p.transport->pendingAnswers(), 1);
}

TEST(NotificationsPolling, AThreadChangedSinceItsMarkIsNotDone) {
    Poller p;
    p.markDone(idsOfPage(1), u"2024-05-01T09:59:59Z"_s); // marked before its last change
    p.transport->answer(200, page(idsOfPage(1)), linkTo(2));
    polled(p.poll());
    // A mark older than the update does not make the thread done, so page 1 fills the wanted page
    // and no second request follows.
    EXPECT_EQ(p.transport->requestCount(), 1);
}

TEST(NotificationsPolling, ThreadsRepeatedOnALaterPageAreNotAddedAgain) {
    Poller p;
    p.pages = 2;
    p.transport->answer(200, page(idsOfPage(1, 5)), linkTo(2));
    // Page 2 repeats 101 to 103 and adds 201 to 204. The repeats are dropped, and page 2's size
    // counts only its 4 new threads. This page has no Link, so the poll is not cut off.
    p.transport->answer(200, page(QStringList{u"101"_s, u"102"_s, u"103"_s} + idsOfPage(2, 4)));

    const auto& answer = polled(p.poll());

    EXPECT_EQ(idsOf(answer.threads), idsOfPage(1, 5) + idsOfPage(2, 4));
    EXPECT_EQ(p.store->kept->pageSizes, (QList<qint64>{5, 4}));
    EXPECT_FALSE(answer.cutOff);
}

TEST(NotificationsPolling, StopsPagingAtTheAllDoneDate) {
    Poller p;
    p.pages = 3;
    p.allDoneThrough = date("2024-05-01T10:00:00Z");
    p.markDone(idsOfPage(1, 2));
    // The first page reaches threads at the all-done date, and all of those are done.
    p.transport->answer(200,
                        jsonArray({threadJson(u"901"_s, u"2024-05-01T11:00:00Z"_s),
                                   threadJson(u"101"_s, updated), threadJson(u"102"_s, updated)}),
                        linkTo(2));

    const auto& answer = polled(p.poll());

    // One request although three pages are wanted: once page 1 reaches the all-done date, paging
    // ends before the wanted count.
    EXPECT_EQ(p.transport->requestCount(), 1);
    EXPECT_FALSE(answer.cutOff);
    EXPECT_TRUE(p.store->kept->cutOff); // the list itself goes on
}

TEST(NotificationsPolling, CutsAFreshPollBackToThePagesWanted) {
    Poller p;
    QList<NotificationThread> threads;
    for (int n = 1; n <= 3; ++n) {
        const auto decoded = NotificationsPolling::decodeThreads(page(idsOfPage(n, 2)));
        threads += *decoded;
    }
    // A fresh kept poll of three 2-thread pages, while pages stays 1. It is served without a
    // request and trimmed to its first page. The dropped pages make both the answer and the
    // rewritten kept poll cut off, although the kept poll was not cut off before.
    p.store->kept = NotificationsPoll{threads, Url(firstPage),   2, QList<qint64>{2, 2, 2}, false,
                                      p.now,   p.now.addSecs(60)};

    const auto& answer = polled(p.poll());

    EXPECT_EQ(p.transport->requestCount(), 0);
    EXPECT_EQ(idsOf(answer.threads), idsOfPage(1, 2));
    EXPECT_TRUE(answer.cutOff);
    EXPECT_EQ(answer.firstPageCount, 2);
    EXPECT_EQ(p.store->kept->pageSizes, QList<qint64>{2});
    EXPECT_TRUE(p.store->kept->cutOff);
    EXPECT_EQ(p.store->kept->threads, threads.mid(0, 2));
}

TEST(NotificationsPolling, AppendsPagesToAFreshPollWhenMoreAreWanted) {
    Poller p;
    const auto firstThreads = *NotificationsPolling::decodeThreads(page(idsOfPage(1, 2)));
    const QDateTime fetchedAt = p.now.addSecs(-10);
    // A fresh kept poll holding only page 1 and cut off. With two pages wanted, only page 2 is
    // requested and appended.
    p.store->kept = NotificationsPoll{firstThreads, Url(firstPage),   2, QList<qint64>{2}, true,
                                      fetchedAt,    p.now.addSecs(50)};
    p.pages = 2;
    // Page 2 has no Link, so the grown poll is no longer cut off. Its 300 s interval does not move
    // the due time.
    p.transport->answer(200, page(idsOfPage(2, 2)), {{"X-Poll-Interval", "300"}});

    const auto& answer = polled(p.poll());

    EXPECT_EQ(p.urls(), QStringList{pageAddress(2)});
    EXPECT_EQ(answer.threads.size(), 4);
    EXPECT_FALSE(answer.cutOff);
    // The poll's times stay those of its first page.
    EXPECT_EQ(p.store->kept->fetchedAt, fetchedAt);
    EXPECT_EQ(p.store->kept->nextPollAt, p.now.addSecs(50));
}

TEST(NotificationsPolling, ALinkOutsideTheListIsNoNextPage) {
    Poller p;
    p.pages = 2;
    // The Link points outside the notifications list, so it is neither followed nor counted as a
    // next page.
    p.transport->answer(
        200, page(idsOfPage(1, 1)),
        {{"Link", R"(<https://api.github.com/user/notifications?page=2>; rel="next")"}});
    EXPECT_FALSE(polled(p.poll()).cutOff);
    EXPECT_EQ(p.transport->requestCount(), 1);
}

TEST(NotificationsPolling, WaitsAsLongAsGitHubAsks) {
    // Missing, zero, negative and unreadable intervals fall back to 60 s. Readable intervals are
    // used up to 3600 s, and anything larger is capped at 3600 s, up to the largest qint64.
    for (const auto& [header, seconds] :
         QList<std::pair<QByteArray, qint64>>{{{}, 60},
                                              {"0", 60},
                                              {"-5", 60},
                                              {"soon", 60},
                                              {"120", 120},
                                              {"3600", 3600},
                                              {"3601", 3600},
                                              {"99999999999", 3600},
                                              {"9223372036854775807", 3600}}) {
        Poller p;
        HTTPHeaders headers;
        if (!header.isEmpty())
            headers.append({"X-Poll-Interval", header});
        p.transport->answer(200, "[]", headers);
        polled(p.poll());
        EXPECT_EQ(p.store->kept->nextPollAt, p.now.addSecs(seconds)) << header.constData();
    }
}

// One absurd header, or a next poll stored a year ahead, used to keep page 1 from being read
// again for as long, across restarts.
TEST(NotificationsPolling, PageOneIsReadAgainWithinAnHourWhateverWasAsked) {
    Poller p;
    p.transport->answer(200, page(idsOfPage(1, 1)), {{"X-Poll-Interval", "99999999999"}});
    // This second answer carries page-2 ids, so a refetch can be told apart from the first answer.
    p.transport->answer(200, page(idsOfPage(2, 1)));
    polled(p.poll());
    EXPECT_EQ(p.store->kept->nextPollAt, p.now.addSecs(3600));
    // Exactly an hour later the capped poll is due, so page 1 is requested again.
    p.now = p.now.addSecs(3600);
    EXPECT_EQ(idsOf(polled(p.poll()).threads), idsOfPage(2, 1));
    EXPECT_EQ(p.transport->requestCount(), 2);

    Poller stored;
    // Current version and the right address, but not due for a year.
    stored.store->kept = NotificationsPoll{{},
                                           Url(firstPage),
                                           NotificationsPoll::currentVersion,
                                           QList<qint64>{0},
                                           false,
                                           stored.now,
                                           stored.now.addDays(365)};
    stored.transport->answer(200, page(idsOfPage(1, 1)));
    // Fresh for an hour: kept, and saved as due an hour from now, so the hour runs out
    // even though every poll reads the stored date again.
    polled(stored.poll());
    EXPECT_EQ(stored.transport->requestCount(), 0);
    EXPECT_EQ(stored.store->kept->nextPollAt, stored.now.addSecs(3600));
    // The stored due time is still the first one, 3600 s after the start. With 1 s left, nothing
    // is sent.
    stored.now = stored.now.addSecs(3599);
    polled(stored.poll());
    EXPECT_EQ(stored.transport->requestCount(), 0);
    // Now the due time is reached, and page 1 is fetched.
    stored.now = stored.now.addSecs(1);
    EXPECT_EQ(idsOf(polled(stored.poll()).threads), idsOfPage(1, 1));
    EXPECT_EQ(stored.transport->requestCount(), 1);
}

TEST(NotificationsPolling, AFailedLaterPageSavesWhatWasFetched) {
    Poller p;
    p.pages = 2;
    p.transport->answer(200, page(idsOfPage(1, 3)), linkTo(2));
    // Page 2 fails with a 403 whose message reports the rate limit. The poll fails as rateLimited,
    // yet page 1 is saved and cut off.
    p.transport->answer(403, R"({"message":"API rate limit exceeded"})");

    EXPECT_EQ(p.poll(), NotificationsPolling::Result(SourceFailure::rateLimited));
    ASSERT_TRUE(p.store->kept.has_value());
    EXPECT_EQ(idsOf(p.store->kept->threads), idsOfPage(1, 3));
    EXPECT_EQ(p.store->kept->pageSizes, QList<qint64>{3});
    EXPECT_TRUE(p.store->kept->cutOff);
}

TEST(NotificationsPolling, AnUnreadableLaterPageSavesWhatWasFetched) {
    Poller p;
    p.pages = 2;
    p.transport->answer(200, page(idsOfPage(1, 3)), linkTo(2));
    // An element with only an id cannot be decoded, so page 2 fails as other. Page 1's three
    // threads are still saved.
    p.transport->answer(200, R"([{"id":"9"}])");
    EXPECT_EQ(p.poll(), NotificationsPolling::Result(SourceFailure::other));
    EXPECT_EQ(p.store->kept->threads.size(), 3);
}

// A failing first page: the status, the body, and the failure the poll must report.
struct FirstPageCase {
    const char* name;
    int status;
    QByteArray body;
    SourceFailure failure;
};

class AFailedFirstPage : public ::testing::TestWithParam<FirstPageCase> {};

TEST_P(AFailedFirstPage, SavesNothing) {
    Poller p;
    // The kept poll is due now and of version 1, so a request goes out. After the failure, the
    // kept poll must be unchanged and nothing saved.
    const auto kept =
        NotificationsPoll{{}, Url(firstPage), 1, std::nullopt, false, std::nullopt, p.now};
    p.store->kept = kept;
    p.transport->answer(GetParam().status, GetParam().body);
    EXPECT_EQ(p.poll(), NotificationsPolling::Result(GetParam().failure));
    EXPECT_TRUE(p.store->saved.isEmpty());
    EXPECT_EQ(p.store->kept, kept);
}

// A 429 with no headers or message counts as other, not rateLimited. A thread without a reason
// fails the whole page instead of being left out.
INSTANTIATE_TEST_SUITE_P(
    Answers, AFailedFirstPage,
    ::testing::Values(
        FirstPageCase{"unauthorized", 401, {}, SourceFailure::needsSignIn},
        FirstPageCase{"rateLimited", 429, {}, SourceFailure::other},
        FirstPageCase{"notFound", 404, {}, SourceFailure::other},
        FirstPageCase{"notAnArray", 200, R"({"a":1})", SourceFailure::other},
        FirstPageCase{
            "aThreadWithoutReason", 200,
            R"([{"id":"1","updated_at":"2024-05-01T10:00:00Z","subject":{"title":"t","type":"Issue"},"repository":{"full_name":"o/r","html_url":"https://github.com/o/r"}}])",
            SourceFailure::other}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationsPolling, ARateLimitedFirstPageIsRateLimited) {
    Poller p;
    // A 403 is rate limited when x-ratelimit-remaining is 0. Nothing was saved, so the next poll
    // requests again, and a timeout maps to offline.
    p.transport->answer(403, {}, {{"x-ratelimit-remaining", "0"}});
    EXPECT_EQ(p.poll(), NotificationsPolling::Result(SourceFailure::rateLimited));
    p.transport->fail(TransportError(TransportError::Kind::timedOut, u"slow"_s));
    EXPECT_EQ(p.poll(), NotificationsPolling::Result(SourceFailure::offline));
}

TEST(NotificationsPolling, BadGatewaysAreRetriedByTheReadTransportThenOther) {
    Poller p;
    for (int i = 0; i < 3; ++i)
        p.transport->answer(502);
    FakeSleeper sleeper;
    // For three 502 answers, the read transport sends the same request three times before the poll
    // reports other, and nothing is saved.
    auto reads = std::make_shared<GitHubReadTransport>(p.transport, sleeper.throwing());

    EXPECT_EQ(p.poll(reads), NotificationsPolling::Result(SourceFailure::other));
    EXPECT_EQ(p.transport->requestCount(), 3);
    EXPECT_TRUE(p.store->saved.isEmpty());
}

TEST(NotificationsPolling, StoreFailuresAreNotTheAnswer) {
    Poller p;
    // Neither a failing load nor a failing save turns the fetched page into a failed poll.
    p.store->failLoading = true;
    p.store->failSaving = true;
    p.transport->answer(200, page(idsOfPage(1, 1)));
    EXPECT_EQ(polled(p.poll()).threads.size(), 1);
}

TEST(NotificationsPollingPages, CountsDonePagesInView) {
    Poller p;
    // Seven threads in pages of 2, 2, 2 and 1; pages 1 and 2 are done.
    const auto threads = *NotificationsPolling::decodeThreads(
        page(idsOfPage(1, 2) + idsOfPage(2, 2) + idsOfPage(3, 2) + idsOfPage(4, 1)));
    p.markDone(idsOfPage(1, 2) + idsOfPage(2, 2));
    const NotificationsPolling polling = p.polling();
    // Done, done, not done: two more pages come into view.
    EXPECT_EQ(polling.pagesWanted(threads, {2, 2, 2, 1}, 1), 3);
    // Two wanted pages plus the two done pages in front of them: 4.
    EXPECT_EQ(polling.pagesWanted(threads, {2, 2, 2, 1}, 2), 4);
    // An empty page is not a page of done threads.
    EXPECT_EQ(polling.pagesWanted(threads, {0, 2, 2, 2, 1}, 1), 1);
    // Sizes beyond the threads are cut short.
    EXPECT_EQ(polling.pagesWanted(threads.mid(0, 2), {2, 2}, 1), 2);
    // A page count read from a damaged file grows no further than the largest number.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // most − 1 plus the two done pages would pass the limit, so the count stops at most.
    EXPECT_EQ(polling.pagesWanted(threads, {2, 2, 2, 1}, most - 1), most);
}

TEST(NotificationsPollingPages, ReachesTheAllDoneDateOnlyWhenEveryOlderThreadIsDone) {
    Poller p;
    // Threads at 11:00, 10:00 and 09:00, newest first.
    const auto threads = *NotificationsPolling::decodeThreads(
        jsonArray({threadJson(u"1"_s, u"2024-05-01T11:00:00Z"_s),
                   threadJson(u"2"_s, u"2024-05-01T10:00:00Z"_s),
                   threadJson(u"3"_s, u"2024-05-01T09:00:00Z"_s)}));
    EXPECT_FALSE(p.polling().reachesAllDone(threads)); // no date
    p.allDoneThrough = date("2024-05-01T10:00:00Z");
    p.markDone({u"2"_s});
    EXPECT_FALSE(p.polling().reachesAllDone(threads)); // 3 is not done
    p.markDone({u"3"_s});
    // Thread 1 at 11:00 is not done but is newer than the date, so only 2 and 3 need to be done.
    EXPECT_TRUE(p.polling().reachesAllDone(threads));
    p.allDoneThrough = date("2024-05-01T08:00:00Z");
    EXPECT_FALSE(p.polling().reachesAllDone(threads)); // nothing that old
}

TEST(NotificationsPollingThreads, LeaveOutThreadsOffGitHubAndReadMissingUnreadAsFalse) {
    const QByteArray body = jsonArray({
        threadJson(u"1"_s, updated),
        R"({"id":"2","reason":"r","updated_at":"2024-05-01T10:00:00Z","subject":{"title":"t","type":"Issue"},"repository":{"full_name":"o/r","html_url":"http://github.com/o/r"}})",
        R"({"id":"3","reason":"r","updated_at":"2024-05-01T10:00:00Z","subject":{"title":"t","type":"Issue"},"repository":{"full_name":"o/r","html_url":"https://example.com/o/r"}})",
        R"({"id":"4","reason":"r","updated_at":"2024-05-01T10:00:00Z","subject":{"title":"t","type":"Release"},"repository":{"full_name":"o/r","html_url":"https://github.com/o/r","owner":{"login":"o","avatar_url":"https://avatars.githubusercontent.com/u/9"}}})",
    });
    // Thread 2's repository uses http and thread 3's is on another host, so both are left out and
    // 1 and 4 remain.
    const auto threads = NotificationsPolling::decodeThreads(body);
    ASSERT_TRUE(threads.has_value());
    ASSERT_EQ(idsOf(*threads), (QStringList{u"1"_s, u"4"_s}));
    const NotificationThread& release = threads->at(1);
    // Thread 4 has no unread field, which reads as false. A Release subject maps to other, has no
    // number, and links to the repository's releases page.
    EXPECT_EQ(release.unread, false);
    EXPECT_EQ(release.kind, ItemKind::other);
    EXPECT_EQ(release.url, Url(u"https://github.com/o/r/releases"_s));
    EXPECT_EQ(release.number, std::nullopt);
    // The owner comes from the repository's owner login and avatar address.
    EXPECT_EQ(release.repositoryOwner,
              (Author{u"o"_s, Url(u"https://avatars.githubusercontent.com/u/9"_s)}));
}

} // namespace notificationspollingtest
