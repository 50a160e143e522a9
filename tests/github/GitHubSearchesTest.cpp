// The search Pellans: the searches of every Pellan share one request per pass, and each
// Pellan's lists are merged, marked and cut.

#include "tests/github/SourceFixtures.h"
#include "tests/testsupport/Async.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace githubsearchestest {

// The texts the built-in Pellans are expected to search: the pull-requests Pellan's three queries
// and the issues Pellan's one.
const QString authored = u"is:pr is:open author:@me archived:false sort:updated-desc"_s;
const QString reviewRequested =
    u"is:pr is:open review-requested:@me archived:false sort:updated-desc"_s;
const QString assigned = u"is:pr is:open assignee:@me archived:false sort:updated-desc"_s;
const QString assignedIssues = u"is:issue is:open assignee:@me archived:false sort:updated-desc"_s;

// Expected text of one search alias: alias f<key>, query variable $q<key>, page size `first` and,
// on later passes, a cursor $a<key>; key "0_1" is the first Pellan's second query.
QString searchField(const QString& key, int first, bool after = false) {
    return u"f"_s + key + u": search(query: $q"_s + key + u", type: ISSUE, first: "_s +
           QString::number(first) + (after ? u", after: $a"_s + key : QString()) +
           u") { issueCount nodes { ...item ...issue } pageInfo { hasNextPage endCursor } }"_s;
}

// `count` pull requests numbered from `first`; the i-th was updated `step` × i + `offset`
// minutes before noon, so the lists come newest first as GitHub sorts them.
QList<QJsonObject> pullRequests(const FakeGitHub& github, int first, int count, int step = 3,
                                int offset = 0) {
    QList<QJsonObject> nodes;
    const QDateTime noon = date("2024-05-01T12:00:00Z");
    for (int i = 0; i < count; ++i) {
        const QByteArray updated =
            noon.addSecs(-60 * qint64(step * i + offset)).toString(Qt::ISODate).toLatin1();
        nodes.append(pullRequestNode(github.pullUrl(first + i), first + i, updated.constData()));
    }
    return nodes;
}

// `count` issues numbered from `first`, the i-th updated i minutes before noon, newest first.
QList<QJsonObject> issues(const FakeGitHub& github, int first, int count) {
    QList<QJsonObject> nodes;
    const QDateTime noon = date("2024-05-01T12:00:00Z");
    for (int i = 0; i < count; ++i) {
        const QByteArray updated = noon.addSecs(-60 * qint64(i)).toString(Qt::ISODate).toLatin1();
        nodes.append(issueNode(github.issueUrl(first + i), first + i, updated.constData()));
    }
    return nodes;
}

// Looks up a Pellan's items; a missing or failed result adds a non-fatal failure and yields a
// shared empty list, so the rest of the test still runs.
const SourceResult::Items& itemsOf(const QMap<QString, SourceResult>& results, const QString& id) {
    static const SourceResult::Items none;
    const auto it = results.constFind(id);
    if (it == results.cend() || !it->asItems()) {
        ADD_FAILURE() << id.toStdString() << " has no items";
        return none;
    }
    return *it->asItems();
}

