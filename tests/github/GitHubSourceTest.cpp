// The GitHub source as the engine sees it: filling the GitHub Pellans, and the thread
// operations handed to the REST layer.

#include "core/persistence/InMemoryStore.h"
#include "tests/github/SourceFixtures.h"
#include "tests/testsupport/Async.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace githubsourcetest {

using Kind = FakeGitHub::Kind;
using Results = QMap<QString, SourceResult>;

// These are search strings under which this file registers answers with setSearch.
const QString assignedIssues = u"is:issue is:open assignee:@me archived:false sort:updated-desc"_s;
const QString authored = u"is:pr is:open author:@me archived:false sort:updated-desc"_s;

// A missing or failed result records a non-fatal failure and falls back to an empty static Items,
// so the assertions that follow also fail.
const SourceResult::Items& itemsOf(const Results& results, const QString& id) {
    static const SourceResult::Items none;
    const auto it = results.constFind(id);
    if (it == results.cend() || !it->asItems()) {
        ADD_FAILURE() << id.toStdString() << " has no items";
        return none;
    }
    return *it->asItems();
}

// Pull-request threads numbered from 1, one minute apart, newest first.
void addPullThreads(FakeGitHub& github, int count) {
    // Thread n is updated n minutes before noon and uses n as both its thread id and its number,
    // so the first thread is the newest.
    const QDateTime noon = date("2024-05-01T12:00:00Z");
    for (int n = 1; n <= count; ++n) {
        const QByteArray updated = noon.addSecs(-60 * n).toString(Qt::ISODate).toLatin1();
        github.threads.append(
            github.thread(QString::number(n), "PullRequest", n, updated.constData()));
    }
}

const QList<Pellan> gitHubPellans{Pellan::notifications(), Pellan::pullRequests(),
                                  Pellan::issues()};

TEST(GitHubFetchItems, NoPellansAskNothing) {
    SourceRig rig;
    // An empty Pellan list yields an empty map and sends nothing.
    EXPECT_TRUE(run(rig.source().fetchItems({})).isEmpty());
    EXPECT_EQ(rig.transport->requestCount(), 0);
}

TEST(GitHubFetchItems, OnlyNotificationsSendsNoSearch) {
    SourceRig rig;
    addPullThreads(rig.github, 3);
    // Only pull request 2 is registered with a rollup. It surfaces as index 1, the second-newest
    // thread.
    rig.github.add(pullRequestNode(rig.github.pullUrl(2), 2, "2024-05-01T09:00:00Z"),
                   rollupWithCounts("SUCCESS", 2, 0));

    const Results results = run(rig.source().fetchItems({Pellan::notifications()}));

    EXPECT_EQ(results.keys(), QList<QString>{u"notifications"_s});
    const auto& notifications = itemsOf(results, u"notifications"_s);
    ASSERT_EQ(notifications.items.size(), 3);
    EXPECT_EQ(notifications.cutOff, std::nullopt);
    EXPECT_EQ(notifications.items.at(1).checks, (Checks{2, 2}));
    EXPECT_EQ(notifications.items.at(1).threadId, u"2"_s);
    // A run with only notifications reads the page, then the subjects, then the details, and sends
    // no search request.
    EXPECT_EQ(rig.github.log, (QList<Kind>{Kind::notifications, Kind::resources, Kind::details}));
}

TEST(GitHubFetchItems, RunsBothBranchesAtOnce) {
    SourceRig rig;
    addPullThreads(rig.github, 1);
    rig.github.setSearch(assignedIssues,
                         {issueNode(rig.github.issueUrl(1), 1, "2024-05-01T09:00:00Z")});
    Gate gate;
    // The gate holds every transport answer, so settle can only let requests go out, not come
    // back.
    rig.transport->holdAnswersAt(&gate);
    GitHubSource source = rig.source();

    QCoro::Task<Results> fetching =
        source.fetchItems({Pellan::notifications(), Pellan::issues()}, {}, {});
    settle();

    // Neither branch waits for the other's answer.
    EXPECT_EQ(rig.github.log, (QList<Kind>{Kind::search, Kind::notifications}));
    gate.open();
    const Results results = run(std::move(fetching));
    EXPECT_EQ(itemsOf(results, u"issues"_s).items.size(), 1);
    EXPECT_EQ(itemsOf(results, u"notifications"_s).items.size(), 1);
}

