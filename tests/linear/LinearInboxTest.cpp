/*
 * Tests how the Linear inbox source turns the answers to its GraphQL request into items or
 * failures. Each test builds a SourceFixture, queues canned answers on its fake transport, and
 * runs fetchItems through the local fetch helper. The tests check the requests that were sent, any
 * rejected credentials, and the result. The three groups cover how an answer's status and error
 * codes map to a failure or to a retry with renewed credentials, how pages are followed by cursor,
 * and how notification nodes become one item per issue.
 */
#include "core/linear/LinearSource.h"

#include "tests/linear/LinearTestSupport.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test::linear;
using pellans::test::date;

namespace linearinboxtest {

using pellans::test::PrintTo;

const Pellan& inbox() {
    return Pellan::linearInbox();
}

// Fetches only the inbox pellan, so the result map must hold exactly its id; a missing key would
// yield a default SourceResult, which the expectations then reject. `pages` maps a pellan id to
// the number of pages to load.
SourceResult fetch(SourceFixture& f, QMap<QString, qint64> pages = {}) {
    const auto results = test::run(f.source.fetchItems({inbox()}, std::move(pages), {}));
    EXPECT_EQ(results.keys(), QList<QString>{inbox().id});
    return results.value(inbox().id);
}

// Gives an empty list when the result is a failure, so callers can check sizes without
// dereferencing null; the EXPECT_NE has already marked the test failed by then.
QList<Item> itemsOf(const SourceResult& result) {
    const auto* items = result.asItems();
    EXPECT_NE(items, nullptr);
    return items ? items->items : QList<Item>();
}

// ---- The authorized send: one inbox page, answered as each row says ----

const QByteArray onePage = page(QJsonArray{notification(u"1"_s, "2024-05-01T10:00:00Z")});

// One row of the status table: `status` and `body` are what the first request receives.
struct AnswerCase {
    const char* name;
    int status;
    QByteArray body;
    // None: the answer is rejected, and the retry with a renewed value gets a good page.
    std::optional<SourceFailure> failure;
};

class LinearSendAnswer : public testing::TestWithParam<AnswerCase> {};

// Two answers are always queued. A case that fails must stop after the first, and a rejection must
// use the queued good page on its single retry.
TEST_P(LinearSendAnswer, MapsStatusAndCodesInOrder) {
    const AnswerCase& c = GetParam();
    SourceFixture f;
    f.transport->answer(c.status, c.body);
    f.transport->answer(200, onePage);
    const SourceResult result = fetch(f);
    // A plain failure neither reports the header to the credentials fake nor sends again.
    if (c.failure) {
        EXPECT_EQ(result, SourceResult::failed(*c.failure));
        EXPECT_EQ(f.transport->requestCount(), 1);
        EXPECT_TRUE(f.credentials->rejected.isEmpty());
    } else {
        // "lin_api_key" is the fixture's starting value and "Bearer renewed" its renewed one. The
        // retry must resend the same query body under the new header.
        EXPECT_EQ(itemsOf(result).size(), 1);
        ASSERT_EQ(f.transport->requestCount(), 2);
        EXPECT_EQ(f.credentials->rejected, QList<QString>{u"lin_api_key"_s});
        EXPECT_EQ(f.transport->requests()[1].header("Authorization"), "Bearer renewed");
        EXPECT_EQ(f.transport->requests()[1].body, f.transport->requests()[0].body);
    }
}

// Wraps a raw JSON array of error objects as the `errors` member beside a null `data`.
QByteArray errors(const char* codes) {
    return QByteArray(R"({"data":null,"errors":)") + codes + "}";
}

// The rows show these rules. Any 401 is a rejection, whatever the body holds, even valid data.
// AUTHENTICATION_ERROR or FORBIDDEN win over RATELIMITED wherever they sit in the list. Only
// FORBIDDEN means sign-in without a retry. RATELIMITED counts even inside a 500, yet a bare 429
// does not. Codes match case-sensitively. A createdAt with no time part is malformed data.
INSTANTIATE_TEST_SUITE_P(
    Table, LinearSendAnswer,
    testing::Values(
        AnswerCase{"html401", 401, "<html><body>Unauthorized</body></html>", std::nullopt},
        AnswerCase{"json401WithData", 401, onePage, std::nullopt},
        AnswerCase{"badDate401", 401, page(QJsonArray{notification(u"1"_s, "2024-05-01")}),
                   std::nullopt},
        AnswerCase{"authenticationError", 200,
                   errors(R"([{"message":"x","extensions":{"code":"AUTHENTICATION_ERROR"}}])"),
                   std::nullopt},
        AnswerCase{"authenticationBeforeRateLimit", 200,
                   errors(R"([{"extensions":{"code":"RATELIMITED"}},)"
                          R"({"extensions":{"code":"AUTHENTICATION_ERROR"}}])"),
                   std::nullopt},
        AnswerCase{"forbidden", 200, errors(R"([{"extensions":{"code":"FORBIDDEN"}}])"),
                   SourceFailure::needsSignIn},
        AnswerCase{"forbiddenBeforeRateLimit", 200,
                   errors(R"([{"extensions":{"code":"RATELIMITED"}},)"
                          R"({"extensions":{"code":"FORBIDDEN"}}])"),
                   SourceFailure::needsSignIn},
        AnswerCase{"rateLimitedInside500", 500,
                   errors(R"([{"message":"slow down","extensions":{"code":"RATELIMITED"}}])"),
                   SourceFailure::rateLimited},
        AnswerCase{"status429WithoutCodes", 429, "{}", SourceFailure::other},
        AnswerCase{"status500", 500, onePage, SourceFailure::other},
        AnswerCase{"redirect", 302, onePage, SourceFailure::other},
        AnswerCase{"notificationsNull", 200, R"({"data":{"notifications":null}})",
                   SourceFailure::other},
        AnswerCase{"dataNullWithMessage", 200, R"({"data":null,"errors":[{"message":"x"}]})",
                   SourceFailure::other},
        AnswerCase{"noData", 200, "{}", SourceFailure::other},
        AnswerCase{"notJson", 200, "<html></html>", SourceFailure::other},
        AnswerCase{"bareDay", 200, page(QJsonArray{notification(u"1"_s, "2024-05-01")}),
                   SourceFailure::other},
        AnswerCase{"codeOfWrongCase", 200, errors(R"([{"extensions":{"code":"forbidden"}}])"),
                   SourceFailure::other},
        AnswerCase{"errorsNotAList", 200, R"({"data":null,"errors":{"code":"FORBIDDEN"}})",
                   SourceFailure::other}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Errors without a known code do not spoil a page whose data decodes. One error has no extensions,
// one has empty extensions, and one has an unknown code, so each error shape is tried.
TEST(LinearSend, DataThatPassesItsTestWinsOverOtherErrors) {
    SourceFixture f;
    QJsonObject answer = QJsonDocument::fromJson(onePage).object();
    answer.insert("errors"_L1,
                  QJsonArray{QJsonObject{{u"message"_s, u"partial"_s}},
                             QJsonObject{{u"extensions"_s, QJsonObject{}}},
                             QJsonObject{{u"extensions"_s, QJsonObject{{u"code"_s, u"OTHER"_s}}}}});
    f.transport->answer(200, text(answer));
    EXPECT_EQ(itemsOf(fetch(f)).size(), 1);
}

// With no header to send, the source fails at once without a request.
TEST(LinearSend, WithoutAnAuthorizationValueSendsNothing) {
    SourceFixture f;
    f.credentials->header.reset();
    EXPECT_EQ(fetch(f), SourceResult::failed(SourceFailure::needsSignIn));
    EXPECT_EQ(f.transport->requestCount(), 0);
}

TEST(LinearSend, RetriesOnceThenNeedsSignIn) {
    // Renewed to the very value that was rejected: it is still tried once more.
    SourceFixture f;
    // The renewed value is the same "lin_api_key" that was rejected, so the second request carries
    // it unchanged. The second 401 is not reported as another rejection: only one retry is
    // allowed.
    f.credentials->renewed = f.credentials->header;
    f.transport->answer(401, "{}");
    f.transport->answer(401, "{}");
    EXPECT_EQ(fetch(f), SourceResult::failed(SourceFailure::needsSignIn));
    EXPECT_EQ(f.transport->requestCount(), 2);
    EXPECT_EQ(f.credentials->rejected.size(), 1);
    EXPECT_EQ(f.transport->requests()[1].header("Authorization"), "lin_api_key");

    // No renewed value: no second request.
    SourceFixture g;
    // With no renewed value to try, the first 401 ends the fetch at once.
    g.credentials->renewed.reset();
    g.transport->answer(401, "{}");
    EXPECT_EQ(fetch(g), SourceResult::failed(SourceFailure::needsSignIn));
    EXPECT_EQ(g.transport->requestCount(), 1);
}

// A transport error of any kind listed here means offline, not needsSignIn or other.
TEST(LinearSend, ARequestWithoutAnswerIsOffline) {
    SourceFixture f;
    f.transport->fail(TransportError(TransportError::Kind::timedOut, u"timed out"_s));
    EXPECT_EQ(fetch(f), SourceResult::failed(SourceFailure::offline));
}

// The header is sent exactly as the credentials give it, with no "Bearer " prefix added. Requests
// time out after 60 seconds.
TEST(LinearSend, PostsTheQueryWithTheHeaderAsGiven) {
    SourceFixture f;
    f.transport->answer(200, onePage);
    fetch(f);
    ASSERT_EQ(f.transport->requestCount(), 1);
    const HTTPRequest& request = f.transport->requests()[0];
    EXPECT_EQ(request.url.text(), u"https://api.linear.app/graphql"_s);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));
    EXPECT_EQ(request.header("Authorization"), "lin_api_key");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The first page has no variables at all, not even null.
    EXPECT_EQ(requestBody(request).keys(), QList<QString>{u"query"_s});
    EXPECT_EQ(requestBody(request).value("query"_L1).toString(),
              u"query {\n"
              "  notifications(first: 100, includeArchived: false, orderBy: createdAt) {\n"
              "    nodes {\n"
              "      __typename type createdAt readAt snoozedUntilAt\n"
              "      actor { name avatarUrl }\n"
              "      botActor { name avatarUrl userDisplayName }\n"
              "      externalUserActor { name avatarUrl }\n"
              "      ... on IssueNotification {\n"
              "        issue { id identifier number title url team { key } state { name color "
              "type } }\n"
              "      }\n"
              "    }\n"
              "    pageInfo { hasNextPage endCursor }\n"
              "  }\n"
              "}"_s);
}

// ---- Paging ----

QJsonArray nodes(int from, int count) {
    // Builds `count` nodes with ids from `from` up, all with the same time. For example, nodes(1,
    // 2) gives ids 1 and 2.
    QJsonArray array;
    for (int i = from; i < from + count; ++i)
        array.append(notification(QString::number(i), "2024-05-01T10:00:00Z"));
    return array;
}

// With no page count in the map, one page is fetched. A page that says more follow leaves a
// loadMore cut-off, and nothing from a first page is marked as beyond it.
TEST(LinearInboxPaging, OnePageAskedWithMoreToCome) {
    SourceFixture f;
    f.transport->answer(200, page(nodes(1, 100), true, u"c1"_s));
    const SourceResult result = fetch(f);
    EXPECT_EQ(f.transport->requestCount(), 1);
    ASSERT_NE(result.asItems(), nullptr);
    EXPECT_EQ(result.asItems()->items.size(), 100);
    EXPECT_EQ(result.asItems()->cutOff, CutOff::loadMore());
    for (const Item& item : result.asItems()->items)
        EXPECT_EQ(item.beyondFirstPage, std::nullopt);
}

// Each case asks for three pages but gets only one request. The first two rows show that a last
// page or a missing pageInfo means nothing more exists. The third row shows that a claimed next
// page with a null cursor cannot be followed, yet still reports loadMore.
TEST(LinearInboxPaging, StopsWithoutCutOffOrCursor) {
    struct Case {
        const char* name;
        QByteArray first;
        std::optional<CutOff> cutOff;
    };
    const Case cases[] = {
        {"lastPage", page(nodes(1, 2), false, u"c1"_s), std::nullopt},
        {"noPageInfo", page(nodes(1, 2), std::nullopt), std::nullopt},
        {"nullCursor", page(nodes(1, 2), true, std::nullopt), CutOff::loadMore()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceFixture f;
        f.transport->answer(200, c.first);
        const SourceResult result = fetch(f, {{inbox().id, 3}});
        EXPECT_EQ(f.transport->requestCount(), 1);
        ASSERT_NE(result.asItems(), nullptr);
        EXPECT_EQ(result.asItems()->cutOff, c.cutOff);
    }
}

// Page one holds issues 1 and 2, and page two holds 2 and 3 with older times.
TEST(LinearInboxPaging, FollowsTheCursorAndMarksItemsBeyondTheFirstPage) {
    SourceFixture f;
    QJsonArray first = nodes(1, 2);
    QJsonArray second{notification(u"2"_s, "2024-04-30T10:00:00Z"),
                      notification(u"3"_s, "2024-04-30T09:00:00Z")};
    f.transport->answer(200, page(first, true, u"cursor-1"_s));
    f.transport->answer(200, page(second, false, u"cursor-2"_s));
    // Three pages are allowed, but the second page says it is the last, so only two requests are
    // sent and no cut-off remains.
    const SourceResult result = fetch(f, {{inbox().id, 3}});
    ASSERT_EQ(f.transport->requestCount(), 2);
    const HTTPRequest& request = f.transport->requests()[1];
    // Later pages pass the previous endCursor as the `after` variable and switch to a query that
    // declares $after.
    EXPECT_EQ(requestVariables(request), (QJsonObject{{u"after"_s, u"cursor-1"_s}}));
    EXPECT_TRUE(requestBody(request)
                    .value("query"_L1)
                    .toString()
                    .startsWith(u"query($after: String!) {\n  notifications(first: 100, after: "
                                u"$after, includeArchived: "
                                "false, orderBy: createdAt) {\n"_s));

    ASSERT_NE(result.asItems(), nullptr);
    EXPECT_EQ(result.asItems()->cutOff, std::nullopt);
    const QList<Item> items = result.asItems()->items;
    ASSERT_EQ(items.size(), 3);
    // Issue 2 is also on the first page; issue 3 only on the second.
    EXPECT_EQ(items[0].identifier, u"ENG-1"_s);
    EXPECT_EQ(items[0].beyondFirstPage, std::nullopt);
    EXPECT_EQ(items[1].identifier, u"ENG-2"_s);
    EXPECT_EQ(items[1].beyondFirstPage, std::nullopt);
    EXPECT_EQ(items[2].identifier, u"ENG-3"_s);
    EXPECT_EQ(items[2].beyondFirstPage, true);
}

// The first page's nodes are all null, so no issue was seen there, and both items from page two
// are marked beyond the first page.
TEST(LinearInboxPaging, AnEmptyFirstPageMarksEveryItem) {
    SourceFixture f;
    f.transport->answer(200, page(QJsonArray{QJsonValue(), QJsonValue()}, true, u"c"_s));
    f.transport->answer(200, page(nodes(1, 2)));
    const QList<Item> items = itemsOf(fetch(f, {{inbox().id, 2}}));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].beyondFirstPage, true);
    EXPECT_EQ(items[1].beyondFirstPage, true);
}