TEST(GitHubSearchQuery, FirstPassOfPullRequestsAndIssues) {
    SourceRig rig;
    // With step 3 and offsets 0, 1 and 2 the three lists interleave by time: 1, 101, 201, 2, 102
    // and so on.
    rig.github.setSearch(authored, pullRequests(rig.github, 1, 50, 3, 0));
    rig.github.setSearch(reviewRequested, pullRequests(rig.github, 101, 50, 3, 1));
    rig.github.setSearch(assigned, pullRequests(rig.github, 201, 50, 3, 2));
    // The issues search reports 80 matches while holding 50.
    rig.github.setSearch(assignedIssues, issues(rig.github, 1, 50), 80);

    const auto results =
        run(rig.parts().searchResults({Pellan::pullRequests(), Pellan::issues()}, {}));

    ASSERT_EQ(rig.documents().size(), 1); // every search had what it wanted
    // Keys number the Pellans by position; a Pellan's later queries add _1, _2, so the three pull
    // request searches are 0, 0_1 and 0_2 and the issues search is 1.
    const QString expected =
        u"query($q0: String!, $q0_1: String!, $q0_2: String!, $q1: String!) { "_s +
        searchField(u"0"_s, 50) + u' ' + searchField(u"0_1"_s, 50) + u' ' +
        searchField(u"0_2"_s, 50) + u' ' + searchField(u"1"_s, 50) + u" }\n"_s +
        expectedItemFragments();
    EXPECT_EQ(rig.documents().at(0), expected);
    EXPECT_EQ(rig.github.graphQLBodies.at(0).value(u"variables"_s).toObject(),
              (QJsonObject{{u"q0"_s, authored},
                           {u"q0_1"_s, reviewRequested},
                           {u"q0_2"_s, assigned},
                           {u"q1"_s, assignedIssues}}));

    // The 50 most recently updated of the 150 pull requests, newest first.
    const auto& pulls = itemsOf(results, u"pull-requests"_s);
    ASSERT_EQ(pulls.items.size(), 50);
    EXPECT_EQ(pulls.items.at(0).number, 1);
    EXPECT_EQ(pulls.items.at(1).number, 101);
    EXPECT_EQ(pulls.items.at(2).number, 201);
    EXPECT_EQ(pulls.items.at(3).number, 2);
    EXPECT_TRUE(
        std::is_sorted(pulls.items.cbegin(), pulls.items.cend(),
                       [](const Item& a, const Item& b) { return a.updatedAt > b.updatedAt; }));
    // 150 candidates cut to 50, so more can be loaded.
    EXPECT_EQ(pulls.cutOff, CutOff::loadMore(50));
    for (const Item& item : pulls.items)
        EXPECT_EQ(item.beyondFirstPage, std::nullopt);

    // One search keeps GitHub's order; GitHub counts more than it gave.
    const auto& found = itemsOf(results, u"issues"_s);
    ASSERT_EQ(found.items.size(), 50);
    EXPECT_EQ(found.items.at(0).number, 1);
    EXPECT_EQ(found.cutOff, CutOff::loadMore(50));
}

TEST(GitHubSearchQuery, LaterPassesContinueAfterTheCursor) {
    // A search already holding 100 of 150 wanted asks the 50 left, after its cursor; one holding
    // 30 of 1000 asks a full page of 100 with no cursor, as its `after` is unset.
    GitHubSourceParts::PagedSearch search;
    search.key = u"0_1"_s;
    search.query = reviewRequested;
    search.wanted = 150;
    search.nodes = QList<std::optional<Node>>(100, std::nullopt);
    search.after = u"Y3Vyc29y"_s;
    GitHubSourceParts::PagedSearch other;
    other.key = u"1"_s;
    other.query = assignedIssues;
    other.wanted = 1000;
    other.nodes = QList<std::optional<Node>>(30, Node());

    const auto query = GitHubSourceParts::searchQuery({search, other});

    EXPECT_EQ(query.text, u"query($q0_1: String!, $a0_1: String!, $q1: String!) { "_s +
                              searchField(u"0_1"_s, 50, true) + u' ' + searchField(u"1"_s, 100) +
                              u" }\n"_s + expectedItemFragments());
    // Only the search with a cursor adds an $a variable.
    EXPECT_EQ(query.variables, (QMap<QString, QString>{{u"q0_1"_s, reviewRequested},
                                                       {u"a0_1"_s, u"Y3Vyc29y"_s},
                                                       {u"q1"_s, assignedIssues}}));
}

TEST(GitHubSearchText, TrimsTheQueryAndNamesTheKind) {
    // Leading and trailing whitespace goes, the kind qualifier is put first and the sort order
    // last.
    EXPECT_EQ(GitHubSourceParts::searchText(PellanKind::pullRequests, u"  is:open label:x \n"_s),
              u"is:pr is:open label:x sort:updated-desc"_s);
    EXPECT_EQ(GitHubSourceParts::searchText(PellanKind::issues, u"\tis:open\r\n"_s),
              u"is:issue is:open sort:updated-desc"_s);
}