TEST(GitHubFetchItems, WithoutATokenEveryPellanNeedsSignIn) {
    SourceRig rig;
    // An empty token stands for no sign-in here.
    rig.tokens = std::make_shared<MemoryTokenStore>(u""_s);
    addPullThreads(rig.github, 3);

    const Results results = run(rig.source().fetchItems(gitHubPellans));

    for (const Pellan& pellan : gitHubPellans)
        EXPECT_EQ(results.value(pellan.id), SourceResult::failed(SourceFailure::needsSignIn))
            << pellan.id.toStdString();
    EXPECT_EQ(rig.transport->requestCount(), 0);
    // Besides sending no request, the source never loads the stored notifications.
    EXPECT_EQ(rig.notifications->loads, 0);
}

TEST(GitHubFetchItems, FailedDetailsFailEveryPellanListingThatPullRequest) {
    SourceRig rig;
    addPullThreads(rig.github, 1);
    const QJsonObject shared = pullRequestNode(rig.github.pullUrl(1), 1, "2024-05-01T09:00:00Z");
    rig.github.add(shared);
    rig.github.setSearch(authored, {shared});
    rig.github.setSearch(assignedIssues,
                         {issueNode(rig.github.issueUrl(2), 2, "2024-05-01T09:00:00Z")});
    // Every details answer is a 403 that reports the rate limit as used up.
    rig.github.overrides[Kind::details] = {HTTPResponse{403, {{"x-ratelimit-remaining", "0"}}, {}}};

    const Results results = run(rig.source().fetchItems(gitHubPellans));

    // The one failed details request fails every Pellan that lists pull request 1. Issues lists
    // only an issue, so it still succeeds.
    EXPECT_EQ(results.value(u"notifications"_s), SourceResult::failed(SourceFailure::rateLimited));
    EXPECT_EQ(results.value(u"pull-requests"_s), SourceResult::failed(SourceFailure::rateLimited));
    EXPECT_EQ(itemsOf(results, u"issues"_s).items.size(), 1);
    EXPECT_EQ(rig.github.count(Kind::details), 1); // one URL, asked once for both Pellans
}

TEST(GitHubFetchItems, RollupsApplyToEveryPellanAlike) {
    SourceRig rig;
    addPullThreads(rig.github, 1);
    const QJsonObject shared = pullRequestNode(rig.github.pullUrl(1), 1, "2024-05-01T09:00:00Z");
    // The same rollup backs both the thread and the search node, so both Pellans must show the
    // same checks and status.
    rig.github.add(shared, rollupWithCounts("FAILURE", 3, 1, 1, 1));
    rig.github.setSearch(authored, {shared});

    const Results results =
        run(rig.source().fetchItems({Pellan::notifications(), Pellan::pullRequests()}));

    const Item& thread = itemsOf(results, u"notifications"_s).items.at(0);
    const Item& listed = itemsOf(results, u"pull-requests"_s).items.at(0);
    EXPECT_EQ(thread.checks, (Checks{4, 6}));
    EXPECT_EQ(thread.ciStatus, CiStatus::failing);
    EXPECT_EQ(listed.checks, thread.checks);
    EXPECT_EQ(listed.ciStatus, thread.ciStatus);
}

TEST(GitHubFetchItems, NotificationsBeyondTheFirstPageAreMarked) {
    SourceRig rig;
    addPullThreads(rig.github, 60);

    // Two pages of 50 cover all 60 threads, so nothing is left to load and the cut-off is absent.
    const Results results =
        run(rig.source().fetchItems({Pellan::notifications()}, {{u"notifications"_s, 2}}, {}));

    const auto& notifications = itemsOf(results, u"notifications"_s);
    ASSERT_EQ(notifications.items.size(), 60);
    EXPECT_EQ(notifications.cutOff, std::nullopt);
    for (qsizetype i = 0; i < 60; ++i)
        EXPECT_EQ(notifications.items.at(i).beyondFirstPage,
                  i >= 50 ? std::optional(true) : std::nullopt)
            << i;
    // The 60 threads take exactly two page requests.
    EXPECT_EQ(rig.github.count(Kind::notifications), 2);
}

