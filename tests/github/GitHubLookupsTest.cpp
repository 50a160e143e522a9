// Looking items up by their web pages, and the check counts of pull requests.

#include "tests/github/SourceFixtures.h"
#include "tests/testsupport/Async.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace githublookupstest {

// The selection the details query is expected to carry for each pull request: the rollup state
// plus counts of check runs and status contexts by state, with `contexts(first: 0)` so the answer
// holds counts and no context nodes.
const QString rollupSelection = uR"(statusCheckRollup { state contexts(first: 0) {
  checkRunCount checkRunCountsByState { state count }
  statusContextCount statusContextCountsByState { state count }
} })"_s;

// Builds `count` consecutive pull request URLs on the fake GitHub from number `first`;
// urls(github, 10, 100) gives pulls 10 through 109.
QList<Url> urls(const FakeGitHub& github, int first, int count) {
    QList<Url> list;
    for (int i = 0; i < count; ++i)
        list.append(Url(github.pullUrl(first + i)));
    return list;
}

// A bare pull request item carrying only kind, URL and CI status; the pending default makes it one
// whose checks pullRequestDetails asks for, and std::nullopt makes one it skips.
Item pullRequest(const QString& url, std::optional<CiStatus> ci = CiStatus::pending) {
    Item item;
    item.kind = ItemKind::pullRequest;
    item.url = Url(url);
    item.ciStatus = ci;
    return item;
}

// Reads the "variables" object from a GraphQL request body; its size tells how many URLs one
// request carried.
QJsonObject variablesOf(const HTTPRequest& request) {
    return QJsonDocument::fromJson(request.body)[u"variables"_s].toObject();
}

// Each URL gets its own `$uN` variable and `lN` alias by position, both asking the item and issue
// fragments, with the fragment definitions after a newline.
TEST(GitHubLookupQuery, AsksEachUrlAsAResource) {
    const auto query = GitHubSourceParts::lookupQuery(
        {Url(u"https://github.com/o/r/pull/1"_s), Url(u"https://github.com/o/r/issues/2"_s)});
    EXPECT_EQ(query.text, u"query($u0: URI!, $u1: URI!) { l0: resource(url: $u0) { ...item "
                          "...issue } l1: resource(url: $u1) { ...item ...issue } }\n"_s +
                              expectedItemFragments());
    EXPECT_EQ(query.variables,
              (QMap<QString, QString>{{u"u0"_s, u"https://github.com/o/r/pull/1"_s},
                                      {u"u1"_s, u"https://github.com/o/r/issues/2"_s}}));
}

// Unlike the lookup, aliases are `cN`, the selection sits in an inline fragment on PullRequest so
// other resources select nothing, and no fragment definitions follow.
TEST(GitHubDetailsQuery, AsksOnlyForTheCheckCounts) {
    const auto query = GitHubSourceParts::detailsQuery(
        {Url(u"https://github.com/o/r/pull/1"_s), Url(u"https://github.com/o/r/pull/2"_s)});
    EXPECT_EQ(query.text, u"query($u0: URI!, $u1: URI!) { c0: resource(url: $u0) { ... on "
                          "PullRequest { url "_s +
                              rollupSelection +
                              u" } } c1: resource(url: $u1) { ... on PullRequest { url "_s +
                              rollupSelection + u" } } }"_s);
    EXPECT_EQ(query.variables,
              (QMap<QString, QString>{{u"u0"_s, u"https://github.com/o/r/pull/1"_s},
                                      {u"u1"_s, u"https://github.com/o/r/pull/2"_s}}));
}

TEST(GitHubLookUpItems, AsksAHundredUrlsARequestInTheGivenOrder) {
    SourceRig rig;
    // 250 URLs must become chunks of 100, 100 and 50, each starting with the URL at its offset in
    // the asked list.
    const QList<Url> asked = urls(rig.github, 1, 250);

    const LookupResult result = run(rig.source().lookUpItems(asked, {}));

    EXPECT_EQ(result, LookupResult(QList<Item>())); // GitHub found none of them
    // With nothing found no details request follows, so these three are all lookup chunks.
    ASSERT_EQ(rig.transport->requestCount(), 3);
    const int sizes[] = {100, 100, 50};
    for (int chunk = 0; chunk < 3; ++chunk) {
        const QJsonObject variables = variablesOf(rig.transport->requests().at(chunk));
        EXPECT_EQ(variables.size(), sizes[chunk]);
        EXPECT_EQ(variables[u"u0"_s], asked.at(chunk * 100).text());
    }
}

