// A whole refresh of the GitHub Pellans through the real transport, with the local server
// standing in for GitHub's REST and GraphQL APIs.

#include "core/github/GitHubSource.h"
#include "core/persistence/InMemoryStore.h"
#include "core/persistence/MemoryTokenStore.h"
#include "core/support/NetworkTransport.h"
#include "tests/github/FakeGitHub.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/HttpServer.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace githubsourceoverhttptest {

using Kind = FakeGitHub::Kind;
using Results = QMap<QString, SourceResult>;

const QString authored = u"is:pr is:open author:@me archived:false sort:updated-desc"_s;
const QString reviewRequested =
    u"is:pr is:open review-requested:@me archived:false sort:updated-desc"_s;
const QString assigned = u"is:pr is:open assignee:@me archived:false sort:updated-desc"_s;
const QString assignedIssues = u"is:issue is:open assignee:@me archived:false sort:updated-desc"_s;

const QList<Pellan> gitHubPellans{Pellan::notifications(), Pellan::pullRequests(),
                                  Pellan::issues()};

// Turns a minute count into an ISO timestamp that many minutes before a fixed noon, so 90 gives
// 2024-05-01T10:30:00Z. A larger argument means an older item, so numbering items with rising
// minutes gives a newest-first order.
QByteArray minutesBeforeNoon(int minutes) {
    return date("2024-05-01T12:00:00Z")
        .addSecs(-60 * qint64(minutes))
        .toString(Qt::ISODate)
        .toLatin1();
}

// Wires a local HTTP server to FakeGitHub and holds the store, clock and sleeper that each
// source() shares. The github member is built from server.origin(), so server must stay declared
// before it.
struct LocalGitHub {
    HttpServer server;
    FakeGitHub github{server.origin(), server.origin()};
    std::shared_ptr<InMemoryStore> store =
        std::make_shared<InMemoryStore>(Pellan::all(), PellanStates(), std::nullopt);
    FakeClock clock{date("2024-05-01T12:00:00Z")};
    FakeSleeper sleeper;
    // Held requests of one kind, answered by the test.
    std::optional<Kind> hold;

    // Each request is answered by FakeGitHub. When that answer appended a log entry whose kind
    // equals hold, the response is parked in held and the connection is kept open. The test then
    // decides when that kind of request completes.
    LocalGitHub() {
        server.setHandler([this](const ReceivedRequest& request) {
            // Comparing log sizes before and after tells whether the fake logged this request.
            // Only then does log.last() name its kind, so unlogged requests are never held.
            const qsizetype before = github.log.size();
            const HTTPResponse response =
                github.answer(request.method, QString::fromUtf8(request.target), request.body);
            if (hold && github.log.size() > before && github.log.last() == *hold) {
                held.append(response);
                return ServerReply::held();
            }
            return ServerReply(response.statusCode, response.headers, response.body);
        });
    }

    // Points both the web and API hosts at the local server and uses the token "tok" with the real
    // NetworkTransport. Every source built here shares this fixture's store, clock and sleeper, so
    // results kept in the store stay visible to the test.
    GitHubSource source() {
        GitHubHosts hosts;
        hosts.web = Url(server.origin());
        hosts.api = Url(server.origin());
        return GitHubSource(std::make_shared<MemoryTokenStore>(u"tok"_s),
                            std::make_shared<NetworkTransport>(), store, clock.function(),
                            sleeper.throwing(), hosts);
    }

    // Releases the parked responses in the order they were held. It then clears hold so that later
    // requests of that kind are answered at once.
    void answerHeld() {
        for (const HTTPResponse& response : std::as_const(held))
            server.answerHeld(ServerReply(response.statusCode, response.headers, response.body));
        held.clear();
        hold.reset();
    }

    // Pull requests numbered from `first`, updated a minute apart from `minutes` before noon.
    QList<QJsonObject> pullRequests(int first, int count, int minutes, bool withCi = true) {
        QList<QJsonObject> nodes;
        for (int i = 0; i < count; ++i) {
            const QJsonObject node = pullRequestNode(github.pullUrl(first + i), first + i,
                                                     minutesBeforeNoon(minutes + i).constData(),
                                                     withCi ? "PENDING" : "");
            // Each node is also registered with the fake together with a rollup, which the tests
            // read back as Checks{1, 2} and a pending status. withCi only changes the node's own
            // status text, with an empty string for none. A later call with the same numbers
            // registers newer timestamps.
            github.add(node, rollupWithCounts("PENDING", 1, 0, 0, 1));
            nodes.append(node);
        }
        return nodes;
    }

