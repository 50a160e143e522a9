// The subjects of notification threads and the items shown for the threads.

#include "tests/github/SourceFixtures.h"
#include "tests/testsupport/Async.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace threadsubjectstest {

// Builds a NotificationThread with a fixed reason, update time, unread flag and repository owner.
// subjectType is always PullRequest whatever kind is passed, so a test that needs another type
// sets it afterwards, as titledDiscussion does.
NotificationThread makeThread(const QString& id, ItemKind kind, std::optional<qint64> number,
                              const QString& url, const QString& title = u"T"_s,
                              const QString& repository = u"o/r"_s) {
    NotificationThread thread;
    thread.id = id;
    thread.reason = u"mention"_s;
    thread.updatedAt = date("2024-05-01T11:00:00Z");
    thread.unread = true;
    thread.title = title;
    thread.repository = repository;
    thread.repositoryOwner = Author{u"o"_s, Url(u"https://avatars.githubusercontent.com/u/2"_s)};
    thread.kind = kind;
    thread.subjectType = u"PullRequest"_s;
    thread.number = number;
    thread.url = Url(url);
    return thread;
}

// A pull-request thread whose id is its decimal number and whose address comes from the fake
// server, so a node added under pullUrl(number) matches it.
NotificationThread pullThread(const FakeGitHub& github, int number) {
    return makeThread(QString::number(number), ItemKind::pullRequest, number,
                      github.pullUrl(number));
}

// A discussion with no number and only the discussions list as its address, which makes the lookup
// a title search instead of a lookup by number.
NotificationThread titledDiscussion(const QString& title) {
    NotificationThread thread = makeThread(u"d"_s, ItemKind::discussion, std::nullopt,
                                           u"https://github.com/o/r/discussions"_s, title);
    thread.subjectType = u"Discussion"_s;
    return thread;
}

using Found = QList<std::optional<Item>>;

// SubjectsResult holds either the found list or a failure. This returns null for a failure, so
// tests assert non-null before they index into the list.
const Found* foundOf(const GitHubSourceParts::SubjectsResult& result) {
    return std::get_if<Found>(&result);
}

// Threads get the aliases l0, l1 by position. The issue, which has an address, is asked through
// resource(url:) with the item and issue fragments. The numbered discussion is asked through
// repository(owner, name).discussion(number). Variable names end in the thread's index: u0 for the
// address, and o1, n1, d1 for owner, name and number.
TEST(GitHubSubjectQuery, AsksAResourceOrARepositorysDiscussion) {
    const auto query = GitHubSourceParts::subjectQuery(
        {makeThread(u"1"_s, ItemKind::issue, 2, u"https://github.com/o/r/issues/2"_s),
         makeThread(u"2"_s, ItemKind::discussion, 3, u"https://github.com/o/r/discussions/3"_s)});

    EXPECT_EQ(query.text,
              u"query($u0: URI!, $o1: String!, $n1: String!, $d1: Int!) { l0: resource(url: "
              "$u0) { ...item ...issue } l1: repository(owner: $o1, name: $n1) { "
              "discussion(number: $d1) { ...discussion } } }\n"_s +
                  expectedItemFragments() + u'\n' + expectedDiscussionFragment());
    EXPECT_EQ(query.variables,
              (QMap<QString, GraphQLVariable>{
                  {u"u0"_s, GraphQLVariable::string(u"https://github.com/o/r/issues/2"_s)},
                  {u"o1"_s, GraphQLVariable::string(u"o"_s)},
                  {u"n1"_s, GraphQLVariable::string(u"r"_s)},
                  {u"d1"_s, GraphQLVariable::integer(3)}}));
}