TEST(GitHubSearchText, WantsFiftyAPageUpToAThousand) {
    // Pages times 50, capped at 1000: 3 pages want 150, 20 and above want 1000, and 0 still wants
    // one page.
    EXPECT_EQ(GitHubSourceParts::wantedCount(1), 50);
    EXPECT_EQ(GitHubSourceParts::wantedCount(3), 150);
    EXPECT_EQ(GitHubSourceParts::wantedCount(20), 1000);
    EXPECT_EQ(GitHubSourceParts::wantedCount(25), 1000);
    // The largest qint64 still gives the cap.
    EXPECT_EQ(GitHubSourceParts::wantedCount(std::numeric_limits<qint64>::max()), 1000);
    EXPECT_EQ(GitHubSourceParts::wantedCount(0), 50);
}

TEST(GitHubSearches, ThreePagesTakeTwoPassesAndMarkWhatIsBeyondTheFirst) {
    SourceRig rig;
    rig.github.setSearch(assignedIssues, issues(rig.github, 1, 400));

    // 3 pages want 150: the first pass asks a full page of 100, the second the 50 left after the
    // cursor.
    const auto results = run(rig.parts().searchResults({Pellan::issues()}, {{u"issues"_s, 3}}));

    ASSERT_EQ(rig.documents().size(), 2);
    EXPECT_TRUE(rig.documents().at(0).contains(searchField(u"0"_s, 100)));
    EXPECT_TRUE(rig.documents().at(1).contains(searchField(u"0"_s, 50, true)));
    // The cursor the fake GitHub gave after its first 100 nodes is sent as $a0.
    EXPECT_EQ(rig.github.graphQLBodies.at(1)[u"variables"_s][u"a0"_s], u"100"_s);
    const auto& found = itemsOf(results, u"issues"_s);
    ASSERT_EQ(found.items.size(), 150);
    EXPECT_EQ(found.cutOff, CutOff::loadMore(150));
    // Items from the 51st on lie past the first page of the search and are marked.
    for (qsizetype i = 0; i < found.items.size(); ++i)
        EXPECT_EQ(found.items.at(i).beyondFirstPage, i >= 50 ? std::optional(true) : std::nullopt)
            << i;
}

TEST(GitHubSearches, StopAtAThousand) {
    SourceRig rig;
    rig.github.setSearch(assignedIssues, issues(rig.github, 1, 1200));

    // 25 pages want more than the cap: ten passes of 100 reach 1000, and the cut-off says loading
    // stops rather than offering more.
    const auto results = run(rig.parts().searchResults({Pellan::issues()}, {{u"issues"_s, 25}}));

    ASSERT_EQ(rig.documents().size(), 10);
    for (const QString& document : rig.documents())
        EXPECT_TRUE(document.contains(u"type: ISSUE, first: 100"_s));
    const auto& found = itemsOf(results, u"issues"_s);
    EXPECT_EQ(found.items.size(), 1000);
    EXPECT_EQ(found.cutOff, CutOff::stops(1000));

    // Fewer matches than wanted: everything, and nothing more to load.
    SourceRig few;
    few.github.setSearch(assignedIssues, issues(few.github, 1, 40));
    const auto all = run(few.parts().searchResults({Pellan::issues()}, {}));
    EXPECT_EQ(itemsOf(all, u"issues"_s).items.size(), 40);
    EXPECT_EQ(itemsOf(all, u"issues"_s).cutOff, std::nullopt);
}

// A GraphQL answer body putting each given alias under "data".
QByteArray searchAnswer(const QMap<QString, QJsonValue>& aliases) {
    QJsonObject data;
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        data.insert(it.key(), it.value());
    return QJsonDocument(QJsonObject{{u"data"_s, data}}).toJson(QJsonDocument::Compact);
}

