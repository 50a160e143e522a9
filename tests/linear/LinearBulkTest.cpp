/*
 * Tests the Linear bulk operations against a fake transport: listing every notification page by
 * page, choosing what a deletion kind removes, archiving in batches of fifty, and marking the
 * inbox read. FakeLinear serves listing pages from an array, using each page's end index as its
 * cursor. It answers each mutation with success for every alias unless batchAnswer overrides that
 * batch. BulkFixture routes the fixture transport to FakeLinear and picks the sent mutations back
 * out. Progress and Marking record what the source passes to its callbacks, so tests can check the
 * counts and how many requests had been sent by then.
 */
#include "core/linear/LinearSource.h"
#include "core/linear/LinearSourceParts.h"

#include "tests/linear/LinearTestSupport.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test::linear;
using pellans::test::date;

namespace linearbulktest {

// One node of the every-notification query.
QJsonObject every(const QString& id, std::optional<QString> issueId, bool read = false,
                  std::optional<QString> stateType = u"unstarted"_s,
                  std::optional<QString> snoozedUntilAt = std::nullopt) {
    // readAt is set only when read, and snoozedUntilAt stays null unless given. The issue object
    // is added only with an issueId, so a node without one stands for a notification about no
    // issue. A null stateType yields a null state, which the choosing test uses as "no state".
    QJsonObject node{
        {u"id"_s, id},
        {u"readAt"_s, read ? QJsonValue(u"2024-05-01T09:00:00Z"_s) : QJsonValue()},
        {u"snoozedUntilAt"_s, snoozedUntilAt ? QJsonValue(*snoozedUntilAt) : QJsonValue()}};
    if (issueId) {
        QJsonObject issue{{u"id"_s, *issueId}};
        issue.insert("state"_L1,
                     stateType ? QJsonValue(QJsonObject{{u"type"_s, *stateType}}) : QJsonValue());
        node.insert("issue"_L1, issue);
    }
    return node;
}

// Tells a mutation from a listing query by the query text's first word; both FakeLinear and
// BulkFixture::mutations depend on this split.
bool isMutation(const HTTPRequest& request) {
    return requestBody(request).value("query"_L1).toString().startsWith(u"mutation"_s);
}

// Linear as the bulk operations see it: the listed notifications in pages of 100 whose
// cursors are positions, and batches that succeed unless `batchAnswer` says otherwise.
struct FakeLinear {
    // Nodes are served in array order, and a page's cursor is the index one past its last node.
    QJsonArray listed;
    // Receives the zero-based batch number; returning nullopt falls back to the default
    // all-succeeded answer.
    std::function<std::optional<HTTPResponse>(int batch, const HTTPRequest&)> batchAnswer;
    // Called with the zero-based page number before that page is built.
    std::function<void(int page)> onPage;
    int pages = 0;
    int batches = 0;

