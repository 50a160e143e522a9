// Reading GitHub's GraphQL answers and turning nodes into items.

#include "core/github/GitHubGraphQL.h"
#include "tests/github/FakeGitHub.h"
#include "tests/testsupport/Fakes.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace githubgraphqltest {

using pellans::test::PrintTo;

// Reads raw answer text as a body whose aliases hold Node values; nullopt means the whole answer
// could not be read, not merely that it was empty.
std::optional<GraphQLBody<Node>> readNodes(const char* text) {
    return GraphQLBody<Node>::read(QByteArray(text));
}

// Decodes one object as a node from an empty JSON path, as a single alias value would be read.
Node nodeOf(const QJsonObject& object) {
    return Node::decode(object, JsonPath());
}

// The fragments built by the production code must equal, character for character, the texts
// FakeGitHub expects, so an edit to one side must be made on both.
TEST(GraphQLFragments, AreTheTextsGitHubIsSent) {
    EXPECT_EQ(itemFragments(), expectedItemFragments());
    EXPECT_EQ(discussionFragment(), expectedDiscussionFragment());
}

struct UnreadableCase {
    const char* name;
    const char* body;
};

class UnreadableAnswer : public testing::TestWithParam<UnreadableCase> {};

// One bad field anywhere spoils the whole answer: read gives nullopt instead of a body with that
// alias dropped. The cases cover wrong JSON shapes, a number sent as text, a url that does not
// parse, a date with a fraction or no zone, and a nested object missing a field it needs, such as
// a label's color.
TEST_P(UnreadableAnswer, IsNoAnswerAtAll) {
    EXPECT_FALSE(readNodes(GetParam().body).has_value()) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableAnswer,
    testing::Values(
        UnreadableCase{"notJson", "<html>Bad gateway</html>"}, UnreadableCase{"anArray", "[]"},
        UnreadableCase{"dataNotAnObject", R"({"data":[1]})"},
        UnreadableCase{"aliasNotAnObject", R"({"data":{"l0":"x"}})"},
        UnreadableCase{"numberAsText", R"({"data":{"l0":{"number":"12"}}})"},
        UnreadableCase{"urlThatDoesNotParse", R"({"data":{"l0":{"url":"not a url"}}})"},
        UnreadableCase{"dateWithFraction",
                       R"({"data":{"l0":{"updatedAt":"2024-05-01T10:00:00.5Z"}}})"},
        UnreadableCase{"dateWithoutZone", R"({"data":{"l0":{"updatedAt":"2024-05-01T10:00:00"}}})"},
        UnreadableCase{"repositoryWithoutName", R"({"data":{"l0":{"repository":{}}}})"},
        UnreadableCase{"authorWithoutAvatar", R"({"data":{"l0":{"author":{"login":"m"}}}})"},
        UnreadableCase{"rollupWithoutState", R"({"data":{"l0":{"statusCheckRollup":{}}}})"},
        UnreadableCase{
            "contextsWithoutCount",
            R"({"data":{"l0":{"statusCheckRollup":{"state":"SUCCESS","contexts":{"checkRunCount":1}}}}})"},
        UnreadableCase{"labelWithoutColor",
                       R"({"data":{"l0":{"labels":{"nodes":[{"name":"bug"}]}}}})"},
        UnreadableCase{"errorTypeNotText", R"({"data":{},"errors":[{"type":3}]})"},
        UnreadableCase{"errorsNotAList", R"({"errors":{"type":"X"}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three cases are told apart: an alias present with null (contains is true, value is nullptr), an
// empty object (a default Node) and an absent alias (nullptr too). Unknown fields such as extra
// are ignored. An error keeps a text type; here only the path ["l0"] yields a path, while
// [0,"l1"], the plain string "l2" and [] give none.
TEST(GraphQLAnswer, ReadsAliasesErrorsAndTheirFields) {
    const auto body = readNodes(R"({"data":{"l0":null,"l1":{},"l2":{"number":3,"extra":[1]}},
        "errors":[{"type":"NOT_FOUND","path":["l0"]},{"path":[0,"l1"]},{"message":"x"},
                  {"type":"OTHER","path":"l2"},{"path":[]}]})");
    ASSERT_TRUE(body.has_value());
    ASSERT_TRUE(body->data.has_value());
    EXPECT_TRUE(body->data->contains(u"l0"_s));
    EXPECT_EQ(body->value(u"l0"_s), nullptr); // there, without a node
    ASSERT_NE(body->value(u"l1"_s), nullptr);
    EXPECT_EQ(*body->value(u"l1"_s), Node());
    EXPECT_EQ(body->value(u"l2"_s)->number, 3);
    EXPECT_EQ(body->value(u"l9"_s), nullptr);
    const QList<GraphQLError> expected{{u"NOT_FOUND"_s, u"l0"_s},
                                       {std::nullopt, std::nullopt},
                                       {std::nullopt, std::nullopt},
                                       {u"OTHER"_s, std::nullopt},
                                       {std::nullopt, std::nullopt}};
    EXPECT_EQ(body->errors, expected);
    EXPECT_FALSE(body->isRateLimited());

    // Null data with an empty error list still reads, with data empty; neither answer is rate
    // limited, since no error has that type.
    const auto noData = readNodes(R"({"data":null,"errors":[]})");
    ASSERT_TRUE(noData.has_value());
    EXPECT_FALSE(noData->data.has_value());
    EXPECT_FALSE(noData->isRateLimited());
}

// One rate-limited error among others is enough, and the type is compared case-sensitively, so the
// lowercase type does not count.
TEST(GraphQLAnswer, IsRateLimitedByAnyRateLimitedError) {
    const auto body = readNodes(
        R"({"data":{"l0":null},"errors":[{"type":"NOT_FOUND"},{"type":"RATE_LIMITED"}]})");
    ASSERT_TRUE(body.has_value());
    EXPECT_TRUE(body->isRateLimited());
    EXPECT_FALSE(readNodes(R"({"errors":[{"type":"rate_limited"}]})")->isRateLimited());
}

// GitHub answers a rate limit with either type; both pause alike.
TEST(GraphQLAnswer, IsRateLimitedByEitherTypeGitHubUses) {
    // Builds an answer with null data and one error of the given type on alias l0.
    const auto withType = [](const char* type) {
        const QByteArray text =
            R"({"data":null,"errors":[{"type":")" + QByteArray(type) + R"(","path":["l0"]}]})";
        return readNodes(text.constData());
    };
    // Exactly RATE_LIMITED and RATE_LIMIT count; a prefix, a plural, lowercase or a suffix does
    // not.
    for (const char* type : {"RATE_LIMITED", "RATE_LIMIT"}) {
        const auto body = withType(type);
        ASSERT_TRUE(body.has_value()) << type;
        EXPECT_TRUE(body->isRateLimited()) << type;
    }
    for (const char* type : {"RATE", "RATE_LIMITS", "rate_limit", "LIMITED"})
        EXPECT_FALSE(withType(type)->isRateLimited()) << type;
}

// A search alias needs nodes, while issueCount and pageInfo may be absent; null entries in nodes
// stay as nullopt in their places, so positions match the list sent. A subject alias may hold a
// node's own fields, a nested discussion or a nodes list, each read into its own member, and the
// node member stays default when only discussion is given.
TEST(GraphQLAnswer, ReadsSearchesAndSubjects) {
    const auto search = GraphQLBody<Search>::read(
        R"({"data":{"f0":{"issueCount":80,"nodes":[null,{}],"pageInfo":{"hasNextPage":true,"endCursor":"Y3"}},
                    "f1":{"nodes":[]}}})");
    ASSERT_TRUE(search.has_value());
    const Search* first = search->value(u"f0"_s);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->issueCount, 80);
    EXPECT_EQ(first->nodes, (QList<std::optional<Node>>{std::nullopt, Node()}));
    EXPECT_EQ(first->pageInfo, (Search::PageInfo{true, u"Y3"_s}));
    EXPECT_EQ(search->value(u"f1"_s)->pageInfo, std::nullopt);
    // A search must list its nodes, and its page info must say whether more follow.
    EXPECT_FALSE(GraphQLBody<Search>::read(R"({"data":{"f0":{"issueCount":1}}})"));
    EXPECT_FALSE(GraphQLBody<Search>::read(R"({"data":{"f0":{"nodes":[],"pageInfo":{}}}})"));

    const auto subjects = GraphQLBody<SubjectFound>::read(
        R"({"data":{"l0":{"number":4},"l1":{"discussion":{"number":5}},"l2":{"nodes":[{"number":6},null]}}})");
    ASSERT_TRUE(subjects.has_value());
    EXPECT_EQ(subjects->value(u"l0"_s)->node.number, 4);
    EXPECT_EQ(subjects->value(u"l0"_s)->discussion, std::nullopt);
    EXPECT_EQ(subjects->value(u"l1"_s)->discussion->number, 5);
    EXPECT_EQ(subjects->value(u"l1"_s)->node, Node());
    EXPECT_EQ(subjects->value(u"l2"_s)->nodes->size(), 2);
    EXPECT_EQ(subjects->value(u"l2"_s)->nodes->at(0)->number, 6);
}