// One alias's search value: the reported issueCount, the nodes and the page info.
QJsonObject searchValue(const QList<QJsonObject>& nodes, bool hasNextPage, const QString& cursor,
                        qint64 issueCount) {
    QJsonArray array;
    for (const QJsonObject& node : nodes)
        array.append(node);
    return QJsonObject{
        {u"issueCount"_s, issueCount},
        {u"nodes"_s, array},
        {u"pageInfo"_s, QJsonObject{{u"hasNextPage"_s, hasNextPage}, {u"endCursor"_s, cursor}}}};
}

TEST(GitHubSearches, AskAgainOnlyForWhatIsStillWanted) {
    SourceRig rig;
    // 30 of 50 with a next page; then the rest.
    rig.transport->answer(
        200, searchAnswer({{u"f0"_s, searchValue(issues(rig.github, 1, 30), true, u"c30"_s, 90)}}));
    rig.transport->answer(
        200,
        searchAnswer({{u"f0"_s, searchValue(issues(rig.github, 31, 20), true, u"c50"_s, 90)}}));

    const auto results = run(rig.parts().searchResults({Pellan::issues()}, {}));

    ASSERT_EQ(rig.transport->requestCount(), 2);
    const QJsonObject second =
        QJsonDocument::fromJson(rig.transport->requests().at(1).body).object();
    // The second pass asks only the 20 still wanted, after the cursor the first answer gave.
    EXPECT_TRUE(second[u"query"_s].toString().contains(searchField(u"0"_s, 20, true)));
    EXPECT_EQ(second[u"variables"_s][u"a0"_s], u"c30"_s);
    EXPECT_EQ(itemsOf(results, u"issues"_s).items.size(), 50);
    // The second answer still claims a next page, but with 50 held and 90 counted the search stops
    // and offers more to load.
    EXPECT_EQ(itemsOf(results, u"issues"_s).cutOff, CutOff::loadMore(50));
}

// An answer with no nodes ends its search even though it claims a next page, so a second request
// is never sent.
TEST(GitHubSearches, ASearchThatBringsNothingIsDone) {
    SourceRig rig;
    rig.transport->answer(200, searchAnswer({{u"f0"_s, searchValue({}, true, u"c0"_s, 12)}}));

    const auto results = run(rig.parts().searchResults({Pellan::issues()}, {}));

    EXPECT_EQ(rig.transport->requestCount(), 1);
    // GitHub counts more than it gave: more can be loaded.
    EXPECT_EQ(results.value(u"issues"_s), SourceResult::items({}, CutOff::loadMore(50)));
}

// Pull 5 is in both searches but is listed once; with no review request naming the viewer its
// request is read as coming from a team, while pull 6's names the viewer.
TEST(GitHubSearches, ATeamReviewRequestIsMarkedAndListedOnce) {
    SourceRig rig;
    QJsonObject byTeam = pullRequestNode(rig.github.pullUrl(5), 5, "2024-05-01T11:00:00Z");
    QJsonObject personal = pullRequestNode(rig.github.pullUrl(6), 6, "2024-05-01T10:00:00Z");
    personal.insert(
        u"reviewRequests"_s,
        QJsonObject{{u"nodes"_s, QJsonArray{QJsonObject{{u"requestedReviewer"_s,
                                                         QJsonObject{{u"isViewer"_s, true}}}}}}});
    const QJsonObject mine = pullRequestNode(rig.github.pullUrl(7), 7, "2024-05-01T10:30:00Z");
    rig.github.setSearch(authored, {byTeam, mine});
    rig.github.setSearch(reviewRequested, {byTeam, personal});

    const auto results = run(rig.parts().searchResults({Pellan::pullRequests()}, {}));

    const auto& pulls = itemsOf(results, u"pull-requests"_s);
    ASSERT_EQ(pulls.items.size(), 3);
    // Order follows the update times, newest first: 5, then 7, then 6.
    EXPECT_EQ(pulls.items.at(0).number, 5);
    EXPECT_EQ(pulls.items.at(0).reviewRequestedFromTeam, true);
    EXPECT_EQ(pulls.items.at(1).number, 7);
    EXPECT_EQ(pulls.items.at(1).reviewRequestedFromTeam, std::nullopt);
    EXPECT_EQ(pulls.items.at(2).number, 6);
    EXPECT_EQ(pulls.items.at(2).reviewRequestedFromTeam, std::nullopt);
    EXPECT_EQ(pulls.items.at(2).reviewRequestedFromViewer, true);
    // Three items under the 50 wanted leave no cut-off.
    EXPECT_EQ(pulls.cutOff, std::nullopt);
}