// The first page decoded, but the second request failed. The whole fetch then reports offline, and
// no partial items are returned.
TEST(LinearInboxPaging, ALaterPageFailureDropsEverything) {
    SourceFixture f;
    f.transport->answer(200, page(nodes(1, 2), true, u"c"_s));
    f.transport->fail(TransportError(TransportError::Kind::notConnected, u"down"_s));
    EXPECT_EQ(fetch(f, {{inbox().id, 2}}), SourceResult::failed(SourceFailure::offline));
}

// Missing type or createdAt on any node fails the whole page, even when other nodes decode.
TEST(LinearInboxPaging, ANodeThatDoesNotDecodeFailsThePage) {
    for (const char* member : {"type", "createdAt"}) {
        SCOPED_TRACE(member);
        SourceFixture f;
        QJsonObject broken = notification(u"2"_s, "2024-05-01T10:00:00Z");
        broken.remove(QLatin1StringView(member));
        f.transport->answer(200,
                            page(QJsonArray{notification(u"1"_s, "2024-05-01T10:00:00Z"), broken}));
        EXPECT_EQ(fetch(f), SourceResult::failed(SourceFailure::other));
    }
    // A missing issue title fails the page in the same way.
    SourceFixture f;
    QJsonObject noTitle = notification(u"1"_s, "2024-05-01T10:00:00Z");
    QJsonObject brokenIssue = issue(u"1"_s);
    brokenIssue.remove("title"_L1);
    noTitle.insert("issue"_L1, brokenIssue);
    f.transport->answer(200, page(QJsonArray{noTitle}));
    EXPECT_EQ(fetch(f), SourceResult::failed(SourceFailure::other));
}