TEST(GitHubFetchItems, PollsThePagesAskedForNotifications) {
    const struct {
        QMap<QString, qint64> pages;
        qsizetype requests;
        std::optional<CutOff> cutOff;
    } cases[] = {
        {{}, 1, CutOff::loadMore()},
        {{{u"issues"_s, 3}}, 1, CutOff::loadMore()},
        {{{u"notifications"_s, 3}}, 3, CutOff::loadMore()},
        {{{u"notifications"_s, 4}}, 4, std::nullopt},
    };
    for (const auto& scenario : cases) {
        SourceRig rig;
        addPullThreads(rig.github, 170);
        const Results results =
            run(rig.source().fetchItems({Pellan::notifications()}, scenario.pages, {}));
        EXPECT_EQ(rig.github.count(Kind::notifications), scenario.requests);
        EXPECT_EQ(itemsOf(results, u"notifications"_s).cutOff, scenario.cutOff);
    }
}

// The store's two reads of done marks always throw. The unreachable co_return makes each method a
// coroutine, so the exception travels through the returned task instead of being thrown at the
// call.
class FailingMarksStore : public InMemoryStore {
public:
    FailingMarksStore()
        : InMemoryStore(Pellan::all(), {}, std::nullopt) {}
    QCoro::Task<DoneThreads> doneThreads() override {
        throw StorageError(u"unreadable"_s);
        co_return DoneThreads();
    }
    QCoro::Task<std::optional<QDateTime>> allDoneThrough() override {
        throw StorageError(u"unreadable"_s);
        co_return std::nullopt;
    }
};

// Unreadable done marks do not fail the refresh: both threads are still returned, and the poll is
// kept.
TEST(GitHubFetchItems, UnreadableDoneMarksCountAsNone) {
    SourceRig rig;
    addPullThreads(rig.github, 2);
    auto store = std::make_shared<FailingMarksStore>();
    GitHubSource source(rig.tokens, rig.transport, store, rig.clock.function(),
                        rig.sleeper.throwing());

    const Results results = run(source.fetchItems({Pellan::notifications()}));

    EXPECT_EQ(itemsOf(results, u"notifications"_s).items.size(), 2);
    const auto kept = run(store->notificationsPoll()); // the store keeps the poll
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->threads.size(), 2);
}

TEST(GitHubFetchItems, DoneMarksSteerThePaging) {
    SourceRig rig;
    // With 120 threads and the first 50 done, the source reads a second page.
    addPullThreads(rig.github, 120);
    // Every thread of the first page is marked done: one more page comes into view.
    for (int n = 1; n <= 50; ++n)
        rig.done.insert(QString::number(n), date("2024-05-01T12:00:00Z"));

    const Results results = run(rig.source().fetchItems({Pellan::notifications()}));

    EXPECT_EQ(rig.github.count(Kind::notifications), 2);
    // The source answers every thread: hiding those marked done is the engine's work.
    EXPECT_EQ(itemsOf(results, u"notifications"_s).items.size(), 100);
}

// ---- Thread operations ----

TEST(GitHubThreadOperations, NeedSignInWithoutAUsableToken) {
    // Both an empty token and a BrokenTokenStore must lead to needsSignIn for every operation,
    // with no request sent and no callback run.
    const std::shared_ptr<TokenStore> stores[] = {std::make_shared<MemoryTokenStore>(u""_s),
                                                  std::make_shared<BrokenTokenStore>()};
    for (const auto& tokens : stores) {
        SourceRig rig;
        rig.tokens = tokens;
        GitHubSource source = rig.source();
        const ActionResult signIn = ActionResult::failed(SourceFailure::needsSignIn);
        EXPECT_EQ(run(source.markThreadDone(u"1"_s)), signIn);
        EXPECT_EQ(run(source.markThreadRead(u"1"_s)), signIn);
        EXPECT_EQ(run(source.markAllThreadsRead()), signIn);
        EXPECT_EQ(run(source.unsubscribeFromThread(u"1"_s)), signIn);
        bool called = false;
        const CountResult counted = run(source.countEveryThread(
            [&called](qint64) -> QCoro::Task<void> {
                called = true;
                co_return;
            },
            [&called](QDateTime) -> QCoro::Task<bool> {
                called = true;
                co_return true;
            },
            {}));
        EXPECT_EQ(counted, CountResult::failed(SourceFailure::needsSignIn));
        EXPECT_FALSE(called);
        EXPECT_EQ(rig.transport->requestCount(), 0);
    }
}