TEST(GitHubLookUpItems, AnswersWhatGitHubFoundWithItsChecks) {
    SourceRig rig;
    rig.github.add(pullRequestNode(rig.github.pullUrl(1), 1, "2024-05-01T10:00:00Z", "FAILURE"),
                   rollupWithCounts("FAILURE", 3, 1));
    rig.github.add(issueNode(rig.github.issueUrl(2), 2, "2024-05-01T10:00:00Z"));
    rig.github.add(discussionNode(rig.github.webOrigin + u"/o/r/discussions/3"_s, 3, u"Q"_s,
                                  "2024-05-01T10:00:00Z"));

    // Asked in this order: a pull the fake lacks, issue 2, pull 1 and the discussion; the answer
    // keeps the asking order of what was found, so issue 2 comes before pull 1.
    const LookupResult result = run(rig.source().lookUpItems(
        {Url(rig.github.pullUrl(9)), Url(rig.github.issueUrl(2)), Url(rig.github.pullUrl(1)),
         Url(rig.github.webOrigin + u"/o/r/discussions/3"_s)},
        {}));

    const auto* items = std::get_if<QList<Item>>(&result);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 2); // #9 is gone, and a resource alias finds no discussion
    EXPECT_EQ(items->at(0).number, 2);
    EXPECT_EQ(items->at(1).number, 1);
    EXPECT_EQ(items->at(1).ciStatus, CiStatus::failing);
    // Checks{3, 4} is the successful count over the total, read from the rollup the fake holds for
    // pull 1.
    EXPECT_EQ(items->at(1).checks, (Checks{3, 4}));
    // The details request comes only after the lookup, since only found pull requests are asked
    // about.
    EXPECT_EQ(rig.github.log,
              (QList<FakeGitHub::Kind>{FakeGitHub::Kind::resources, FakeGitHub::Kind::details}));
}

TEST(GitHubLookUpItems, FailsWholeWhenAChunkFails) {
    // Two ways the second chunk can fail: a 200 without "data" reads as other, a 403 with
    // retry-after as rateLimited; either one fails the whole lookup.
    const std::pair<HTTPResponse, SourceFailure> cases[] = {
        {HTTPResponse{200, {}, "{}"}, SourceFailure::other}, // no data
        {HTTPResponse{403, {{"retry-after", "5"}}, {}}, SourceFailure::rateLimited},
    };
    for (const auto& scenario : cases) {
        SourceRig rig;
        rig.github.add(issueNode(rig.github.issueUrl(1), 1, "2024-05-01T10:00:00Z"));
        const HTTPResponse second = scenario.first;
        int requests = 0;
        rig.transport->setHandler([&](const HTTPRequest& request) -> FakeTransport::Answer {
            // Only the second request, the second chunk, gets the scripted answer; every other
            // request reaches the fake GitHub.
            if (++requests == 2)
                return second;
            return rig.github.answer(request);
        });
        // One found URL plus 100 more makes 101, so the lookup needs a second chunk holding just
        // the last URL.
        QList<Url> asked{Url(rig.github.issueUrl(1))}; // found by the first chunk
        asked.append(urls(rig.github, 10, 100));

        // Although the first chunk found the issue, the result is the failure, not a partial list.
        EXPECT_EQ(run(rig.source().lookUpItems(asked, {})), LookupResult(scenario.second));
        // No details request follows the failed chunk.
        EXPECT_EQ(requests, 2);
    }
}

TEST(GitHubLookUpItems, FailsWhenAFoundPullRequestsDetailsFail) {
    SourceRig rig;
    rig.github.add(pullRequestNode(rig.github.pullUrl(1), 1, "2024-05-01T10:00:00Z"));
    // The found pull request has a CI status, so a details request is sent; its 429 with
    // Retry-After turns the whole lookup into rateLimited.
    rig.github.overrides[FakeGitHub::Kind::details] = {
        HTTPResponse{429, {{"Retry-After", "60"}}, {}}};

    EXPECT_EQ(run(rig.source().lookUpItems({Url(rig.github.pullUrl(1))}, {})),
              LookupResult(SourceFailure::rateLimited));
}

TEST(GitHubLookUpItems, NothingToLookUpSendsNothing) {
    SourceRig rig;
    // Empty input must answer an empty list without any request, even with a BrokenTokenStore in
    // place.
    rig.tokens = std::make_shared<BrokenTokenStore>();
    EXPECT_EQ(run(rig.source().lookUpItems({}, {})), LookupResult(QList<Item>()));
    EXPECT_EQ(rig.transport->requestCount(), 0);
}