// ---- Nodes to items ----

const char* const url = "https://github.com/o/r/pull/7";

// The fewest fields a node needs to become an item, with no __typename.
QJsonObject bareNode() {
    return QJsonObject{{u"url"_s, QString::fromLatin1(url)},
                       {u"number"_s, 7},
                       {u"title"_s, u"Fix"_s},
                       {u"repository"_s, QJsonObject{{u"nameWithOwner"_s, u"o/r"_s}}},
                       {u"state"_s, u"OPEN"_s},
                       {u"updatedAt"_s, u"2024-05-01T10:00:00Z"_s}};
}

// Without __typename a node becomes a pull request, whose item has reviewRequestedFromViewer
// false; typed Issue, that field is absent and assignedToViewer false appears instead. Everything
// else optional, such as author, labels and checks, stays empty.
TEST(NodeItem, ABareNodeIsAnOpenPullRequestOrIssue) {
    Item expected;
    expected.kind = ItemKind::pullRequest;
    expected.url = Url(QString::fromLatin1(url));
    expected.number = 7;
    expected.title = u"Fix"_s;
    expected.repository = u"o/r"_s;
    expected.updatedAt = date("2024-05-01T10:00:00Z");
    expected.state = ItemState::open;
    expected.reviewRequestedFromViewer = false;
    EXPECT_EQ(nodeOf(bareNode()).item(), expected);

    QJsonObject issue = bareNode();
    issue.insert(u"__typename"_s, u"Issue"_s);
    Item expectedIssue = expected;
    expectedIssue.kind = ItemKind::issue;
    expectedIssue.reviewRequestedFromViewer.reset();
    expectedIssue.assignedToViewer = false;
    EXPECT_EQ(nodeOf(issue).item(), expectedIssue);
}