TEST(GitHubThreadOperations, MarkDoneAnswersGitHubsRefusal) {
    SourceRig rig;
    // The queued answers are used in order: a 403 with Retry-After 30, then a 401, then a 204.
    rig.transport->answerJson(403, "{}", {{"Retry-After", "30"}});
    rig.transport->answerJson(401, "{}");
    rig.transport->answer(204);
    GitHubSource source = rig.source();

    EXPECT_EQ(run(source.markThreadDone(u"a/b"_s)),
              ActionResult::failed(SourceFailure::rateLimited, rig.clock.now().addSecs(30)));
    EXPECT_EQ(run(source.markThreadDone(u"a/b"_s)),
              ActionResult::failed(SourceFailure::needsSignIn));
    EXPECT_EQ(run(source.markThreadDone(u"a/b"_s)), ActionResult::succeeded());
    const HTTPRequest& request = rig.transport->requests().at(2);
    EXPECT_EQ(request.method, "DELETE");
    // The slash in the thread id a/b is percent-encoded into a single path segment.
    EXPECT_EQ(request.url, Url(u"https://api.github.com/notifications/threads/a%2Fb"_s));
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
}

TEST(GitHubThreadOperations, OnlyReadsAreAskedAgainAfterABadGateway) {
    SourceRig rig;
    rig.transport->answer(502);
    GitHubSource source = rig.source();
    // The 502 on the mark-done request is not retried: the transport sees exactly one request.
    EXPECT_EQ(run(source.markThreadDone(u"1"_s)), ActionResult::failed(SourceFailure::other));
    EXPECT_EQ(rig.transport->requestCount(), 1);

    rig.transport->answer(502);
    addPullThreads(rig.github, 2);
    const CountResult counted = run(source.countEveryThread(
        [](qint64) -> QCoro::Task<void> { co_return; }, Source::giveUpWhenPaused(), {}));
    ASSERT_NE(counted.asCounted(), nullptr);
    EXPECT_EQ(counted.asCounted()->threads.size(), 2);
    // The count of threads is a read, so after the 502 the page is asked again: 1 + 2 requests in
    // total.
    EXPECT_EQ(rig.transport->requestCount(), 3); // the 502, then the page again
}

TEST(GitHubThreadOperations, ReadAndUnsubscribeGoToTheirEndpoints) {
    SourceRig rig;
    // Every request is answered with 205. The expected results show that mark-read and unsubscribe
    // both accept it as success.
    rig.transport->setHandler([](const HTTPRequest&) -> FakeTransport::Answer {
        return HTTPResponse{205, {}, {}};
    });
    GitHubSource source = rig.source();
    EXPECT_EQ(run(source.markThreadRead(u"7"_s)), ActionResult::succeeded());
    EXPECT_EQ(run(source.unsubscribeFromThread(u"8"_s)), ActionResult::succeeded());
    const auto& requests = rig.transport->requests();
    // Mark-read sends one PATCH, and unsubscribe sends a PUT followed by a DELETE, three requests
    // in all.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.at(0).method, "PATCH");
    EXPECT_EQ(requests.at(0).url, Url(u"https://api.github.com/notifications/threads/7"_s));
    EXPECT_EQ(requests.at(1).method, "PUT");
    EXPECT_EQ(requests.at(2).method, "DELETE");
}

TEST(GitHubThreadOperations, LinearOperationsGiveTheDefaults) {
    SourceRig rig;
    GitHubSource source = rig.source();
    LinearFound found;
    for (int i = 0; i < 7; ++i)
        found.notifications.append(LinearNotification{QString::number(i), std::nullopt});
    bool called = false;

    // Linear operations on the GitHub source fail as other without running a callback or sending a
    // request. The seven notifications passed in reappear in the expected deletion failure.
    EXPECT_EQ(run(source.deleteLinearNotifications(found,
                                                   [&called](qint64) -> QCoro::Task<void> {
                                                       called = true;
                                                       co_return;
                                                   },
                                                   {})),
              BatchResult::failed(SourceFailure::other, {}, 7));
    EXPECT_EQ(run(source.markLinearInboxRead(
                  [&called](LinearFound) -> QCoro::Task<void> {
                      called = true;
                      co_return;
                  },
                  {})),
              BatchResult::failed(SourceFailure::other));
    EXPECT_EQ(run(source.findLinearDeletion(LinearDeletion::deleteRead, {})),
              FindResult::failed(SourceFailure::other));
    EXPECT_FALSE(called);
    EXPECT_EQ(rig.transport->requestCount(), 0);
}

} // namespace githubsourcetest