TEST(LinearInboxPaging, PageCountComesFromTheFirstPellan) {
    SourceFixture f;
    // With no pellans asked for, the result is empty and nothing is sent.
    EXPECT_TRUE(test::run(f.source.fetchItems({}, {}, {})).isEmpty());
    EXPECT_EQ(f.transport->requestCount(), 0);

    // A page count of zero or below still fetches one page.
    for (qint64 count : {qint64(0), qint64(-2)}) {
        SourceFixture g;
        // This handler answers every request with a page that claims more follow, so the request
        // count equals the pages actually fetched.
        g.transport->setHandler([](const HTTPRequest&) {
            return HTTPResponse{200, {}, page(nodes(1, 1), true, u"c"_s)};
        });
        fetch(g, {{inbox().id, count}});
        EXPECT_EQ(g.transport->requestCount(), 1);
    }

    SourceFixture h;
    h.transport->setHandler([](const HTTPRequest&) {
        return HTTPResponse{200, {}, page(nodes(1, 1), true, u"c"_s)};
    });
    Pellan other = Pellan::notifications();
    // Inbox asks for 2 pages and the other pellan for 5. Only 2 requests go out, so the first
    // pellan's count governs. Both pellans receive the same result.
    const auto results =
        test::run(h.source.fetchItems({inbox(), other}, {{inbox().id, 2}, {other.id, 5}}, {}));
    EXPECT_EQ(h.transport->requestCount(), 2);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.value(inbox().id), results.value(other.id));
}

