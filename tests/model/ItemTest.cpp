#include "core/model/Item.h"

#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::json;

namespace itemtest {

using pellans::test::PrintTo;

Item minimalItem() {
    Item item;
    item.kind = ItemKind::pullRequest;
    item.url = Url(u"https://github.com/o/r/pull/7"_s);
    item.repository = u"o/r"_s;
    item.title = u"Fix it"_s;
    item.state = ItemState::open;
    item.updatedAt = test::date("2024-05-01T10:00:00Z");
    return item;
}

Item fullItem() {
    Item item = minimalItem();
    item.kind = ItemKind::linearIssue;
    item.issueId = u"issue-1"_s;
    item.number = 12;
    item.identifier = u"ENG-12"_s;
    item.state = ItemState::closed;
    item.finishedAt = test::date("2024-05-02T10:00:00Z");
    item.closeReason = CloseReason::notPlanned;
    item.headCommitId = u"abc"_s;
    item.ciStatus = CiStatus::failing;
    item.reviewDecision = ReviewDecision::changesRequested;
    item.reviewRequestedFromViewer = true;
    item.reviewRequestedFromTeam = false;
    item.author = Author{u"octo"_s, Url(u"https://avatars.githubusercontent.com/u/1"_s)};
    item.authoredByViewer = false;
    item.checks = Checks{3, 4};
    item.labels = QList<Label>{{u"bug"_s, u"d73a4a"_s}};
    item.assignedToViewer = true;
    item.answered = false;
    item.reason = u"mention"_s;
    item.repositoryOwner = Author{u"o"_s, Url(u"https://avatars.githubusercontent.com/u/2"_s)};
    item.notifier = Notifier{u"Ann"_s, std::nullopt};
    item.unread = true;
    item.threadId = u"99"_s;
    item.subjectType = u"Release"_s;
    item.workflowState = WorkflowState{u"Done"_s, u"#00ff00"_s, u"completed"_s};
    item.beyondFirstPage = true;
    return item;
}

TEST(ItemJson, MinimalItemWritesOnlyTheRequiredKeysAndReadsBack) {
    const QJsonObject object = toJson(minimalItem()).toObject();
    QStringList keys = object.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{u"kind"_s, u"repository"_s, u"state"_s, u"title"_s, u"updatedAt"_s,
                                 u"url"_s}));
    EXPECT_EQ(object.value("updatedAt"_L1).toString(), u"2024-05-01T10:00:00Z"_s);
    EXPECT_EQ(object.value("kind"_L1).toString(), u"pull-request"_s);
    EXPECT_EQ(fromJson<Item>(object), minimalItem());
}

TEST(ItemJson, EveryFieldSurvivesARoundTrip) {
    const Item item = fullItem();
    const QJsonValue written = toJson(item);
    EXPECT_EQ(written.toObject().size(), 30);
    EXPECT_EQ(fromJson<Item>(written), item);
    EXPECT_EQ(written.toObject().value("closeReason"_L1).toString(), u"not-planned"_s);
    EXPECT_EQ(written.toObject().value("reviewDecision"_L1).toString(), u"changes-requested"_s);
    EXPECT_EQ(written.toObject().value("kind"_L1).toString(), u"linear-issue"_s);
}

struct BadItem {
    const char* name;
    const char* json;
    DecodeError::Kind kind;
    const char16_t* path;
};

class ItemJsonFailures : public ::testing::TestWithParam<BadItem> {};

TEST_P(ItemJsonFailures, FailWithThePathOfTheBadValue) {
    try {
        fromJson<Item>(json(GetParam().json), JsonPath(u"items[0]"_s));
        FAIL() << "decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
        EXPECT_EQ(error.path(), QString::fromUtf16(GetParam().path));
    }
}