TEST(GitHubPullRequestDetails, AskOnceForEachPullRequestThatShowsACiStatus) {
    SourceRig rig;
    QList<Item> items;
    // Pull 3 appears twice but is asked about once.
    for (const int number : {7, 3, 12, 3, 5, 9, 1})
        items.append(pullRequest(rig.github.pullUrl(number)));
    Item issue = pullRequest(rig.github.issueUrl(4));
    issue.kind = ItemKind::issue;
    Item withChecks = pullRequest(rig.github.pullUrl(8));
    withChecks.checks = Checks{1, 1};
    // The issue, the pull without a CI status and the pull that already has checks are not asked
    // about, leaving six URLs.
    items << issue << pullRequest(rig.github.pullUrl(6), std::nullopt) << withChecks;

    const auto details = run(rig.parts().pullRequestDetails(items));

    // The fake GitHub knows none of these pulls, so no rollups and no failures come back.
    EXPECT_EQ(details, GitHubSourceParts::PullRequestDetails());
    // Six URLs at three a request in this rig make two requests.
    ASSERT_EQ(rig.transport->requestCount(), 2);
    // Sorted by their text: …/pull/1, …/pull/12, …/pull/3, …/pull/5, …/pull/7, …/pull/9.
    const QStringList expected{u"1"_s, u"12"_s, u"3"_s, u"5"_s, u"7"_s, u"9"_s};
    // i / 3 picks the request and i % 3 the variable: i = 4 reads `u1` of the second request,
    // expected to be pull 7.
    for (int i = 0; i < 6; ++i) {
        const QJsonObject variables = variablesOf(rig.transport->requests().at(i / 3));
        EXPECT_EQ(variables.size(), 3);
        EXPECT_EQ(variables[u"u"_s + QString::number(i % 3)],
                  rig.github.pullUrl(expected.at(i).toInt()));
    }
}

TEST(GitHubPullRequestDetails, RecordFailuresPerUrl) {
    SourceRig rig;
    QList<Item> items;
    for (int number = 1; number <= 9; ++number) {
        items.append(pullRequest(rig.github.pullUrl(number)));
        rig.github.add(pullRequestNode(rig.github.pullUrl(number), number, "2024-05-01T10:00:00Z"),
                       rollupWithCounts("SUCCESS", 1, 0));
    }
    // Chunks: 1-3 answered 500, 4-6 answered, 7-9 offline.
    rig.github.overrides[FakeGitHub::Kind::details] = {HTTPResponse{500, {}, {}}};
    int requests = 0;
    rig.transport->setHandler([&](const HTTPRequest& request) -> FakeTransport::Answer {
        // The third request throws a TransportError of kind other, which the test expects to
        // surface as offline.
        if (++requests == 3)
            return TransportError(TransportError::Kind::other, u"down"_s);
        return rig.github.answer(request);
    });

    const auto details = run(rig.parts().pullRequestDetails(items));

    // Three requests: the thrown error comes on the last chunk, so nothing is left unasked here.
    EXPECT_EQ(requests, 3);
    EXPECT_EQ(details.rollups.keys(),
              (QList<Url>{Url(rig.github.pullUrl(4)), Url(rig.github.pullUrl(5)),
                          Url(rig.github.pullUrl(6))}));
    // Offline stops the details: every URL without a rollup gets it, even those that had
    // failed otherwise before.
    QMap<Url, SourceFailure> expected;
    for (int number : {1, 2, 3, 7, 8, 9})
        expected.insert(Url(rig.github.pullUrl(number)), SourceFailure::offline);
    EXPECT_EQ(details.failures, expected);
}

TEST(GitHubPullRequestDetails, AnOfflineChunkFailsEveryUrlWithoutARollup) {
    SourceRig rig;
    QList<Item> items;
    for (int number = 1; number <= 9; ++number)
        items.append(pullRequest(rig.github.pullUrl(number)));
    // The queued answers serve requests in order: 500 for the first chunk, the thrown error for
    // the second.
    rig.transport->answer(500);
    rig.transport->fail(TransportError(TransportError::Kind::other, u"down"_s));

    const auto details = run(rig.parts().pullRequestDetails(items));

    // The first chunk's "other" is replaced too, and the third chunk is never asked.
    EXPECT_EQ(rig.transport->requestCount(), 2);
    // Nine failures: three from the 500 chunk, three from the thrown chunk and three that were
    // never asked.
    EXPECT_EQ(details.failures.size(), 9);
    for (const SourceFailure failure : details.failures)
        EXPECT_EQ(failure, SourceFailure::offline);
}