    QList<QJsonObject> issues(int first, int count) {
        QList<QJsonObject> nodes;
        // Issues get timestamps 0, 1, 2… minutes before noon whatever first is, so each batch
        // starts at noon and runs newest first.
        for (int i = 0; i < count; ++i) {
            const QJsonObject node =
                issueNode(github.issueUrl(first + i), first + i, minutesBeforeNoon(i).constData());
            github.add(node);
            nodes.append(node);
        }
        return nodes;
    }

    void addThreads(const QList<QByteArray>& threads) { github.threads.append(threads); }

    // Builds thread entries for pull requests first to first+count-1, each with its thread id
    // equal to its number and updated n minutes before noon. For example, pullThreads(51, 5) gives
    // threads 51 to 55, and they are older than threads 1 to 50.
    QList<QByteArray> pullThreads(int first, int count) const {
        QList<QByteArray> threads;
        for (int n = first; n < first + count; ++n)
            threads.append(github.thread(QString::number(n), "PullRequest", n,
                                         minutesBeforeNoon(n).constData()));
        return threads;
    }

    QList<HTTPResponse> held;
};

// A missing or failed result records a non-fatal failure and returns a static empty Items. The
// test keeps running, and its size assertions then fail as well.
const SourceResult::Items& itemsOf(const Results& results, const QString& id) {
    static const SourceResult::Items none;
    const auto it = results.constFind(id);
    if (it == results.cend() || !it->asItems()) {
        ADD_FAILURE() << id.toStdString() << " has no items";
        return none;
    }
    return *it->asItems();
}

// An item without a number is recorded as -1, so it still takes a place in the list comparisons.
QList<qint64> numbersOf(const QList<Item>& items) {
    QList<qint64> numbers;
    for (const Item& item : items)
        numbers.append(item.number.value_or(-1));
    return numbers;
}