// Removing any one of the six fields of bareNode makes item nullopt rather than an item with a
// gap; a discussion is the exception for state and still gives an item without one.
TEST(NodeItem, NeedsWhatAnItemShows) {
    for (const char* key : {"url", "number", "title", "repository", "state", "updatedAt"}) {
        QJsonObject node = bareNode();
        node.remove(QString::fromLatin1(key));
        EXPECT_EQ(nodeOf(node).item(), std::nullopt) << key;
    }
    // What a resource alias gives for a commit or a release.
    EXPECT_EQ(Node().item(), std::nullopt);

    QJsonObject discussion = bareNode();
    discussion.remove(u"state"_s);
    discussion.insert(u"__typename"_s, u"Discussion"_s);
    ASSERT_TRUE(nodeOf(discussion).item().has_value());
    EXPECT_EQ(nodeOf(discussion).item()->kind, ItemKind::discussion);
}

struct PullRequestCase {
    const char* name;
    const char* state;
    bool isDraft;
    ItemState expected;
    std::optional<QDateTime> finishedAt;
};

class PullRequestState : public testing::TestWithParam<PullRequestCase> {};

// state decides first: MERGED and CLOSED win over isDraft and take mergedAt or closedAt as
// finishedAt, and only an OPEN pull request becomes a draft. An unknown state such as LOCKED falls
// back to open with no finish time, although every row sets both timestamps.
TEST_P(PullRequestState, FollowsGitHubsStateThenTheDraftFlag) {
    QJsonObject node = bareNode();
    node.insert(u"state"_s, QString::fromLatin1(GetParam().state));
    node.insert(u"isDraft"_s, GetParam().isDraft);
    node.insert(u"mergedAt"_s, u"2024-05-02T00:00:00Z"_s);
    node.insert(u"closedAt"_s, u"2024-05-03T00:00:00Z"_s);
    const auto item = nodeOf(node).item();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->state, GetParam().expected);
    EXPECT_EQ(item->finishedAt, GetParam().finishedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PullRequestState,
    testing::Values(PullRequestCase{"open", "OPEN", false, ItemState::open, std::nullopt},
                    PullRequestCase{"draft", "OPEN", true, ItemState::draft, std::nullopt},
                    PullRequestCase{"mergedDraft", "MERGED", true, ItemState::merged,
                                    date("2024-05-02T00:00:00Z")},
                    PullRequestCase{"closedDraft", "CLOSED", true, ItemState::closed,
                                    date("2024-05-03T00:00:00Z")},
                    PullRequestCase{"unknownState", "LOCKED", false, ItemState::open,
                                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Rollup state EXPECTED gives pending, and checks stay empty because the rollup has no counts. A
// review request counts for the viewer only when a requested reviewer has isViewer true; a team's
// empty object, false and a null entry leave it false. The second half adds such a reviewer and
// switches to NEUTRAL and DISMISSED, which give no CI status and no decision rather than making
// the node unreadable.
TEST(NodeItem, PullRequestsCarryTheirReviewAndCiData) {
    QJsonObject node = bareNode();
    node.insert(u"headRefOid"_s, u"abc"_s);
    node.insert(u"reviewDecision"_s, u"CHANGES_REQUESTED"_s);
    node.insert(u"viewerDidAuthor"_s, false);
    node.insert(u"statusCheckRollup"_s, QJsonObject{{u"state"_s, u"EXPECTED"_s}});
    node.insert(u"author"_s, QJsonObject{{u"login"_s, u"mona"_s},
                                         {u"avatarUrl"_s, u"https://avatars.example/u/1"_s}});
    node.insert(
        u"reviewRequests"_s,
        QJsonObject{
            {u"nodes"_s,
             QJsonArray{QJsonObject{{u"requestedReviewer"_s, QJsonObject()}}, // a team
                        QJsonObject{{u"requestedReviewer"_s, QJsonObject{{u"isViewer"_s, false}}}},
                        QJsonValue::Null}}});
    auto item = nodeOf(node).item();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->headCommitId, u"abc"_s);
    EXPECT_EQ(item->reviewDecision, ReviewDecision::changesRequested);
    EXPECT_EQ(item->authoredByViewer, false);
    EXPECT_EQ(item->ciStatus, CiStatus::pending);
    EXPECT_EQ(item->checks, std::nullopt);
    EXPECT_EQ(item->author, (Author{u"mona"_s, Url(u"https://avatars.example/u/1"_s)}));
    EXPECT_EQ(item->reviewRequestedFromViewer, false);

    QJsonArray requests = node.value(u"reviewRequests"_s)[u"nodes"_s].toArray();
    requests.append(QJsonObject{{u"requestedReviewer"_s, QJsonObject{{u"isViewer"_s, true}}}});
    node.insert(u"reviewRequests"_s, QJsonObject{{u"nodes"_s, requests}});
    node.insert(u"statusCheckRollup"_s, QJsonObject{{u"state"_s, u"NEUTRAL"_s}});
    node.insert(u"reviewDecision"_s, u"DISMISSED"_s);
    item = nodeOf(node).item();
    EXPECT_EQ(item->reviewRequestedFromViewer, true);
    EXPECT_EQ(item->ciStatus, std::nullopt);
    EXPECT_EQ(item->reviewDecision, std::nullopt);
}

// A closed issue's stateReason gives its close reason, with null and REOPENED both counting as
// completed. Null label and assignee entries are skipped, and the one assignee with isViewer true
// sets assignedToViewer.
TEST(NodeItem, IssuesCarryCloseReasonLabelsAndAssignment) {
    QJsonObject node = bareNode();
    node.insert(u"__typename"_s, u"Issue"_s);
    node.insert(u"state"_s, u"CLOSED"_s);
    node.insert(u"closedAt"_s, u"2024-05-03T00:00:00Z"_s);
    node.insert(u"labels"_s,
                QJsonObject{{u"nodes"_s, QJsonArray{QJsonValue::Null,
                                                    QJsonObject{{u"name"_s, u"bug"_s},
                                                                {u"color"_s, u"d73a4a"_s}}}}});
    node.insert(u"assignees"_s,
                QJsonObject{{u"nodes"_s, QJsonArray{QJsonObject(), QJsonValue::Null,
                                                    QJsonObject{{u"isViewer"_s, true}}}}});
    // Each row only changes stateReason on the same node, so that is the one field that differs
    // between passes.
    const struct {
        QJsonValue stateReason;
        CloseReason expected;
    } reasons[] = {
        {QJsonValue::Null, CloseReason::completed},
        {u"NOT_PLANNED"_s, CloseReason::notPlanned},
        {u"DUPLICATE"_s, CloseReason::duplicate},
        {u"REOPENED"_s, CloseReason::completed},
    };
    for (const auto& reason : reasons) {
        node.insert(u"stateReason"_s, reason.stateReason);
        const auto item = nodeOf(node).item();
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->state, ItemState::closed);
        EXPECT_EQ(item->finishedAt, date("2024-05-03T00:00:00Z"));
        EXPECT_EQ(item->closeReason, reason.expected);
        EXPECT_EQ(item->labels, (QList<Label>{{u"bug"_s, u"d73a4a"_s}}));
        EXPECT_EQ(item->assignedToViewer, true);
    }

    // An open issue ignores stateReason and has no finish time; a label list holding only nulls
    // gives no labels at all.
    node.insert(u"state"_s, u"OPEN"_s);
    node.insert(u"stateReason"_s, u"NOT_PLANNED"_s);
    node.insert(u"labels"_s, QJsonObject{{u"nodes"_s, QJsonArray{QJsonValue::Null}}});
    const auto open = nodeOf(node).item();
    EXPECT_EQ(open->closeReason, std::nullopt);
    EXPECT_EQ(open->finishedAt, std::nullopt);
    EXPECT_EQ(open->labels, std::nullopt); // none, not an empty list
}

// The discussion from discussionNode reads as open. Setting the decoded Node's fields directly
// then shows that closed with closedAt gives the closed state and its finish time, and isAnswered
// true gives answered true.
TEST(NodeItem, DiscussionsAreClosedOrOpenAndAnsweredOnlyWhenSo) {
    Node node = nodeOf(discussionNode(QString::fromLatin1(url), 7, u"Q"_s, "2024-05-01T10:00:00Z"));
    auto item = node.item();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->state, ItemState::open);
    EXPECT_EQ(item->answered, std::nullopt); // isAnswered false: absent, never false
    EXPECT_EQ(item->reviewRequestedFromViewer, std::nullopt);

    node.closed = true;
    node.closedAt = date("2024-05-04T00:00:00Z");
    node.isAnswered = true;
    item = node.item();
    EXPECT_EQ(item->state, ItemState::closed);
    EXPECT_EQ(item->finishedAt, date("2024-05-04T00:00:00Z"));
    EXPECT_EQ(item->answered, true);
}