    // A mutation's default answer gives every variable except readAt a success entry under its own
    // name, so one answer fits both archive and read batches. For a listing, with 230 nodes and
    // after "200", the page holds nodes 200 to 229, reports no next page and returns cursor "230".
    test::FakeTransport::Answer answer(const HTTPRequest& request) {
        if (isMutation(request)) {
            // Post-increment, so the first batch is numbered 0.
            const int batch = batches++;
            if (batchAnswer) {
                if (auto response = batchAnswer(batch, request))
                    return *response;
            }
            QJsonObject data;
            for (const QString& name : requestVariables(request).keys()) {
                if (name != u"readAt"_s)
                    data.insert(name, QJsonObject{{u"success"_s, true}});
            }
            return HTTPResponse{200, {}, text(QJsonObject{{u"data"_s, data}})};
        }
        // Runs before pages is incremented, so the first page is reported as 0.
        if (onPage)
            onPage(pages);
        ++pages;
        const QJsonValue after = requestVariables(request).value("after"_L1);
        // The first request carries no after variable, so the listing starts at index 0.
        const int start = after.isString() ? after.toString().toInt() : 0;
        const int end = std::min<int>(start + 100, int(listed.size()));
        QJsonArray nodes;
        for (int i = start; i < end; ++i)
            nodes.append(listed[i]);
        // hasNextPage stays true while nodes remain past end.
        return HTTPResponse{200, {}, page(nodes, end < listed.size(), QString::number(end))};
    }
};

// The handler lambda captures the shared FakeLinear, so the fake lives as long as the transport's
// handler.
struct BulkFixture : SourceFixture {
    std::shared_ptr<FakeLinear> linear = std::make_shared<FakeLinear>();
    BulkFixture() {
        transport->setHandler(
            [l = linear](const HTTPRequest& request) { return l->answer(request); });
    }
    // Lists the recorded requests that are mutations, in the order they were sent.
    QList<HTTPRequest> mutations() const {
        QList<HTTPRequest> found;
        for (const HTTPRequest& request : transport->requests()) {
            if (isMutation(request))
                found.append(request);
        }
        return found;
    }
};

// Records a test failure when the result is not a found one, then returns an empty LinearFound so
// the comparisons that follow still run.
LinearFound foundOf(const FindResult& result) {
    EXPECT_NE(result.asFound(), nullptr);
    return result.asFound() ? *result.asFound() : LinearFound();
}

// Sorts numerically on the number after the first character. Sorting as text would put "i10"
// before "i2".
QList<QString> aliasesOf(const HTTPRequest& request) {
    QList<QString> names = requestVariables(request).keys();
    names.removeAll(u"readAt"_s);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.mid(1).toInt() < b.mid(1).toInt();
    });
    return names;
}

// ---- Texts ----

TEST(LinearBulkTexts, QueriesAndMutations) {
    // Without a cursor the query declares no $after variable. Its page size of 100 is the one
    // FakeLinear serves.
    EXPECT_EQ(LinearSourceParts::everyNotificationQuery(false),
              u"query {\n  notifications(first: 100, includeArchived: false) {\n    nodes { id "
              "readAt snoozedUntilAt ... on IssueNotification { issue { id state { type } } } }\n  "
              "  pageInfo { hasNextPage endCursor }\n  }\n}"_s);
    EXPECT_EQ(LinearSourceParts::everyNotificationQuery(true),
              u"query($after: String!) {\n  notifications(first: 100, after: $after, "
              "includeArchived: false) {\n    nodes { id readAt snoozedUntilAt ... on "
              "IssueNotification { issue { id state { type } } } }\n    pageInfo { hasNextPage "
              "endCursor }\n  }\n}"_s);
    // Each id variable $iN is also the alias of its field, so an answer is keyed by the same names
    // as the variables.
    EXPECT_EQ(LinearSourceParts::archiveMutation(2),
              u"mutation($i0: String!, $i1: String!) {\n  i0: notificationArchive(id: $i0) { "
              "success }\n  i1: notificationArchive(id: $i1) { success }\n}"_s);
    // Every alias shares the single $readAt variable, so one batch sets the same read date on all
    // its notifications.
    EXPECT_EQ(LinearSourceParts::readMutation(2),
              u"mutation($readAt: DateTime!, $i0: String!, $i1: String!) {\n  i0: "
              "notificationUpdate(id: $i0, input: { readAt: $readAt }) { success }\n  i1: "
              "notificationUpdate(id: $i1, input: { readAt: $readAt }) { success }\n}"_s);
}

// allSucceeded(answer, n) checks aliases i0 to i(n-1). The cases below show that an empty answer
// with n of 0 passes. The answer fails when n exceeds its aliases, when an alias is missing, when
// an entity is null, or when success is false.
TEST(LinearBulkTexts, EveryAliasMustAnswerSuccess) {
    using Answer = LinearSourceParts::MutationAnswer;
    using Entity = LinearSourceParts::EntityAnswer;
    const Answer all{{u"i0"_s, Entity{true}}, {u"i1"_s, Entity{true}}, {u"i2"_s, Entity{true}}};
    EXPECT_TRUE(LinearSourceParts::allSucceeded(all, 3));
    EXPECT_TRUE(LinearSourceParts::allSucceeded({}, 0));
    EXPECT_FALSE(LinearSourceParts::allSucceeded(all, 4));
    Answer missing = all;
    missing.remove(u"i2"_s);
    EXPECT_FALSE(LinearSourceParts::allSucceeded(missing, 3));
    Answer null = all;
    null[u"i2"_s] = std::nullopt;
    EXPECT_FALSE(LinearSourceParts::allSucceeded(null, 3));
    Answer refused = all;
    refused[u"i1"_s] = Entity{false};
    EXPECT_FALSE(LinearSourceParts::allSucceeded(refused, 3));
}

