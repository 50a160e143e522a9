#pragma once

#include "core/model/StoredFields.h"
#include "core/support/Json.h"
#include "core/support/Url.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace pellans {

enum class ItemKind { pullRequest, issue, discussion, other, linearIssue };
enum class ItemState { open, draft, merged, closed };
enum class CloseReason { completed, notPlanned, duplicate };
enum class CiStatus { passing, failing, pending };
enum class ReviewDecision { approved, changesRequested, reviewRequired };

template <>
struct EnumTexts<ItemKind> {
    static constexpr std::array<std::pair<ItemKind, std::u16string_view>, 5> table{{
        {ItemKind::pullRequest, u"pull-request"},
        {ItemKind::issue, u"issue"},
        {ItemKind::discussion, u"discussion"},
        {ItemKind::other, u"other"},
        {ItemKind::linearIssue, u"linear-issue"},
    }};
};

template <>
struct EnumTexts<ItemState> {
    static constexpr std::array<std::pair<ItemState, std::u16string_view>, 4> table{{
        {ItemState::open, u"open"},
        {ItemState::draft, u"draft"},
        {ItemState::merged, u"merged"},
        {ItemState::closed, u"closed"},
    }};
};

template <>
struct EnumTexts<CloseReason> {
    static constexpr std::array<std::pair<CloseReason, std::u16string_view>, 3> table{{
        {CloseReason::completed, u"completed"},
        {CloseReason::notPlanned, u"not-planned"},
        {CloseReason::duplicate, u"duplicate"},
    }};
};

template <>
struct EnumTexts<CiStatus> {
    static constexpr std::array<std::pair<CiStatus, std::u16string_view>, 3> table{{
        {CiStatus::passing, u"passing"},
        {CiStatus::failing, u"failing"},
        {CiStatus::pending, u"pending"},
    }};
};

template <>
struct EnumTexts<ReviewDecision> {
    static constexpr std::array<std::pair<ReviewDecision, std::u16string_view>, 3> table{{
        {ReviewDecision::approved, u"approved"},
        {ReviewDecision::changesRequested, u"changes-requested"},
        {ReviewDecision::reviewRequired, u"review-required"},
    }};
};

// What a notification subject is when it is no pull request, issue or discussion; chooses
// its icon and wording. Never stored: derived from the subject type when needed.
enum class OtherSubject { release, ciRun, securityAlert, commit, other };

// Classifies a GitHub notification subject type ("Release", "CheckSuite", …); an absent
// type counts as the empty text.
OtherSubject otherSubject(const std::optional<QString>& subjectType);

// A GitHub account: its login and the address of its avatar image.
struct Author {
    QString login;
    Url avatarUrl;
    friend bool operator==(const Author&, const Author&) = default;
};

// Whoever caused a Linear notification.
struct Notifier {
    QString name;
    std::optional<Url> avatarUrl;
    friend bool operator==(const Notifier&, const Notifier&) = default;
};

// How many of a pull request's CI checks passed, out of how many.
struct Checks {
    qint64 passed = 0;
    qint64 total = 0;
    friend bool operator==(const Checks&, const Checks&) = default;
};

// A label and its colour (hexadecimal colour text) as the source gives it.
struct Label {
    QString name;
    QString color;
    friend bool operator==(const Label&, const Label&) = default;
};

// A Linear issue's workflow state as Linear names it.
struct WorkflowState {
    QString name;
    QString color;
    QString type;
    friend bool operator==(const WorkflowState&, const WorkflowState&) = default;
};

// One entry of a Pellan: a pull request, issue, discussion or other GitHub subject, or a
// Linear issue. Its fields are its keys in the stored file.
struct Item {
    // The items of one page of a Pellan.
    static constexpr qint64 perPellan = 50;
    // The labels asked for per item.
    static constexpr qint64 labelsPerIssue = 3;

    ItemKind kind = ItemKind::other;
    Url url;
    std::optional<QString> issueId;
    QString repository;
    std::optional<qint64> number;
    std::optional<QString> identifier;
    QString title;
    ItemState state = ItemState::open;
    QDateTime updatedAt;
    std::optional<QDateTime> finishedAt;
    std::optional<CloseReason> closeReason;
    std::optional<QString> headCommitId;
    std::optional<CiStatus> ciStatus;
    std::optional<ReviewDecision> reviewDecision;
    std::optional<bool> reviewRequestedFromViewer;
    std::optional<bool> reviewRequestedFromTeam;
    std::optional<Author> author;
    std::optional<bool> authoredByViewer;
    std::optional<Checks> checks;
    std::optional<QList<Label>> labels;
    std::optional<bool> assignedToViewer;
    std::optional<bool> answered;
    std::optional<QString> reason;
    std::optional<Author> repositoryOwner;
    std::optional<Notifier> notifier;
    std::optional<bool> unread;
    std::optional<QString> threadId;
    std::optional<QString> subjectType;
    std::optional<WorkflowState> workflowState;
    std::optional<bool> beyondFirstPage;