#define BASE                                                                                       \
    R"("kind":"issue","url":"https://github.com/o/r/issues/1","repository":"o/r","title":"t","state":"open")"
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemJsonFailures,
    ::testing::Values(
        BadItem{"missingUpdatedAt", "{" BASE "}", DecodeError::Kind::keyNotFound,
                u"items[0].updatedAt"},
        BadItem{
            "nullTitle",
            R"({"kind":"issue","url":"https://a.b/c","repository":"o/r","title":null,"state":"open","updatedAt":"2024-05-01T10:00:00Z"})",
            DecodeError::Kind::valueNotFound, u"items[0].title"},
        BadItem{
            "unknownKind",
            R"({"kind":"pull_request","url":"https://a.b/c","repository":"o/r","title":"t","state":"open","updatedAt":"2024-05-01T10:00:00Z"})",
            DecodeError::Kind::dataCorrupted, u"items[0].kind"},
        BadItem{
            "unknownState",
            R"({"kind":"issue","url":"https://a.b/c","repository":"o/r","title":"t","state":"Open","updatedAt":"2024-05-01T10:00:00Z"})",
            DecodeError::Kind::dataCorrupted, u"items[0].state"},
        BadItem{"dateWithoutZone", "{" BASE R"(,"updatedAt":"2024-05-01T10:00:00"})",
                DecodeError::Kind::dataCorrupted, u"items[0].updatedAt"},
        BadItem{"dateWithFraction", "{" BASE R"(,"updatedAt":"2024-05-01T10:00:00.5Z"})",
                DecodeError::Kind::dataCorrupted, u"items[0].updatedAt"},
        BadItem{
            "relativeUrl",
            R"({"kind":"issue","url":"/o/r/issues/1","repository":"o/r","title":"t","state":"open","updatedAt":"2024-05-01T10:00:00Z"})",
            DecodeError::Kind::dataCorrupted, u"items[0].url"},
        BadItem{"numberAsText", "{" BASE R"(,"updatedAt":"2024-05-01T10:00:00Z","number":"7"})",
                DecodeError::Kind::typeMismatch, u"items[0].number"},
        BadItem{"fractionalNumber", "{" BASE R"(,"updatedAt":"2024-05-01T10:00:00Z","number":7.5})",
                DecodeError::Kind::dataCorrupted, u"items[0].number"},
        BadItem{"flagAsNumber", "{" BASE R"(,"updatedAt":"2024-05-01T10:00:00Z","unread":1})",
                DecodeError::Kind::typeMismatch, u"items[0].unread"},
        BadItem{"authorWithoutAvatar",
                "{" BASE R"(,"updatedAt":"2024-05-01T10:00:00Z","author":{"login":"a"}})",
                DecodeError::Kind::keyNotFound, u"items[0].author.avatarUrl"},
        BadItem{
            "badLabel",
            "{" BASE
            R"(,"updatedAt":"2024-05-01T10:00:00Z","labels":[{"name":"x","color":"y"},{"name":"z"}]})",
            DecodeError::Kind::keyNotFound, u"items[0].labels[1].color"},
        BadItem{"notAnObject", R"([1])", DecodeError::Kind::typeMismatch, u"items[0]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemJson, OptionalValuesReadAsAbsentWhenNullAndEmptyListsStay) {
    const Item nulls = fromJson<Item>(json(
        "{" BASE
        R"(,"updatedAt":"2024-05-01T10:00:00Z","labels":null,"number":null,"notifier":{"name":"Ann"},"extra":[1,2]})"));
    EXPECT_FALSE(nulls.labels.has_value());
    EXPECT_FALSE(nulls.number.has_value());
    EXPECT_EQ(nulls.notifier, (Notifier{u"Ann"_s, std::nullopt}));

    const Item empty =
        fromJson<Item>(json("{" BASE R"(,"updatedAt":"2024-05-01T10:00:00Z","labels":[]})"));
    ASSERT_TRUE(empty.labels.has_value());
    EXPECT_TRUE(empty.labels->isEmpty());
    EXPECT_EQ(toJson(empty).toObject().value("labels"_L1), QJsonValue(QJsonArray()));
}
#undef BASE

TEST(Item, IdentityIsTheThreadIdOrElseTheUrl) {
    Item item = minimalItem();
    EXPECT_EQ(item.id(), u"https://github.com/o/r/pull/7"_s);
    item.threadId = u"42"_s;
    EXPECT_EQ(item.id(), u"42"_s);
    item.threadId = QString();
    EXPECT_EQ(item.id(), QString());
}

TEST(Item, EqualityCoversEveryField) {
    Item a = fullItem();
    Item b = a;
    EXPECT_EQ(a, b);
    b.unread = false;
    EXPECT_NE(a, b);
    b = a;
    b.title = u"Other"_s;
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(OtherSubject, ClassifiesSubjectTypes) {
    const std::vector<std::pair<std::optional<QString>, OtherSubject>> cases{
        {std::nullopt, OtherSubject::other},
        {u""_s, OtherSubject::other},
        {u"Release"_s, OtherSubject::release},
        {u"release"_s, OtherSubject::other},
        {u"CheckSuite"_s, OtherSubject::ciRun},
        {u"WorkflowRun"_s, OtherSubject::ciRun},
        {u"Commit"_s, OtherSubject::commit},
        {u"RepositoryVulnerabilityAlert"_s, OtherSubject::securityAlert},
        {u"SecurityAdvisory"_s, OtherSubject::securityAlert},
        {u"alert"_s, OtherSubject::other},
        {u"PullRequest"_s, OtherSubject::other},
    };
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(otherSubject(type), expected) << type.value_or(u"<absent>"_s).toStdString();
}

TEST(EnumTexts, ReadOnlyTheirExactStoredTexts) {
    EXPECT_EQ(enumFromText<ItemKind>(u"linear-issue"), ItemKind::linearIssue);
    EXPECT_EQ(enumFromText<ItemKind>(u"Linear-Issue"), std::nullopt);
    EXPECT_EQ(enumFromText<CloseReason>(u"not-planned"), CloseReason::notPlanned);
    EXPECT_EQ(enumFromText<CloseReason>(u"notPlanned"), std::nullopt);
    EXPECT_EQ(enumText(ReviewDecision::reviewRequired), u"review-required"_s);
    EXPECT_EQ(enumText(CiStatus::pending), u"pending"_s);
}

} // namespace itemtest