// Looking up issue URLs yields an empty list with no network traffic.
TEST(LinearInboxPaging, LooksUpNothing) {
    SourceFixture f;
    const LookupResult result =
        test::run(f.source.lookUpItems({Url(u"https://linear.app/acme/issue/ENG-1"_s)}, {}));
    EXPECT_EQ(result, LookupResult(QList<Item>()));
    EXPECT_EQ(f.transport->requestCount(), 0);
}

// ---- Items ----

QList<Item> itemsFrom(SourceFixture& f, const QJsonArray& nodes) {
    // Queues a single page with these nodes and returns the decoded items.
    f.transport->answer(200, page(nodes));
    return itemsOf(fetch(f));
}

// Issue 7 has three nodes, and the newest is chosen by createdAt wherever it sits in the list:
// 10:00:00.250 beats 09:00 and 08:00. Issue 8's +02:00 time becomes 07:00 UTC.
TEST(LinearInboxItems, OneItemPerIssueFromItsNewestNotification) {
    SourceFixture f;
    QJsonObject newest = notification(u"7"_s, "2024-05-01T10:00:00.250Z", true);
    newest.insert("type"_L1, u"issueCommentMention"_s);
    newest.insert("actor"_L1, QJsonObject{{u"name"_s, u"Bo"_s},
                                          {u"avatarUrl"_s, u"https://a.example/bo.png"_s}});
    const QList<Item> items =
        itemsFrom(f, QJsonArray{notification(u"7"_s, "2024-05-01T08:00:00Z", false),
                                notification(u"8"_s, "2024-05-01T09:00:00+02:00", true), newest,
                                notification(u"7"_s, "2024-05-01T09:00:00Z", true)});
    ASSERT_EQ(items.size(), 2);

    // Every field but unread comes from the newest node: type becomes reason, actor becomes
    // notifier, and milliseconds are kept in updatedAt.
    Item expected;
    expected.kind = ItemKind::linearIssue;
    expected.url = Url(u"https://linear.app/acme/issue/ENG-7"_s);
    expected.issueId = u"issue-7"_s;
    expected.repository = u"ENG"_s;
    expected.number = 7;
    expected.identifier = u"ENG-7"_s;
    expected.title = u"Title 7"_s;
    expected.state = ItemState::open;
    expected.updatedAt = date("2024-05-01T10:00:00Z").addMSecs(250);
    expected.reason = u"issueCommentMention"_s;
    expected.notifier = Notifier{u"Bo"_s, Url(u"https://a.example/bo.png"_s)};
    // The newest is read, an older one is not.
    expected.unread = true;
    expected.workflowState = WorkflowState{u"Todo"_s, u"#e2e2e2"_s, u"unstarted"_s};
    EXPECT_EQ(items[0], expected);

    EXPECT_EQ(items[1].identifier, u"ENG-8"_s);
    EXPECT_EQ(items[1].updatedAt, date("2024-05-01T07:00:00Z"));
    EXPECT_EQ(items[1].unread, false);
}