    // The item's identity within a list: the thread identifier when there is one (even an
    // empty one), otherwise the URL's text.
    QString id() const { return threadId ? *threadId : url.text(); }

    // The items, in order, without those of threads marked done locally (thread identifier
    // to the thread's update time when it was marked) that have not changed since: an item
    // updated after its thread's mark stays, and so does an item without a thread.
    static QList<Item> droppingMarked(const QList<Item>& items,
                                      const QMap<QString, QDateTime>& marks);

    // Equality covers every field: items with the same id can differ.
    friend bool operator==(const Item&, const Item&) = default;
};

// The stored members of the item values, in ascending key order.
template <>
struct StoredFields<Author> {
    static constexpr bool defined = true;
    template <typename Visit, typename Value>
    static void visit(Visit&& visit, Value& v) {
        using namespace Qt::StringLiterals;
        visit("avatarUrl"_L1, v.avatarUrl);
        visit("login"_L1, v.login);
    }
};

template <>
struct StoredFields<Notifier> {
    static constexpr bool defined = true;
    template <typename Visit, typename Value>
    static void visit(Visit&& visit, Value& v) {
        using namespace Qt::StringLiterals;
        visit("avatarUrl"_L1, v.avatarUrl);
        visit("name"_L1, v.name);
    }
};

template <>
struct StoredFields<Checks> {
    static constexpr bool defined = true;
    template <typename Visit, typename Value>
    static void visit(Visit&& visit, Value& v) {
        using namespace Qt::StringLiterals;
        visit("passed"_L1, v.passed);
        visit("total"_L1, v.total);
    }
};

template <>
struct StoredFields<Label> {
    static constexpr bool defined = true;
    template <typename Visit, typename Value>
    static void visit(Visit&& visit, Value& v) {
        using namespace Qt::StringLiterals;
        visit("color"_L1, v.color);
        visit("name"_L1, v.name);
    }
};

template <>
struct StoredFields<WorkflowState> {
    static constexpr bool defined = true;
    template <typename Visit, typename Value>
    static void visit(Visit&& visit, Value& v) {
        using namespace Qt::StringLiterals;
        visit("color"_L1, v.color);
        visit("name"_L1, v.name);
        visit("type"_L1, v.type);
    }
};

template <>
struct StoredFields<Item> {
    static constexpr bool defined = true;
    template <typename Visit, typename Value>
    static void visit(Visit&& visit, Value& v) {
        using namespace Qt::StringLiterals;
        visit("answered"_L1, v.answered);
        visit("assignedToViewer"_L1, v.assignedToViewer);
        visit("author"_L1, v.author);
        visit("authoredByViewer"_L1, v.authoredByViewer);
        visit("beyondFirstPage"_L1, v.beyondFirstPage);
        visit("checks"_L1, v.checks);
        visit("ciStatus"_L1, v.ciStatus);
        visit("closeReason"_L1, v.closeReason);
        visit("finishedAt"_L1, v.finishedAt);
        visit("headCommitId"_L1, v.headCommitId);
        visit("identifier"_L1, v.identifier);
        visit("issueId"_L1, v.issueId);
        visit("kind"_L1, v.kind);
        visit("labels"_L1, v.labels);
        visit("notifier"_L1, v.notifier);
        visit("number"_L1, v.number);
        visit("reason"_L1, v.reason);
        visit("repository"_L1, v.repository);
        visit("repositoryOwner"_L1, v.repositoryOwner);
        visit("reviewDecision"_L1, v.reviewDecision);
        visit("reviewRequestedFromTeam"_L1, v.reviewRequestedFromTeam);
        visit("reviewRequestedFromViewer"_L1, v.reviewRequestedFromViewer);
        visit("state"_L1, v.state);
        visit("subjectType"_L1, v.subjectType);
        visit("threadId"_L1, v.threadId);
        visit("title"_L1, v.title);
        visit("unread"_L1, v.unread);
        visit("updatedAt"_L1, v.updatedAt);
        visit("url"_L1, v.url);
        visit("workflowState"_L1, v.workflowState);
    }
};

template <>
struct JsonCodec<Author> {
    static QJsonValue encode(const Author& value);
    static Author decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<Notifier> {
    static QJsonValue encode(const Notifier& value);
    static Notifier decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<Checks> {
    static QJsonValue encode(const Checks& value);
    static Checks decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<Label> {
    static QJsonValue encode(const Label& value);
    static Label decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<WorkflowState> {
    static QJsonValue encode(const WorkflowState& value);
    static WorkflowState decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<Item> {
    static QJsonValue encode(const Item& value);
    static Item decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