TEST(GitHubSourceOverHttp, FillsTheGitHubPellansAtOnePage) {
    LocalGitHub local;
    // 55 threads, of which the first page shows 50: pull requests 1-45 (with CI), issues
    // 46-48, a numbered discussion, a release, then five more pull requests.
    local.addThreads(local.pullThreads(1, 45));
    for (int n = 46; n <= 48; ++n)
        local.github.threads.append(
            local.github.thread(QString::number(n), "Issue", n, minutesBeforeNoon(n).constData()));
    local.github.threads.append(
        local.github.thread(u"49"_s, "Discussion", 49, minutesBeforeNoon(49).constData()));
    local.github.threads.append(
        local.github.thread(u"50"_s, "Release", 0, minutesBeforeNoon(50).constData()));
    local.addThreads(local.pullThreads(51, 5));
    // Registers details for pull requests 1-45, which the threads name, at 200 or more minutes
    // before noon. The authored batch below registers 1-30 again with newer times.
    local.pullRequests(1, 45, 200);
    local.issues(46, 3);
    local.github.add(discussionNode(local.github.webOrigin + u"/o/r/discussions/49"_s, 49, u"Q"_s,
                                    minutesBeforeNoon(300).constData()));
    // The authored pull requests are the newest, so they make the list: 1-30 (which the
    // threads name too) and 101-120.
    QList<QJsonObject> mine = local.pullRequests(1, 30, 0);
    mine.append(local.pullRequests(101, 20, 30));
    local.github.setSearch(authored, mine);
    // The review-requested pull requests start 100 minutes back and the assigned ones 150 minutes
    // back. Both are older than every authored pull request, which span 0 to 49 minutes. The
    // merged list of 50 therefore keeps only authored 1-30 and 101-120.
    local.github.setSearch(reviewRequested, local.pullRequests(121, 50, 100));
    local.github.setSearch(assigned, local.pullRequests(171, 50, 150));
    local.github.setSearch(assignedIssues, local.issues(301, 50), 70);
    // Holding the search keeps it open, so the test can observe the notifications page being read
    // while the search is still waiting.
    local.hold = Kind::search;

    GitHubSource source = local.source();
    // The task is started here but is only collected by run after the held search has been
    // released.
    QCoro::Task<Results> fetching = source.fetchItems(gitHubPellans, {}, {});
    // The search waits for its answer while the notifications list is read.
    run(local.server.waitUntil([&] {
        // Waiting for exactly one parked search and one notifications read shows that the two went
        // out without either waiting for the other.
        return local.server.heldCount() == 1 && local.github.count(Kind::notifications) == 1;
    }));
    local.answerHeld();
    const Results results = run(std::move(fetching));

    const auto& notifications = itemsOf(results, u"notifications"_s);
    // Fifty of the 55 threads fit on the one page asked for, so a load-more cut-off is expected.
    ASSERT_EQ(notifications.items.size(), 50);
    EXPECT_EQ(notifications.cutOff, CutOff::loadMore());
    EXPECT_EQ(notifications.items.at(0).checks, (Checks{1, 2}));
    EXPECT_EQ(notifications.items.at(0).ciStatus, CiStatus::pending);
    // Index 45 is thread 46, the first issue. Index 48 is discussion 49, which takes its title
    // from the discussion node. Index 49 is the release, with number 0, and it keeps its thread
    // id.
    EXPECT_EQ(notifications.items.at(45).kind, ItemKind::issue);
    EXPECT_EQ(notifications.items.at(48).kind, ItemKind::discussion);
    EXPECT_EQ(notifications.items.at(48).title, u"Q"_s);
    EXPECT_EQ(notifications.items.at(49).kind, ItemKind::other);
    EXPECT_EQ(notifications.items.at(49).threadId, u"50"_s);

    const auto& pulls = itemsOf(results, u"pull-requests"_s);
    QList<qint64> expectedPulls;
    for (int n = 1; n <= 30; ++n)
        expectedPulls.append(n);
    for (int n = 101; n <= 120; ++n)
        expectedPulls.append(n);
    EXPECT_EQ(numbersOf(pulls.items), expectedPulls);
    // The load-more argument follows the number of items shown: 50 at one page here, and 150 at
    // three pages in the next test.
    EXPECT_EQ(pulls.cutOff, CutOff::loadMore(50));
    EXPECT_EQ(pulls.items.at(0).checks, (Checks{1, 2}));

    const auto& found = itemsOf(results, u"issues"_s);
    EXPECT_EQ(found.items.size(), 50);
    EXPECT_EQ(found.cutOff, CutOff::loadMore(50));

    // The notifications page and the search went out together; then the subjects; then the
    // details of the 65 distinct pull requests with a CI status (1-45, 101-120), 3 a request.
    const QList<Kind>& log = local.github.log;
    // The 25 requests are 1 notifications page, 1 search, 1 subjects request and 22 details
    // requests. The details cover 65 distinct pull requests at three per request: 65 / 3 rounded
    // up is 22.
    ASSERT_EQ(log.size(), 25);
    EXPECT_EQ(QSet<Kind>(log.cbegin(), log.cbegin() + 2),
              (QSet<Kind>{Kind::notifications, Kind::search}));
    EXPECT_EQ(log.at(2), Kind::resources);
    EXPECT_EQ(log.count(Kind::details), 22);
    // GraphQL POSTs are expected to carry a lowercase "bearer" and REST GETs "Bearer", and each is
    // checked exactly.
    for (const ReceivedRequest& request : local.server.requests()) {
        if (request.method == "POST")
            EXPECT_EQ(request.header("authorization"), "bearer tok");
        else
            EXPECT_EQ(request.header("authorization"), "Bearer tok");
    }
    // Indexing server.requests() by a log position works only because every request in this test
    // is logged by the fake, in the same order.
    EXPECT_EQ(local.server.requests().at(log.indexOf(Kind::notifications)).target,
              "/notifications?all=true&per_page=50");
}