// The total adds check runs and status contexts, 2 + 1 = 3 and 3 + 2 = 5, while passed counts only
// passing states, 2 in both mixes. A run count with no states gives 0 of 4, and nothing at all to
// count gives none.
TEST(NodeChecks, CountPassedOfTotal) {
    using Contexts = Node::Contexts;
    const Contexts mixed{2, QList<Contexts::CountByState>{{u"SUCCESS"_s, 1}, {u"SKIPPED"_s, 1}}, 1,
                         QList<Contexts::CountByState>{{u"PENDING"_s, 1}}};
    EXPECT_EQ(Contexts::checks(mixed), (Checks{2, 3}));

    const Contexts neutralAndStatus{
        3, QList<Contexts::CountByState>{{u"NEUTRAL"_s, 1}, {u"FAILURE"_s, 2}}, 2,
        QList<Contexts::CountByState>{{u"SUCCESS"_s, 1}, {u"NEUTRAL"_s, 1}}};
    EXPECT_EQ(Contexts::checks(neutralAndStatus), (Checks{2, 5}));
    EXPECT_EQ(Contexts::checks(Contexts{4, std::nullopt, 0, std::nullopt}), (Checks{0, 4}));
    EXPECT_EQ(Contexts::checks(Contexts{0, std::nullopt, 0, std::nullopt}), std::nullopt);
    EXPECT_EQ(Contexts::checks(std::nullopt), std::nullopt);
}