// ---- Listing and choosing ----

TEST(LinearBulkListing, ReadsEveryPageByCursor) {
    // 230 nodes come back in pages of 100, 100 and 30. That takes three requests, the second
    // sending after "100" and the third after "200".
    BulkFixture f;
    for (int i = 0; i < 230; ++i)
        f.linear->listed.append(every(QString::number(i), u"issue-"_s + QString::number(i)));
    const LinearFound found =
        foundOf(test::run(f.source.findLinearDeletion(LinearDeletion::deleteAll, {})));
    EXPECT_EQ(found.notifications.size(), 230);
    EXPECT_EQ(found.issueIds.size(), 230);
    ASSERT_EQ(f.transport->requestCount(), 3);
    // The first request leaves out variables entirely rather than sending a null cursor.
    EXPECT_TRUE(requestBody(f.transport->requests()[0]).value("variables"_L1).isUndefined());
    EXPECT_EQ(requestVariables(f.transport->requests()[1]), (QJsonObject{{u"after"_s, u"100"_s}}));
    EXPECT_EQ(requestVariables(f.transport->requests()[2]), (QJsonObject{{u"after"_s, u"200"_s}}));
    EXPECT_EQ(requestBody(f.transport->requests()[2]).value("query"_L1).toString(),
              LinearSourceParts::everyNotificationQuery(true));
}