TEST(GitHubSourceOverHttp, FillsTheGitHubPellansAtSeveralPages) {
    LocalGitHub local;
    // There are 170 threads, so three pages of 50 read 150 of them and leave more behind.
    local.addThreads(local.pullThreads(1, 170));
    // Only the authored pull requests 1-10 show a CI status.
    QList<QJsonObject> mine = local.pullRequests(1, 10, 0);
    // Pull requests 11-200 carry no CI status, so only 1-10 need details: 10 / 3 rounded up gives
    // 4 details requests.
    mine.append(local.pullRequests(11, 190, 10, false));
    local.github.setSearch(authored, mine);
    local.github.setSearch(reviewRequested, local.pullRequests(1001, 200, 1, false));
    local.github.setSearch(assigned, local.pullRequests(2001, 200, 2, false));
    local.github.setSearch(assignedIssues, local.issues(301, 200));
    const QMap<QString, qint64> pages{
        {u"notifications"_s, 3}, {u"pull-requests"_s, 3}, {u"issues"_s, 3}};

    const Results results = run(local.source().fetchItems(gitHubPellans, pages, {}));

    const auto& notifications = itemsOf(results, u"notifications"_s);
    ASSERT_EQ(notifications.items.size(), 150);
    EXPECT_EQ(notifications.cutOff, CutOff::loadMore());
    EXPECT_EQ(notifications.items.at(49).beyondFirstPage, std::nullopt);
    EXPECT_EQ(notifications.items.at(50).beyondFirstPage, true);

    const auto& pulls = itemsOf(results, u"pull-requests"_s);
    ASSERT_EQ(pulls.items.size(), 150);
    EXPECT_EQ(pulls.cutOff, CutOff::loadMore(150));
    EXPECT_EQ(pulls.items.at(0).number, 1);
    EXPECT_EQ(pulls.items.at(0).checks, (Checks{1, 2}));
    EXPECT_EQ(pulls.items.at(49).beyondFirstPage, std::nullopt);
    EXPECT_EQ(pulls.items.at(50).beyondFirstPage, true);

    const auto& found = itemsOf(results, u"issues"_s);
    EXPECT_EQ(found.items.size(), 150);
    EXPECT_EQ(found.cutOff, CutOff::loadMore(150));

    // Notifications: pages 1 to 3 in order; subjects of 150 threads in two requests.
    // Searches: 100 nodes each, then the remaining 50 after the cursor. Details last: the
    // 10 pull requests with a CI status, 3 a request.
    const QList<Kind>& log = local.github.log;
    // The 11 requests are 3 notification pages, 2 subject requests for 150 threads, 2 search
    // requests and 4 details requests.
    EXPECT_EQ(log.size(), 3 + 2 + 2 + 4);
    EXPECT_EQ(log.count(Kind::notifications), 3);
    EXPECT_EQ(log.count(Kind::resources), 2);
    EXPECT_EQ(log.count(Kind::search), 2);
    // The details requests take log positions 7 to 10, after every page, subject and search
    // request.
    EXPECT_EQ(log.mid(7), QList<Kind>(4, Kind::details));
    QList<QByteArray> pagesAsked;
    for (const ReceivedRequest& request : local.server.requests()) {
        if (request.method == "GET")
            pagesAsked.append(request.target);
    }
    EXPECT_EQ(pagesAsked, (QList<QByteArray>{"/notifications?all=true&per_page=50",
                                             "/notifications?all=true&per_page=50&page=2",
                                             "/notifications?all=true&per_page=50&page=3"}));
    QList<QJsonObject> searches;
    for (const QJsonObject& body : std::as_const(local.github.graphQLBodies)) {
        if (body[u"query"_s].toString().startsWith(u"query($q"_s))
            searches.append(body);
    }
    ASSERT_EQ(searches.size(), 2);
    // The first search request carries four subqueries of 100 nodes each. The second request
    // carries four of 50 nodes, each resuming after a cursor.
    EXPECT_EQ(searches.at(0)[u"query"_s].toString().count(u"type: ISSUE, first: 100)"_s), 4);
    EXPECT_EQ(searches.at(1)[u"query"_s].toString().count(u"first: 50, after: $a"_s), 4);
    EXPECT_EQ(searches.at(1)[u"variables"_s][u"a0_1"_s], u"100"_s);
}