// When two nodes of the same issue have equal times, the one earlier in the answer supplies the
// fields.
TEST(LinearInboxItems, EqualTimesKeepTheAnswerOrder) {
    SourceFixture f;
    QJsonObject first = notification(u"1"_s, "2024-05-01T10:00:00Z");
    first.insert("type"_L1, u"first"_s);
    QJsonObject second = notification(u"1"_s, "2024-05-01T10:00:00Z");
    second.insert("type"_L1, u"second"_s);
    const QList<Item> items = itemsFrom(f, QJsonArray{first, second});
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].reason, u"first"_s);
}

// Nodes are dropped when the issue is missing or null, when the node itself is null, or when a
// snooze ends after the current time. A snooze ending exactly at 12:00:00 is kept, but one ending
// at 12:00:01 is not. An issue whose id is null still makes an item, with issueId unset.
TEST(LinearInboxItems, LeavesOutWhatIsNoIssueOrStillSnoozed) {
    SourceFixture f;
    QJsonObject noIssue = notification(u"1"_s, "2024-05-01T10:00:00Z");
    noIssue.remove("issue"_L1);
    QJsonObject nullIssue = notification(u"2"_s, "2024-05-01T10:00:00Z");
    nullIssue.insert("issue"_L1, QJsonValue());
    QJsonObject snoozed = notification(u"3"_s, "2024-05-01T10:00:00Z");
    snoozed.insert("snoozedUntilAt"_L1, u"2024-05-01T12:00:01Z"_s);
    QJsonObject snoozeEndsNow = notification(u"4"_s, "2024-05-01T10:00:00Z");
    snoozeEndsNow.insert("snoozedUntilAt"_L1, u"2024-05-01T12:00:00Z"_s);
    QJsonObject noIssueId = notification(u"5"_s, "2024-05-01T10:00:00Z");
    QJsonObject issueWithoutId = issue(u"5"_s);
    issueWithoutId.insert("id"_L1, QJsonValue());
    noIssueId.insert("issue"_L1, issueWithoutId);
    const QList<Item> items = itemsFrom(
        f, QJsonArray{noIssue, nullIssue, QJsonValue(), snoozed, snoozeEndsNow, noIssueId});
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].identifier, u"ENG-4"_s);
    EXPECT_EQ(items[1].identifier, u"ENG-5"_s);
    EXPECT_EQ(items[1].issueId, std::nullopt);
}