// Fragments are added only for the kinds that appear, so an issue-only query ends with the item
// fragments and has no discussion fragment. An unnumbered discussion becomes a search limited to 5
// nodes, with t0 holding repo:, in:title and the quoted title.
TEST(GitHubSubjectQuery, CarriesOnlyTheFragmentsItUses) {
    const auto issues = GitHubSourceParts::subjectQuery(
        {makeThread(u"1"_s, ItemKind::issue, 2, u"https://github.com/o/r/issues/2"_s)});
    EXPECT_TRUE(issues.text.endsWith(u" }\n"_s + expectedItemFragments()));
    EXPECT_FALSE(issues.text.contains(u"fragment discussion"_s));

    const auto discussions = GitHubSourceParts::subjectQuery({titledDiscussion(u"Say \"hi\""_s)});
    EXPECT_EQ(discussions.text,
              u"query($t0: String!) { l0: search(query: $t0, type: DISCUSSION, first: 5) { nodes "
              "{ ...discussion } } }\n"_s +
                  expectedDiscussionFragment());
    // The quotes would end the quoted phrase early: they become spaces.
    EXPECT_EQ(discussions.variables.value(u"t0"_s),
              GraphQLVariable::string(u"repo:o/r in:title \"Say  hi \""_s));
}

// The repository is split at the first slash after a leading slash is dropped. o/r/x gives owner o
// and name r/x, o//r gives name /r, and a value with no slash gives an empty name. Each case is a
// single thread, so the variables are o0 and n0.
TEST(GitHubSubjectQuery, SplitsTheRepositoryIntoOwnerAndName) {
    const struct {
        const char* repository;
        const char* owner;
        const char* name;
    } cases[] = {
        {"o/r", "o", "r"}, {"/o/r", "o", "r"}, {"o/r/x", "o", "r/x"}, {"o//r", "o", "/r"},
        {"o", "o", ""},    {"o/", "o", ""},    {"", "", ""},
    };
    for (const auto& scenario : cases) {
        const auto query = GitHubSourceParts::subjectQuery(
            {makeThread(u"1"_s, ItemKind::discussion, 1, u"https://github.com/o/r/discussions/1"_s,
                        u"T"_s, QString::fromLatin1(scenario.repository))});
        EXPECT_EQ(query.variables.value(u"o0"_s),
                  GraphQLVariable::string(QString::fromLatin1(scenario.owner)))
            << scenario.repository;
        EXPECT_EQ(query.variables.value(u"n0"_s),
                  GraphQLVariable::string(QString::fromLatin1(scenario.name)))
            << scenario.repository;
    }
}

// The list holds 150 pull-request threads, with a release after every 50th. Releases have kind
// other and no number, so nothing is asked for them. Lookups go out in chunks of 100, giving one
// request of 100 and one of 50. Only pull 120 exists on the fake server, so the result, aligned
// index for index with the input including the three releases, holds a value for that thread
// alone.
TEST(GitHubThreadSubjects, AskAHundredThreadsARequestAndNeverForOthers) {
    SourceRig rig;
    QList<NotificationThread> threads;
    for (int number = 1; number <= 150; ++number) {
        threads.append(pullThread(rig.github, number));
        if (number % 50 == 0) {
            NotificationThread release =
                makeThread(u"r"_s + QString::number(number), ItemKind::other, std::nullopt,
                           u"https://github.com/o/r/releases"_s);
            threads.append(release);
        }
    }
    rig.github.add(pullRequestNode(rig.github.pullUrl(120), 120, "2024-05-01T09:00:00Z"));

    const auto result = run(rig.parts().threadSubjects(threads));

    ASSERT_EQ(rig.transport->requestCount(), 2);
    // Each pull thread adds one variable (its address), so the variable count equals the number of
    // threads in the chunk.
    EXPECT_EQ(rig.github.graphQLBodies.at(0)[u"variables"_s].toObject().size(), 100);
    EXPECT_EQ(rig.github.graphQLBodies.at(1)[u"variables"_s].toObject().size(), 50);
    const Found* found = foundOf(result);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->size(), threads.size());
    for (qsizetype i = 0; i < threads.size(); ++i) {
        const bool isFound = threads.at(i).id == u"120"_s;
        EXPECT_EQ(found->at(i).has_value(), isFound) << threads.at(i).id.toStdString();
    }
}