// Every page claims a next page, so only the check against seen cursors ends the listing. With A,
// A the second cursor repeats, giving 2 requests. With A, B, A the third repeats, giving 3. Each
// page carries one node, so the notification count equals the request count.
TEST(LinearBulkListing, StopsAtAnyCursorSeenBefore) {
    // A → B → A would loop forever if only an immediate repeat ended the listing.
    struct Case {
        const char* name;
        QList<QString> cursors;
        qsizetype requests;
    };
    const Case cases[] = {
        {"immediateRepeat", {u"A"_s, u"A"_s}, 2},
        {"cycle", {u"A"_s, u"B"_s, u"A"_s}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceFixture f;
        int served = 0;
        const QList<QString> cursors = c.cursors;
        f.transport->setHandler([&served, cursors](const HTTPRequest&) {
            // The index is clamped, so any request past the list gets the last cursor again.
            const QString cursor = cursors[std::min<qsizetype>(served, cursors.size() - 1)];
            // Ids come from the served count, so each page's node is distinct.
            const QJsonArray nodes{every(QString::number(served), std::nullopt)};
            ++served;
            return HTTPResponse{200, {}, page(nodes, true, cursor)};
        });
        const LinearFound found =
            foundOf(test::run(f.source.findLinearDeletion(LinearDeletion::deleteAll, {})));
        EXPECT_EQ(f.transport->requestCount(), c.requests);
        EXPECT_EQ(found.notifications.size(), c.requests);
    }
}

// Cancels once an answer has arrived, so that the next step sees the cancellation.
class CancelAfterAnswer : public HTTPTransport {
public:
    CancelAfterAnswer(std::shared_ptr<HTTPTransport> inner, std::stop_source stop)
        : inner_(std::move(inner))
        , stop_(std::move(stop)) {}

    // The inner response is awaited first and stop is requested after it. The page therefore
    // arrives whole, and only the source's next check of the token sees the cancellation.
    QCoro::Task<HTTPResponse> send(HTTPRequest request, std::stop_token token) override {
        HTTPResponse response = co_await inner_->send(std::move(request), std::move(token));
        stop_.request_stop();
        co_return response;
    }

private:
    std::shared_ptr<HTTPTransport> inner_;
    // A copy of the test's stop_source, sharing its stop state.
    std::stop_source stop_;
};

// The 230 nodes need three pages. The wrapper cancels after the first answer, so the search fails
// as other after one request.
TEST(LinearBulkListing, ACancelledListingSendsNoFurtherPage) {
    BulkFixture f;
    for (int i = 0; i < 230; ++i)
        f.linear->listed.append(every(QString::number(i), std::nullopt));
    std::stop_source stop;
    // The source is built by hand to put the cancelling wrapper around the fixture transport;
    // authorization and the clock still come from the fixture.
    LinearSource source(
        [c = f.credentials] { return authorize(c); },
        [c = f.credentials](QString rejected) { return reauthorize(c, std::move(rejected)); },
        std::make_shared<CancelAfterAnswer>(f.transport, stop), f.clock.function());
    EXPECT_EQ(test::run(source.findLinearDeletion(LinearDeletion::deleteAll, stop.get_token())),
              FindResult::failed(SourceFailure::other));
    EXPECT_EQ(f.transport->requestCount(), 1);
}

// The second page's node has no id and the page has no pageInfo. The whole search fails, and the
// first page's node is not returned. In the second case, a RATELIMITED error code becomes
// rateLimited.
TEST(LinearBulkListing, AFailedPageFailsTheSearch) {
    SourceFixture f;
    f.transport->answer(200, page(QJsonArray{every(u"1"_s, std::nullopt)}, true, u"A"_s));
    f.transport->answer(200, R"({"data":{"notifications":{"nodes":[{"readAt":null}]}}})");
    EXPECT_EQ(test::run(f.source.findLinearDeletion(LinearDeletion::deleteAll, {})),
              FindResult::failed(SourceFailure::other));

    SourceFixture g;
    g.transport->answer(200, R"({"data":null,"errors":[{"extensions":{"code":"RATELIMITED"}}]})");
    EXPECT_EQ(test::run(g.source.findLinearDeletion(LinearDeletion::deleteRead, {})),
              FindResult::failed(SourceFailure::rateLimited));
}

// Builds an expected LinearNotification from a Latin-1 id.
LinearNotification chosen(const char* id, std::optional<QString> issueId) {
    return LinearNotification{QString::fromLatin1(id), std::move(issueId)};
}

TEST(LinearBulkListing, ChoosesByTheDeletionKind) {
    // Now is 12:00. Issue "x": one read and one unread; "y": canceled; "z": completed, read,
    // with a notification snoozed past now; "w": no state.
    const QJsonArray listed{
        every(u"1"_s, u"x"_s, true),
        every(u"2"_s, u"x"_s, false),
        every(u"3"_s, u"y"_s, false, u"canceled"_s),
        every(u"4"_s, u"z"_s, true, u"completed"_s),
        every(u"5"_s, u"z"_s, true, u"completed"_s, u"2024-05-01T12:00:01Z"_s),
        every(u"6"_s, u"w"_s, true, std::nullopt),
        every(u"7"_s, std::nullopt, true),
        every(u"8"_s, u"v"_s, false, u"started"_s, u"2024-05-01T12:00:00Z"_s),
    };
    struct Case {
        LinearDeletion deletion;
        LinearFound expected;
    };
    // deleteAll takes every node but 5, which is snoozed one second past now. Node 8, snoozed
    // until exactly now, counts as not snoozed. deleteRead takes the read nodes 1, 4, 6 and 7, but
    // only "w" is wholly handled, because "x" keeps unread node 2 and "z" keeps node 5.
    // deleteCompleted takes canceled node 3 and completed node 4. "z" is again left out of the
    // handled issues because of node 5.
    const Case cases[] = {
        {LinearDeletion::deleteAll,
         {{chosen("1", u"x"_s), chosen("2", u"x"_s), chosen("3", u"y"_s), chosen("4", u"z"_s),
           chosen("6", u"w"_s), chosen("7", std::nullopt), chosen("8", u"v"_s)},
          // "z" keeps its snoozed notification, so it is not wholly handled.
          {u"x"_s, u"y"_s, u"w"_s, u"v"_s}}},
        {LinearDeletion::deleteRead,
         {{chosen("1", u"x"_s), chosen("4", u"z"_s), chosen("6", u"w"_s),
           chosen("7", std::nullopt)},
          {u"w"_s}}},
        {LinearDeletion::deleteCompleted, {{chosen("3", u"y"_s), chosen("4", u"z"_s)}, {u"y"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumText(c.deletion).toStdString());
        BulkFixture f;
        f.linear->listed = listed;
        EXPECT_EQ(foundOf(test::run(f.source.findLinearDeletion(c.deletion, {}))), c.expected);
    }
}

// ---- Deleting ----

struct Progress {
    // counts gathers each value the progress callback receives, in order. also is an optional
    // extra action run on each call.
    QList<qint64> counts;
    std::function<void(qint64)> also;
};

// Completes at once; it exists only to return the task type DeletingCallback expects.
QCoro::Task<void> record(std::shared_ptr<Progress> progress, qint64 count) {
    progress->counts.append(count);
    if (progress->also)
        progress->also(count);
    co_return;
}

// The lambda captures the shared Progress, so the test can read what the callback saw after the
// run.
DeletingCallback recording(std::shared_ptr<Progress> progress) {
    return [progress](qint64 count) { return record(progress, count); };
}

// 120 notifications: issue "a" on 0 and 1, "b" on 49 and 50 (across the first two
// batches), "c" on 100; the others are about no issue.
LinearFound hundredTwenty() {
    // The 120 notifications split into batches of 50, 50 and 20.
    LinearFound found;
    for (int i = 0; i < 120; ++i) {
        std::optional<QString> issueId;
        if (i <= 1)
            issueId = u"a"_s;
        else if (i == 49 || i == 50)
            issueId = u"b"_s;
        else if (i == 100)
            issueId = u"c"_s;
        // Ids n0 to n119 let tests check a batch's position from its variable values.
        found.notifications.append(LinearNotification{u"n"_s + QString::number(i), issueId});
    }
    found.issueIds = {u"a"_s, u"b"_s, u"c"_s};
    return found;
}

// Progress counts are cumulative after each batch: 50, 100, 120. The second batch's i0 is
// therefore n50 and the third's i19 is n119.
TEST(LinearDeleting, SendsBatchesOfFiftyWithAliasesFromZero) {
    BulkFixture f;
    auto progress = std::make_shared<Progress>();
    const BatchResult result =
        test::run(f.source.deleteLinearNotifications(hundredTwenty(), recording(progress), {}));
    EXPECT_EQ(result, BatchResult::succeeded());
    EXPECT_EQ(progress->counts, (QList<qint64>{50, 100, 120}));
    const QList<HTTPRequest> batches = f.mutations();
    ASSERT_EQ(batches.size(), 3);
    for (const HTTPRequest& batch : batches)
        EXPECT_EQ(batch.header("Authorization"), "lin_api_key");
    EXPECT_EQ(aliasesOf(batches[0]), LinearSourceParts::aliases(50));
    EXPECT_EQ(aliasesOf(batches[1]), LinearSourceParts::aliases(50));
    EXPECT_EQ(aliasesOf(batches[2]), LinearSourceParts::aliases(20));
    EXPECT_EQ(requestVariables(batches[1]).value("i0"_L1).toString(), u"n50"_s);
    EXPECT_EQ(requestVariables(batches[2]).value("i19"_L1).toString(), u"n119"_s);
    EXPECT_EQ(requestBody(batches[2]).value("query"_L1).toString(),
              LinearSourceParts::archiveMutation(20));
}

// Batch 1, the second, fails while batch 0 succeeded. Only "a" (n0, n1) lies wholly in batch 0.
// "b" straddles batches 0 and 1, and "c" is in batch 2. That leaves {"a"} handled and 120 - 50 =
// 70 remaining. No third batch is sent, and progress reports only 50.
TEST(LinearDeleting, AFailedBatchEndsTheRunWithWhatWasDone) {
    const QByteArray rateLimited =
        R"({"data":null,"errors":[{"extensions":{"code":"RATELIMITED"}}]})";
    QJsonObject refusedAnswer;
    for (int k = 0; k < 50; ++k)
        refusedAnswer.insert(u"i"_s + QString::number(k), QJsonObject{{u"success"_s, k != 7}});
    const QByteArray refused = text(QJsonObject{{u"data"_s, refusedAnswer}});
    struct Case {
        const char* name;
        QByteArray answer;
        SourceFailure failure;
    };
    for (const Case& c : {Case{"rateLimited", rateLimited, SourceFailure::rateLimited},
                          Case{"oneRefused", refused, SourceFailure::other}}) {
        SCOPED_TRACE(c.name);
        BulkFixture f;
        const QByteArray answer = c.answer;
        f.linear->batchAnswer = [answer](int batch,
                                         const HTTPRequest&) -> std::optional<HTTPResponse> {
            if (batch == 1)
                return HTTPResponse{200, {}, answer};
            return std::nullopt;
        };
        auto progress = std::make_shared<Progress>();
        const BatchResult result =
            test::run(f.source.deleteLinearNotifications(hundredTwenty(), recording(progress), {}));
        EXPECT_EQ(result, BatchResult::failed(c.failure, {u"a"_s}, 70));
        EXPECT_EQ(progress->counts, QList<qint64>{50});
        EXPECT_EQ(f.mutations().size(), 2);
    }
}

// The callback requests stop after the first batch's progress, so the result matches a failure of
// batch 1. The second fixture is cancelled before the run, so nothing is sent, no issue is handled
// and all 120 remain.
TEST(LinearDeleting, ACancelledRunSendsNoFurtherBatch) {
    BulkFixture f;
    std::stop_source stop;
    auto progress = std::make_shared<Progress>();
    progress->also = [&stop](qint64) { stop.request_stop(); };
    const BatchResult result = test::run(
        f.source.deleteLinearNotifications(hundredTwenty(), recording(progress), stop.get_token()));
    EXPECT_EQ(result, BatchResult::failed(SourceFailure::other, {u"a"_s}, 70));
    EXPECT_EQ(f.mutations().size(), 1);

    BulkFixture g;
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_EQ(test::run(g.source.deleteLinearNotifications(
                  hundredTwenty(), Source::ignoreProgress(), cancelled.get_token())),
              BatchResult::failed(SourceFailure::other, {}, 120));
    EXPECT_EQ(g.transport->requestCount(), 0);
}

// An empty LinearFound succeeds without a request or a progress call.
TEST(LinearDeleting, NothingToDeleteSendsNothing) {
    BulkFixture f;
    auto progress = std::make_shared<Progress>();
    EXPECT_EQ(test::run(f.source.deleteLinearNotifications(LinearFound(), recording(progress), {})),
              BatchResult::succeeded());
    EXPECT_EQ(f.transport->requestCount(), 0);
    EXPECT_TRUE(progress->counts.isEmpty());
}

// With no authorization header the run fails as needsSignIn before any request, with all 120
// remaining. The callback and token are left at their defaults.
TEST(LinearDeleting, WithoutAuthorizationNeedsSignIn) {
    BulkFixture f;
    f.credentials->header.reset();
    EXPECT_EQ(test::run(f.source.deleteLinearNotifications(hundredTwenty())),
              BatchResult::failed(SourceFailure::needsSignIn, {}, 120));
    EXPECT_EQ(f.transport->requestCount(), 0);
}

// ---- Marking the inbox read ----

struct Marking {
    // calls gathers each LinearFound passed to the marking callback. requestsAtCall stays -1
    // unless the also action sets it.
    QList<LinearFound> calls;
    qsizetype requestsAtCall = -1;
    std::function<void()> also;
};

// Completes at once and stores the found set before running the optional extra action.
QCoro::Task<void> recordMarking(std::shared_ptr<Marking> marking, LinearFound found) {
    marking->calls.append(std::move(found));
    if (marking->also)
        marking->also();
    co_return;
}

MarkingCallback recording(std::shared_ptr<Marking> marking) {
    return [marking](LinearFound found) { return recordMarking(marking, std::move(found)); };
}

// The 120 unread nodes are two per issue, issue-0 to issue-59, so listing 121 nodes takes two
// pages. The callback sees 120 notifications and 59 issues, and only 2 requests have been sent by
// then. It advances the clock 30.25 s, and each of the three batches carries that later time. The
// read date is therefore taken after the callback and shared across all batches.
TEST(LinearMarkingRead, ShowsWhatItMarksThenSendsOneReadDate) {
    BulkFixture f;
    for (int i = 0; i < 120; ++i)
        f.linear->listed.append(every(QString::number(i), u"issue-"_s + QString::number(i / 2)));
    // Issue 60 has a read notification too, so it is not wholly unread.
    f.linear->listed.append(every(u"read"_s, u"issue-59"_s, true));
    auto marking = std::make_shared<Marking>();
    marking->also = [&] {
        marking->requestsAtCall = f.transport->requestCount();
        f.clock.advanceSeconds(30.25);
    };
    const BatchResult result = test::run(f.source.markLinearInboxRead(recording(marking), {}));
    EXPECT_EQ(result, BatchResult::succeeded());

    ASSERT_EQ(marking->calls.size(), 1);
    EXPECT_EQ(marking->calls[0].notifications.size(), 120);
    EXPECT_EQ(marking->calls[0].issueIds.size(), 59);
    EXPECT_FALSE(marking->calls[0].issueIds.contains(u"issue-59"_s));
    EXPECT_EQ(marking->requestsAtCall, 2); // the two listing pages, no mutation yet

    const QList<HTTPRequest> batches = f.mutations();
    ASSERT_EQ(batches.size(), 3);
    for (const HTTPRequest& batch : batches) {
        EXPECT_EQ(requestVariables(batch).value("readAt"_L1).toString(),
                  u"2024-05-01T12:00:30.250Z"_s);
    }
    EXPECT_EQ(requestBody(batches[2]).value("query"_L1).toString(),
              LinearSourceParts::readMutation(20));
}

// With nothing unread the callback is still called once, with an empty LinearFound, and no
// mutation follows.
TEST(LinearMarkingRead, NothingUnreadStillShowsTheEmptyChoice) {
    BulkFixture f;
    f.linear->listed = QJsonArray{every(u"1"_s, u"x"_s, true)};
    auto marking = std::make_shared<Marking>();
    EXPECT_EQ(test::run(f.source.markLinearInboxRead(recording(marking), {})),
              BatchResult::succeeded());
    EXPECT_EQ(marking->calls, QList<LinearFound>{LinearFound()});
    EXPECT_TRUE(f.mutations().isEmpty());
}

// A failed listing reports offline with no remaining count, and the callback is never called.
TEST(LinearMarkingRead, AFailedListingMarksNothing) {
    SourceFixture f;
    f.transport->fail(TransportError(TransportError::Kind::notConnected, u"down"_s));
    auto marking = std::make_shared<Marking>();
    EXPECT_EQ(test::run(f.source.markLinearInboxRead(recording(marking), {})),
              BatchResult::failed(SourceFailure::offline, {}, std::nullopt));
    EXPECT_TRUE(marking->calls.isEmpty());
}

// Node 2 is unread but snoozed into the next day, so it is not marked and keeps "x" out of the
// issue list. One mutation with two aliases results.
TEST(LinearMarkingRead, ASnoozedUnreadNotificationKeepsItsIssueUnread) {
    BulkFixture f;
    f.linear->listed = QJsonArray{
        every(u"1"_s, u"x"_s, false),
        every(u"2"_s, u"x"_s, false, u"unstarted"_s, u"2024-05-02T00:00:00Z"_s),
        every(u"3"_s, u"y"_s, false),
    };
    auto marking = std::make_shared<Marking>();
    test::run(f.source.markLinearInboxRead(recording(marking), {}));
    ASSERT_EQ(marking->calls.size(), 1);
    EXPECT_EQ(marking->calls[0],
              (LinearFound{{chosen("1", u"x"_s), chosen("3", u"y"_s)}, {u"y"_s}}));
    ASSERT_EQ(f.mutations().size(), 1);
    EXPECT_EQ(aliasesOf(f.mutations()[0]), LinearSourceParts::aliases(2));
}

} // namespace linearbulktest