// Counts that no sum can hold are not counts: no checks rather than a wrapped number.
TEST(NodeChecks, CountsBeyondSixtyFourBitsGiveNone) {
    using Contexts = Node::Contexts;
    // most + 1 overflows the total in the first case, and SUCCESS most + 1 overflows passed in the
    // second, so both give none; in the third, most of most fits and stays exact.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    EXPECT_EQ(Contexts::checks(Contexts{most, std::nullopt, 1, std::nullopt}), std::nullopt);
    EXPECT_EQ(Contexts::checks(Contexts{2, QList<Contexts::CountByState>{{u"SUCCESS"_s, most}}, 1,
                                        QList<Contexts::CountByState>{{u"SUCCESS"_s, 1}}}),
              std::nullopt);
    EXPECT_EQ(Contexts::checks(Contexts{most, QList<Contexts::CountByState>{{u"SUCCESS"_s, most}},
                                        0, std::nullopt}),
              (Checks{most, most}));
}

// Only GitHub's exact values map, so lowercase or capitalised text gives nullopt; ERROR fails like
// FAILURE, and EXPECTED waits like PENDING.
TEST(GitHubValues, MapExactlyTheValuesGitHubSends) {
    EXPECT_EQ(ciStatusFor(u"SUCCESS"_s), CiStatus::passing);
    EXPECT_EQ(ciStatusFor(u"FAILURE"_s), CiStatus::failing);
    EXPECT_EQ(ciStatusFor(u"ERROR"_s), CiStatus::failing);
    EXPECT_EQ(ciStatusFor(u"PENDING"_s), CiStatus::pending);
    EXPECT_EQ(ciStatusFor(u"EXPECTED"_s), CiStatus::pending);
    EXPECT_EQ(ciStatusFor(u"success"_s), std::nullopt);
    EXPECT_EQ(reviewDecisionFor(u"APPROVED"_s), ReviewDecision::approved);
    EXPECT_EQ(reviewDecisionFor(u"REVIEW_REQUIRED"_s), ReviewDecision::reviewRequired);
    EXPECT_EQ(closeReasonFor(u"COMPLETED"_s), CloseReason::completed);
    EXPECT_EQ(closeReasonFor(u"Completed"_s), std::nullopt);
}

} // namespace githubgraphqltest