TEST(GitHubSearches, AFailedPassFailsOnlyThePellansSearchedInIt) {
    SourceRig rig;
    rig.github.setSearch(authored, pullRequests(rig.github, 1, 50));
    rig.github.setSearch(assignedIssues, issues(rig.github, 1, 300));
    int searches = 0;
    rig.transport->setHandler([&](const HTTPRequest& request) -> FakeTransport::Answer {
        // The first pass searches both Pellans and the pull requests are done with their 50; the
        // second pass carries only the issues, so its rate-limit failure fails only them.
        if (++searches == 2)
            return HTTPResponse{403, {{"x-ratelimit-remaining", "0"}}, {}};
        return rig.github.answer(request);
    });

    const auto results = run(
        rig.parts().searchResults({Pellan::pullRequests(), Pellan::issues()}, {{u"issues"_s, 3}}));

    EXPECT_EQ(searches, 2);
    EXPECT_EQ(itemsOf(results, u"pull-requests"_s).items.size(), 50);
    EXPECT_EQ(results.value(u"issues"_s), SourceResult::failed(SourceFailure::rateLimited));
}

TEST(GitHubSearches, AMissingAliasFailsItsPellanOnly) {
    SourceRig rig;
    // f0, the pull requests' first search, comes back null, which fails their whole Pellan even
    // though f0_1 and f0_2 answered; the issues are unaffected and nothing is asked again.
    rig.transport->answer(
        200, searchAnswer({{u"f0"_s, QJsonValue::Null},
                           {u"f0_1"_s, searchValue({}, false, u"x"_s, 0)},
                           {u"f0_2"_s, searchValue({}, false, u"x"_s, 0)},
                           {u"f1"_s, searchValue(issues(rig.github, 1, 2), false, u"x"_s, 2)}}));

    const auto results =
        run(rig.parts().searchResults({Pellan::pullRequests(), Pellan::issues()}, {}));

    EXPECT_EQ(results.value(u"pull-requests"_s), SourceResult::failed(SourceFailure::other));
    EXPECT_EQ(itemsOf(results, u"issues"_s).items.size(), 2);
    EXPECT_EQ(rig.transport->requestCount(), 1);
}

TEST(GitHubSearches, APellanWithoutQueriesAnswersAnEmptyList) {
    Pellan empty = Pellan::pullRequests();
    empty.id = u"custom"_s;
    empty.queries.clear();

    SourceRig alone;
    // A Pellan without queries answers an empty list with no request, and no Pellans answer an
    // empty map.
    EXPECT_EQ(run(alone.parts().searchResults({empty}, {})),
              (QMap<QString, SourceResult>{{u"custom"_s, SourceResult::items({})}}));
    EXPECT_EQ(alone.transport->requestCount(), 0);
    EXPECT_TRUE(run(alone.parts().searchResults({}, {})).isEmpty());
    EXPECT_EQ(alone.transport->requestCount(), 0);

    // Beside another Pellan: the keys still count it.
    SourceRig rig;
    rig.github.setSearch(assignedIssues, issues(rig.github, 1, 3));
    const auto results = run(rig.parts().searchResults({empty, Pellan::issues()}, {}));
    EXPECT_EQ(results.value(u"custom"_s), SourceResult::items({}));
    EXPECT_EQ(itemsOf(results, u"issues"_s).items.size(), 3);
    // The issues Pellan keeps key 1 because the empty Pellan before it still holds position 0.
    EXPECT_TRUE(rig.documents().at(0).startsWith(u"query($q1: String!) { f1: search"_s));

    // Without a token every Pellan with a query fails; the other still answers.
    SourceRig signedOut;
    // A token store holding no token: the Pellan with a query fails as needsSignIn, while the
    // empty one answers without needing a token.
    signedOut.tokens = std::make_shared<MemoryTokenStore>(std::nullopt);
    const auto failed = run(signedOut.parts().searchResults({empty, Pellan::issues()}, {}));
    EXPECT_EQ(failed.value(u"custom"_s), SourceResult::items({}));
    EXPECT_EQ(failed.value(u"issues"_s), SourceResult::failed(SourceFailure::needsSignIn));
}