// Four candidates come back from the search. Only exact, case-sensitive title matches count, so
// otherCase is skipped although it is the newest. Among the matches, the latest update wins, and
// of the two at 09:00 the one listed first, number 2, is taken.
TEST(GitHubThreadSubjects, FindADiscussionByItsExactTitle) {
    SourceRig rig;
    const QString title = u"Say \"hi\""_s;
    QJsonObject older =
        discussionNode(u"https://github.com/o/r/discussions/1"_s, 1, title, "2024-05-01T08:00:00Z");
    QJsonObject newer =
        discussionNode(u"https://github.com/o/r/discussions/2"_s, 2, title, "2024-05-01T09:00:00Z");
    QJsonObject sameTime =
        discussionNode(u"https://github.com/o/r/discussions/3"_s, 3, title, "2024-05-01T09:00:00Z");
    QJsonObject otherCase = discussionNode(u"https://github.com/o/r/discussions/4"_s, 4,
                                           u"say \"hi\""_s, "2024-05-01T10:00:00Z");
    // The search key is the title with its quotes turned into spaces, matching what subjectQuery
    // sends.
    rig.github.setSearch(u"repo:o/r in:title \"Say  hi \""_s, {older, otherCase, newer, sameTime});
    NotificationThread unmatched = titledDiscussion(u"Nothing"_s);
    // A separate id keeps the two discussions apart as threads; its title matches no node, so its
    // slot stays absent.
    unmatched.id = u"e"_s;

    const auto result = run(rig.parts().threadSubjects({titledDiscussion(title), unmatched}));

    const Found* found = foundOf(result);
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->at(0).has_value());
    EXPECT_EQ(found->at(0)->number, 2); // the latest; the first of equals
    EXPECT_FALSE(found->at(1).has_value());
}

// A canned answer bypasses the fake server. l0 answers the pull-request address with a discussion
// node, which is dropped because the thread is about a pull request. l1 holds the numbered
// discussion. l2 holds a null discussion, which becomes absent, not an error.
TEST(GitHubThreadSubjects, TakeOnlyTheKindOfSubjectTheThreadIsAbout) {
    SourceRig rig;
    // A pull-request address that now resolves to a discussion, and a numbered discussion.
    rig.transport->answer(
        200,
        QJsonDocument(
            QJsonObject{
                {u"data"_s,
                 QJsonObject{{u"l0"_s, discussionNode(rig.github.pullUrl(1), 1, u"T"_s,
                                                      "2024-05-01T09:00:00Z")},
                             {u"l1"_s,
                              QJsonObject{{u"discussion"_s,
                                           discussionNode(u"https://github.com/o/r/discussions/3"_s,
                                                          3, u"T"_s, "2024-05-01T09:00:00Z")}}},
                             {u"l2"_s, QJsonObject{{u"discussion"_s, QJsonValue::Null}}}}}})
            .toJson());

    const auto result = run(rig.parts().threadSubjects(
        {pullThread(rig.github, 1),
         makeThread(u"3"_s, ItemKind::discussion, 3, u"https://github.com/o/r/discussions/3"_s),
         makeThread(u"4"_s, ItemKind::discussion, 4, u"https://github.com/o/r/discussions/4"_s)}));

    const Found* found = foundOf(result);
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->at(0).has_value());
    ASSERT_TRUE(found->at(1).has_value());
    EXPECT_EQ(found->at(1)->kind, ItemKind::discussion);
    EXPECT_FALSE(found->at(2).has_value());
}

