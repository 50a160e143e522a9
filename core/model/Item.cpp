#include "core/model/Item.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace pellans {

OtherSubject otherSubject(const std::optional<QString>& subjectType) {
    // Built once, on first use; C++ makes the first initialisation safe.
    static const QHash<QString, OtherSubject> exact{
        {u"Release"_s, OtherSubject::release},
        {u"CheckSuite"_s, OtherSubject::ciRun},
        {u"WorkflowRun"_s, OtherSubject::ciRun},
        {u"Commit"_s, OtherSubject::commit},
    };
    const QString text = subjectType.value_or(QString());
    if (const auto it = exact.constFind(text); it != exact.cend())
        return it.value();
    if (text.contains(u"Alert"_s, Qt::CaseSensitive) ||
        text.contains(u"Advisory"_s, Qt::CaseSensitive))
        return OtherSubject::securityAlert;
    return OtherSubject::other;
}

QJsonValue JsonCodec<Author>::encode(const Author& value) {
    return JsonObjectWriter()
        .set("login"_L1, value.login)
        .set("avatarUrl"_L1, value.avatarUrl)
        .object();
}

Author JsonCodec<Author>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return Author{reader.required<QString>("login"_L1), reader.required<Url>("avatarUrl"_L1)};
}

QJsonValue JsonCodec<Notifier>::encode(const Notifier& value) {
    return JsonObjectWriter()
        .set("name"_L1, value.name)
        .setIfPresent("avatarUrl"_L1, value.avatarUrl)
        .object();
}

Notifier JsonCodec<Notifier>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return Notifier{reader.required<QString>("name"_L1), reader.optional<Url>("avatarUrl"_L1)};
}

QJsonValue JsonCodec<Checks>::encode(const Checks& value) {
    return JsonObjectWriter().set("passed"_L1, value.passed).set("total"_L1, value.total).object();
}

Checks JsonCodec<Checks>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return Checks{reader.required<qint64>("passed"_L1), reader.required<qint64>("total"_L1)};
}

QJsonValue JsonCodec<Label>::encode(const Label& value) {
    return JsonObjectWriter().set("name"_L1, value.name).set("color"_L1, value.color).object();
}

Label JsonCodec<Label>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return Label{reader.required<QString>("name"_L1), reader.required<QString>("color"_L1)};
}

QJsonValue JsonCodec<WorkflowState>::encode(const WorkflowState& value) {
    return JsonObjectWriter()
        .set("name"_L1, value.name)
        .set("color"_L1, value.color)
        .set("type"_L1, value.type)
        .object();
}

WorkflowState JsonCodec<WorkflowState>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return WorkflowState{reader.required<QString>("name"_L1), reader.required<QString>("color"_L1),
                         reader.required<QString>("type"_L1)};
}

QJsonValue JsonCodec<Item>::encode(const Item& item) {
    JsonObjectWriter writer;
    writer.set("kind"_L1, item.kind)
        .set("url"_L1, item.url)
        .setIfPresent("issueId"_L1, item.issueId)
        .set("repository"_L1, item.repository)
        .setIfPresent("number"_L1, item.number)
        .setIfPresent("identifier"_L1, item.identifier)
        .set("title"_L1, item.title)
        .set("state"_L1, item.state)
        .set("updatedAt"_L1, item.updatedAt)
        .setIfPresent("finishedAt"_L1, item.finishedAt)
        .setIfPresent("closeReason"_L1, item.closeReason)
        .setIfPresent("headCommitId"_L1, item.headCommitId)
        .setIfPresent("ciStatus"_L1, item.ciStatus)
        .setIfPresent("reviewDecision"_L1, item.reviewDecision)
        .setIfPresent("reviewRequestedFromViewer"_L1, item.reviewRequestedFromViewer)
        .setIfPresent("reviewRequestedFromTeam"_L1, item.reviewRequestedFromTeam)
        .setIfPresent("author"_L1, item.author)
        .setIfPresent("authoredByViewer"_L1, item.authoredByViewer)
        .setIfPresent("checks"_L1, item.checks)
        .setIfPresent("labels"_L1, item.labels)
        .setIfPresent("assignedToViewer"_L1, item.assignedToViewer)
        .setIfPresent("answered"_L1, item.answered)
        .setIfPresent("reason"_L1, item.reason)
        .setIfPresent("repositoryOwner"_L1, item.repositoryOwner)
        .setIfPresent("notifier"_L1, item.notifier)
        .setIfPresent("unread"_L1, item.unread)
        .setIfPresent("threadId"_L1, item.threadId)
        .setIfPresent("subjectType"_L1, item.subjectType)
        .setIfPresent("workflowState"_L1, item.workflowState)
        .setIfPresent("beyondFirstPage"_L1, item.beyondFirstPage);
    return writer.object();
}

Item JsonCodec<Item>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader r(json, path);
    Item item;
    item.kind = r.required<ItemKind>("kind"_L1);
    item.url = r.required<Url>("url"_L1);
    item.issueId = r.optional<QString>("issueId"_L1);
    item.repository = r.required<QString>("repository"_L1);
    item.number = r.optional<qint64>("number"_L1);
    item.identifier = r.optional<QString>("identifier"_L1);
    item.title = r.required<QString>("title"_L1);
    item.state = r.required<ItemState>("state"_L1);
    item.updatedAt = r.required<QDateTime>("updatedAt"_L1);
    item.finishedAt = r.optional<QDateTime>("finishedAt"_L1);
    item.closeReason = r.optional<CloseReason>("closeReason"_L1);
    item.headCommitId = r.optional<QString>("headCommitId"_L1);
    item.ciStatus = r.optional<CiStatus>("ciStatus"_L1);
    item.reviewDecision = r.optional<ReviewDecision>("reviewDecision"_L1);
    item.reviewRequestedFromViewer = r.optional<bool>("reviewRequestedFromViewer"_L1);
    item.reviewRequestedFromTeam = r.optional<bool>("reviewRequestedFromTeam"_L1);
    item.author = r.optional<Author>("author"_L1);
    item.authoredByViewer = r.optional<bool>("authoredByViewer"_L1);
    item.checks = r.optional<Checks>("checks"_L1);
    item.labels = r.optional<QList<Label>>("labels"_L1);
    item.assignedToViewer = r.optional<bool>("assignedToViewer"_L1);
    item.answered = r.optional<bool>("answered"_L1);
    item.reason = r.optional<QString>("reason"_L1);
    item.repositoryOwner = r.optional<Author>("repositoryOwner"_L1);
    item.notifier = r.optional<Notifier>("notifier"_L1);
    item.unread = r.optional<bool>("unread"_L1);
    item.threadId = r.optional<QString>("threadId"_L1);
    item.subjectType = r.optional<QString>("subjectType"_L1);
    item.workflowState = r.optional<WorkflowState>("workflowState"_L1);
    item.beyondFirstPage = r.optional<bool>("beyondFirstPage"_L1);
    return item;
}

} // namespace pellans