// The notifier comes from actor first, then externalUserActor, then botActor. A bot with a
// userDisplayName is shown as "display via name". A bot with a null or empty name gives no
// notifier at all, even when a display name is present.
TEST(LinearInboxItems, NotifierRules) {
    struct Case {
        const char* name;
        QJsonValue actor, bot, external;
        std::optional<Notifier> notifier;
    };
    const QJsonObject ada{{u"name"_s, u"Ada"_s}};
    const QJsonObject guest{{u"name"_s, u"Guest"_s},
                            {u"avatarUrl"_s, u"https://a.example/g.png"_s}};
    // Builds a botActor with the given name and display name and a fixed avatar.
    const auto bot = [](QJsonValue name, QJsonValue display) {
        return QJsonObject{{u"name"_s, name},
                           {u"avatarUrl"_s, u"https://a.example/bot.png"_s},
                           {u"userDisplayName"_s, display}};
    };
    const std::optional<Url> botAvatar = Url(u"https://a.example/bot.png"_s);
    const Case cases[] = {
        {"actorFirst", ada, bot(u"GitHub"_s, u"Cy"_s), guest, Notifier{u"Ada"_s, std::nullopt}},
        {"externalUser", QJsonValue(), bot(u"GitHub"_s, u"Cy"_s), guest,
         Notifier{u"Guest"_s, Url(u"https://a.example/g.png"_s)}},
        {"botAlone", QJsonValue(), bot(u"GitHub"_s, u""_s), QJsonValue(),
         Notifier{u"GitHub"_s, botAvatar}},
        {"botForAUser", QJsonValue(), bot(u"GitHub"_s, u"Cy"_s), QJsonValue(),
         Notifier{u"Cy via GitHub"_s, botAvatar}},
        {"botWithoutName", QJsonValue(), bot(QJsonValue(), u"Cy"_s), QJsonValue(), std::nullopt},
        {"botWithEmptyName", QJsonValue(), bot(u""_s, u"Cy"_s), QJsonValue(), std::nullopt},
        {"nobody", QJsonValue(), QJsonValue(), QJsonValue(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceFixture f;
        QJsonObject node = notification(u"1"_s, "2024-05-01T10:00:00Z");
        node.insert("actor"_L1, c.actor);
        node.insert("botActor"_L1, c.bot);
        node.insert("externalUserActor"_L1, c.external);
        const QList<Item> items = itemsFrom(f, QJsonArray{node});
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].notifier, c.notifier);
    }
}

} // namespace linearinboxtest