TEST(GitHubPullRequestDetails, ReadErrorsBesideTheData) {
    // Each case pairs an errors array with the chunk positions expected to fail as other; the data
    // is the same in every case.
    const struct {
        const char* name;
        const char* errors;
        QList<int> failed; // positions in the chunk
    } cases[] = {
        {"notFound", R"([{"type":"NOT_FOUND","path":["c1"]}])", {}},
        {"otherForOneAlias", R"([{"type":"FORBIDDEN","path":["c1","url"]}])", {1}},
        {"withoutType", R"([{"path":["c2"]}])", {2}},
        {"withoutPath", R"([{"type":"FORBIDDEN"}])", {0, 1, 2}},
        {"withAnUnknownAlias", R"([{"type":"FORBIDDEN","path":["c7"]}])", {}},
    };
    for (const auto& scenario : cases) {
        SourceRig rig;
        const QList<Item> items{pullRequest(rig.github.pullUrl(1)),
                                pullRequest(rig.github.pullUrl(2)),
                                pullRequest(rig.github.pullUrl(3))};
        // Both c0 and c1 answer this same object naming pull 1, yet the rollups are keyed by the
        // first and second items: the alias, not the answered url, decides which item a rollup
        // belongs to.
        const QByteArray rollup =
            R"({"url":"https://github.com/o/r/pull/1","statusCheckRollup":{"state":"SUCCESS"}})";
        // c2 comes back null; without an error naming it, that is neither a rollup nor a failure.
        rig.transport->answer(200, R"({"data":{"c0":)" + rollup + R"(,"c1":)" + rollup +
                                       R"(,"c2":null},"errors":)" + scenario.errors + "}");

        const auto details = run(rig.parts().pullRequestDetails(items));

        QMap<Url, SourceFailure> expected;
        for (const int position : scenario.failed)
            expected.insert(items.at(position).url, SourceFailure::other);
        EXPECT_EQ(details.failures, expected) << scenario.name;
        // In every case c0 and c1 keep their rollups, even when an error also fails c1.
        EXPECT_EQ(details.rollups.keys(), (QList<Url>{items.at(0).url, items.at(1).url}))
            << scenario.name;
    }
}

// Rollup state maps to CI status and, where context counts exist, to Checks of successes over the
// total; items without a rollup pass through unchanged.
TEST(GitHubApplyChecks, SetsTheStatusAndCountsOfItemsWithARollup) {
    // No status contexts, as an empty list: GCC 12 at -O2 takes an absent list inside a
    // Rollup that is copied for one read uninitialised.
    const Node::Rollup counted{
        u"SUCCESS"_s,
        Node::Contexts{4, QList<Node::Contexts::CountByState>{{u"SUCCESS"_s, 3}, {u"FAILURE"_s, 1}},
                       0, QList<Node::Contexts::CountByState>{}}};
    // A known state without contexts sets the status but leaves checks empty.
    const Node::Rollup bare{u"FAILURE"_s, std::nullopt};
    // A state outside the known ones clears the CI status.
    const Node::Rollup unknown{u"STALE"_s, std::nullopt};
    QList<Item> items{pullRequest(u"https://github.com/o/r/pull/1"_s),
                      pullRequest(u"https://github.com/o/r/pull/2"_s),
                      pullRequest(u"https://github.com/o/r/pull/3"_s),
                      pullRequest(u"https://github.com/o/r/pull/4"_s)};
    // Prior checks on the third item show that an unknown state clears them too.
    items[2].checks = Checks{1, 2};

    const QList<Item> applied = GitHubSourceParts::applyChecks(
        {{items.at(0).url, counted}, {items.at(1).url, bare}, {items.at(2).url, unknown}}, items);

    ASSERT_EQ(applied.size(), 4);
    EXPECT_EQ(applied.at(0).ciStatus, CiStatus::passing);
    // Three SUCCESS check runs over a total of 4 check runs plus 0 status contexts.
    EXPECT_EQ(applied.at(0).checks, (Checks{3, 4}));
    EXPECT_EQ(applied.at(1).ciStatus, CiStatus::failing);
    EXPECT_EQ(applied.at(1).checks, std::nullopt);
    EXPECT_EQ(applied.at(2).ciStatus, std::nullopt);
    EXPECT_EQ(applied.at(2).checks, std::nullopt);
    EXPECT_EQ(applied.at(3), items.at(3));
}

} // namespace githublookupstest