TEST(GitHubSourceOverHttp, SortsRefusalsPerPellan) {
    const QByteArray rateLimited = R"({"message":"API rate limit exceeded for user."})";
    {
        // A bad gateway on the notifications list is asked again; the searches hit the
        // rate limit.
        LocalGitHub local;
        local.addThreads(local.pullThreads(1, 3));
        // Each override here holds one response: the notifications list gets one 502, and each
        // search gets a 403 that reports the rate limit as used up.
        local.github.overrides[Kind::notifications] = {HTTPResponse{502, {}, "Bad gateway"}};
        local.github.overrides[Kind::search] = {
            HTTPResponse{403, {{"X-RateLimit-Remaining", "0"}}, rateLimited}};

        const Results results = run(local.source().fetchItems(gitHubPellans));

        EXPECT_EQ(itemsOf(results, u"notifications"_s).items.size(), 3);
        // One search request serves both search Pellans, so its rate-limit refusal fails
        // pull-requests and issues alike, while notifications still succeeds.
        EXPECT_EQ(results.value(u"pull-requests"_s),
                  SourceResult::failed(SourceFailure::rateLimited));
        EXPECT_EQ(results.value(u"issues"_s), SourceResult::failed(SourceFailure::rateLimited));
        // The two notifications requests are the 502 and the retry. The sleeper records a single
        // one-second wait between them.
        EXPECT_EQ(local.github.count(Kind::notifications), 2);
        EXPECT_EQ(local.sleeper.requested(), std::vector<Duration>{std::chrono::seconds(1)});
    }
    {
        // A malformed answer to the subjects fails the notifications alone.
        LocalGitHub local;
        local.addThreads(local.pullThreads(1, 3));
        local.github.setSearch(assignedIssues, local.issues(1, 2));
        // The subjects answer gives a number as a string. That fails the notifications Pellan as
        // other, while the searches go on.
        local.github.overrides[Kind::resources] = {
            HTTPResponse{200, {}, R"({"data":{"l0":{"number":"one"}}})"}};

        const Results results = run(local.source().fetchItems(gitHubPellans));

        EXPECT_EQ(results.value(u"notifications"_s), SourceResult::failed(SourceFailure::other));
        // No authored, review-requested or assigned search is registered, so pull-requests
        // succeeds but is empty.
        EXPECT_EQ(itemsOf(results, u"pull-requests"_s).items.size(), 0);
        EXPECT_EQ(itemsOf(results, u"issues"_s).items.size(), 2);
        // The page itself was read and kept.
        EXPECT_EQ(run(local.store->notificationsPoll())->threads.size(), 3);
    }
}

// One full refresh of the three GitHub Pellans at one page, for an account with 50
// notification threads and 50 items per search, every pull request showing a CI status:
// one notifications page, one search request for the four searches, one subject request
// for the 50 threads, and one details request per three distinct pull requests listed.
TEST(GitHubSourceOverHttp, ARefreshCostsAFixedNumberOfRequests) {
    // For each case the searches list 50 pull requests, 50 issues and 50 threads. The case sets
    // which pull requests the threads name, and the count of requests to expect.
    const struct {
        const char* name;
        int firstThreadPull; // the thread subjects are pull requests from here
        qsizetype requests;
    } cases[] = {
        // Threads about other pull requests than the 50 listed: 100 to detail, 34 requests.
        {"distinctPullRequests", 1001, 1 + 1 + 1 + 34},
        // Threads about the 50 listed pull requests: detailed once, 17 requests.
        {"sharedPullRequests", 1, 1 + 1 + 1 + 17},
    };
    for (const auto& scenario : cases) {
        LocalGitHub local;
        local.github.setSearch(authored, local.pullRequests(1, 50, 0));
        local.github.setSearch(reviewRequested, local.pullRequests(101, 50, 100));
        local.github.setSearch(assigned, local.pullRequests(201, 50, 200));
        local.github.setSearch(assignedIssues, local.issues(301, 50));
        // In the distinct case, details for pull requests 1001-1050 must be registered separately.
        // In the shared case, the authored batch has already registered 1-50.
        if (scenario.firstThreadPull != 1)
            local.pullRequests(scenario.firstThreadPull, 50, 300);
        local.addThreads(local.pullThreads(scenario.firstThreadPull, 50));

        const Results results = run(local.source().fetchItems(gitHubPellans));

        // requestCount counts every request the server received, whether or not the fake logged
        // it. Distinct: 1 page + 1 search + 1 subjects + 100 pull requests / 3 rounded up (34) =
        // 37.
        EXPECT_EQ(local.server.requestCount(), scenario.requests) << scenario.name;
        EXPECT_EQ(local.github.count(Kind::notifications), 1) << scenario.name;
        EXPECT_EQ(local.github.count(Kind::search), 1) << scenario.name;
        EXPECT_EQ(local.github.count(Kind::resources), 1) << scenario.name;
        for (const Pellan& pellan : gitHubPellans)
            EXPECT_EQ(itemsOf(results, pellan.id).items.size(), 50) << scenario.name;
    }
}

} // namespace githubsourceoverhttptest