// 101 threads make two chunks. The handler answers the second request with a GraphQL errors body,
// and the whole call fails with SourceFailure::other even though the first chunk found pull 1.
TEST(GitHubThreadSubjects, FailWholeWhenAChunkFails) {
    SourceRig rig;
    QList<NotificationThread> threads;
    for (int number = 1; number <= 101; ++number)
        threads.append(pullThread(rig.github, number));
    rig.github.add(pullRequestNode(rig.github.pullUrl(1), 1, "2024-05-01T09:00:00Z"));
    int requests = 0;
    rig.transport->setHandler([&](const HTTPRequest& request) -> FakeTransport::Answer {
        if (++requests == 2)
            return HTTPResponse{200, {}, R"({"errors":[{"type":"SERVICE_UNAVAILABLE"}]})"};
        return rig.github.answer(request);
    });

    EXPECT_EQ(run(rig.parts().threadSubjects(threads)),
              GitHubSourceParts::SubjectsResult(SourceFailure::other));
}

// BrokenTokenStore makes any token read fail. A release has nothing to look up and an empty list
// has nothing at all, so both succeed without a request. The release still gets its slot in the
// result, holding absent.
TEST(GitHubThreadSubjects, NothingToLookUpReadsNoToken) {
    SourceRig rig;
    rig.tokens = std::make_shared<BrokenTokenStore>();
    const NotificationThread release =
        makeThread(u"r"_s, ItemKind::other, std::nullopt, u"https://github.com/o/r/releases"_s);
    EXPECT_EQ(run(rig.parts().threadSubjects({release})),
              GitHubSourceParts::SubjectsResult(Found{std::nullopt}));
    EXPECT_EQ(run(rig.parts().threadSubjects({})), GitHubSourceParts::SubjectsResult(Found()));
    EXPECT_EQ(rig.transport->requestCount(), 0);

    // With something to look up, the missing token shows.
    EXPECT_EQ(run(rig.parts().threadSubjects({pullThread(rig.github, 1)})),
              GitHubSourceParts::SubjectsResult(SourceFailure::needsSignIn));
}

// With no found subject, the item is built wholly from the thread's own fields, and its state
// defaults to open.
TEST(GitHubThreadItem, IsTheThreadWhenNoSubjectWasFound) {
    const NotificationThread thread =
        makeThread(u"77"_s, ItemKind::issue, 9, u"https://github.com/o/r/issues/9"_s, u"Bug"_s);
    Item expected;
    expected.kind = ItemKind::issue;
    expected.url = thread.url;
    expected.repository = u"o/r"_s;
    expected.number = 9;
    expected.title = u"Bug"_s;
    expected.state = ItemState::open;
    expected.updatedAt = thread.updatedAt;
    expected.reason = u"mention"_s;
    expected.threadId = u"77"_s;
    expected.unread = true;
    expected.subjectType = u"PullRequest"_s;
    expected.repositoryOwner = thread.repositoryOwner;
    EXPECT_EQ(GitHubSourceParts::threadItem(thread, std::nullopt), expected);
}

// A found subject supplies state, CI status, review decision and its own title in place of the
// thread's T. Update time, thread id, reason and owner stay the thread's. The state is set to
// draft by hand to show that it is carried over, not worked out again.
TEST(GitHubThreadItem, KeepsTheSubjectsStateWithTheThreadsDate) {
    const NotificationThread thread =
        makeThread(u"5"_s, ItemKind::pullRequest, 5, u"https://github.com/o/r/pull/5"_s);
    Item found = *Node::decode(pullRequestNode(u"https://github.com/o/r/pull/5"_s, 5,
                                               "2024-04-01T00:00:00Z", "FAILURE"),
                               JsonPath())
                      .item();
    found.state = ItemState::draft;

    const Item item = GitHubSourceParts::threadItem(thread, found);

    EXPECT_EQ(item.state, ItemState::draft);
    EXPECT_EQ(item.ciStatus, CiStatus::failing);
    EXPECT_EQ(item.reviewDecision, ReviewDecision::reviewRequired);
    EXPECT_EQ(item.title, u"Pull request 5"_s);
    EXPECT_EQ(item.updatedAt, thread.updatedAt);
    EXPECT_EQ(item.threadId, u"5"_s);
    EXPECT_EQ(item.reason, u"mention"_s);
    EXPECT_EQ(item.repositoryOwner, thread.repositoryOwner);
}

} // namespace threadsubjectstest