// A pull request item with a URL, number and update time, marked as a personal review request
// unless told otherwise.
Item itemAt(int number, const char* updated, bool askedPersonally = true) {
    Item item;
    item.kind = ItemKind::pullRequest;
    item.url = Url(u"https://github.com/o/r/pull/"_s + QString::number(number));
    item.number = number;
    item.updatedAt = date(updated);
    item.reviewRequestedFromViewer = askedPersonally;
    return item;
}

// With two lists the duplicate of #1 is dropped even though it is newer, and the two items at the
// same time keep their list order.
TEST(GitHubMergeSearchItems, KeepsTheFirstOfEachUrlAndSortsStably) {
    const QList<GitHubQuery> queries{{u"a"_s, false}, {u"b"_s, false}};
    Item older = itemAt(1, "2024-05-01T09:00:00Z");
    Item sameTimeFirst = itemAt(2, "2024-05-01T10:00:00Z");
    Item sameTimeSecond = itemAt(3, "2024-05-01T10:00:00Z");
    Item duplicate = itemAt(1, "2024-05-01T11:00:00Z"); // the second sighting of #1
    const auto merged = GitHubSourceParts::mergeSearchItems(
        queries, {{older, sameTimeFirst}, {duplicate, sameTimeSecond}}, 50);
    EXPECT_EQ(merged.items, (QList<Item>{sameTimeFirst, sameTimeSecond, older}));
    EXPECT_FALSE(merged.cut);

    // A limit of 1 keeps only the newest and reports the cut.
    const auto cut = GitHubSourceParts::mergeSearchItems(queries, {{older}, {sameTimeFirst}}, 1);
    EXPECT_EQ(cut.items, QList<Item>{sameTimeFirst});
    EXPECT_TRUE(cut.cut);

    // One list: GitHub's order, neither deduplicated nor cut.
    const auto single =
        GitHubSourceParts::mergeSearchItems({{u"a"_s, false}}, {{older, older, sameTimeFirst}}, 1);
    EXPECT_EQ(single.items, (QList<Item>{older, older, sameTimeFirst}));
    EXPECT_FALSE(single.cut);
}

TEST(GitHubMarkBeyondFirstPage, FollowsEachSearchsFirstFiftyNodes) {
    // One search whose order GitHub chose: the first page is its first 50 nodes, whatever
    // their dates.
    GitHubSourceParts::PagedSearch search;
    QList<Item> items;
    for (int i = 0; i < 60; ++i) {
        Node node;
        node.url = Url(u"https://github.com/o/r/pull/"_s + QString::number(i));
        node.number = i;
        node.title = u"t"_s;
        node.repository = Node::Repository{u"o/r"_s};
        node.state = u"OPEN"_s;
        node.updatedAt = date("2024-05-01T00:00:00Z").addSecs(i); // oldest first
        search.nodes.append(node);
        // Items are made from the nodes in the same order, so item i stands for node i of the
        // search.
        items.append(*node.item());
    }
    // The first 50 nodes stay unmarked though they are the oldest: position in the search, not
    // time, decides.
    const QList<Item> marked =
        GitHubSourceParts::markBeyondFirstPage(items, {{u"q"_s, false}}, {search});
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(marked.at(i).beyondFirstPage, i >= 50 ? std::optional(true) : std::nullopt) << i;
}

} // namespace githubsearchestest
