/*
 * Each POST to /graphql is sorted into a Kind by the text of its document and its Authorization
 * value is checked. It is then answered by the next scripted reply for that kind, if one waits, or
 * else from the notifications model. Inbox pages and the full listing are built from the
 * unarchived notifications, newest first, and the mutations change the model in place. Every
 * request, refused or answered, is appended to handled with its kind, status and named ids, which
 * count() and batches() read back. A held reply is kept in held_ until releaseHeld() hands it to
 * the server.
 */
#include "tests/e2e/LinearStandIn.h"

#include "core/support/IsoDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans::test {

namespace {

// Cursors are plain offsets into the sorted list, so 250 listed notifications come as pages 0–99,
// 100–199 and 200–249.
constexpr qsizetype pageSize = 100;

ServerReply json(int status, const QJsonObject& object) {
    return ServerReply::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The body holds a single error with the message, and the code under extensions, in the shape of a
// GraphQL error answer.
ServerReply errorAnswer(int status, const QString& code, const QString& message) {
    const QJsonObject error{{u"message"_s, message},
                            {u"extensions"_s, QJsonObject{{u"code"_s, code}}}};
    return json(status, QJsonObject{{u"errors"_s, QJsonArray{error}}});
}

QString linearDateText(const QDateTime& date) {
    return formatIsoDateWithFraction(date);
}

// A missing date is sent as JSON null rather than left out, so the field is always present in a
// node.
QJsonValue optionalDate(const std::optional<QDateTime>& date) {
    return date ? QJsonValue(linearDateText(*date)) : QJsonValue(QJsonValue::Null);
}

} // namespace

LinearStandIn::LinearStandIn()
    : server_(std::make_unique<HttpServer>()) {
    server_->setHandler([this](const ReceivedRequest& request) { return answer(request); });
}

// Issues are numbered from 100: with two issues the identifiers are ENG-100 and ENG-101, with
// titles to match.
void LinearStandIn::fill(int issues, int perIssue, const QDateTime& newest) {
    for (int issue = 0; issue < issues; ++issue) {
        const qint64 number = 100 + issue;
        identifiers.append(u"ENG-"_s + QString::number(number));
        titles.append(u"Linear issue "_s + QString::number(number));
    }
    // Notification k names issue 100 + k % issues and is k minutes older than newest. With two
    // issues and two each, k = 0..3 name 100, 101, 100, 101 at 0, 1, 2 and 3 minutes back.
    for (int k = 0; k < issues * perIssue; ++k) {
        Notification notification;
        notification.number = 100 + k % issues;
        notification.id = u"notification-"_s + QString::number(k);
        notification.issueId = u"issue-"_s + QString::number(notification.number);
        notification.title = u"Linear issue "_s + QString::number(notification.number);
        notification.createdAt = newest.addSecs(-60 * qint64(k));
        notifications.append(notification);
    }
}

// Returns false when nothing is held. Otherwise the oldest held reply goes out, and the result is
// what the server's answerHeld gives.
bool LinearStandIn::releaseHeld() {
    if (held_.empty())
        return false;
    const ServerReply reply = held_.front();
    held_.pop_front();
    return server_->answerHeld(reply);
}

// A notification counts as unread only while it is neither archived nor read, so archiving an
// unread one lowers the count too.
qsizetype LinearStandIn::unreadCount() const {
    return std::count_if(notifications.cbegin(), notifications.cend(),
                         [](const Notification& n) { return !n.archived && !n.readAt; });
}

ServerReply LinearStandIn::rateLimited() {
    return errorAnswer(400, u"RATELIMITED"_s, u"Rate limit exceeded"_s);
}

// This counts every recorded request of the kind, including refused (401) and scripted ones.
qsizetype LinearStandIn::count(Kind kind) const {
    return std::count_if(handled.cbegin(), handled.cend(),
                         [kind](const Handled& h) { return h.kind == kind; });
}

// Only entries with status 200 count, so a scripted rate limit or a refused key is left out. Each
// size is the number of aliases the request named, whether or not the model found them.
QList<qsizetype> LinearStandIn::batches(Kind kind) const {
    QList<qsizetype> sizes;
    for (const Handled& h : handled) {
        if (h.kind == kind && h.status == 200)
            sizes.append(h.ids.size());
    }
    return sizes;
}

// Anything other than POST /graphql is recorded as Kind::other, fails the running test and gets a
// 404.
ServerReply LinearStandIn::answer(const ReceivedRequest& request) {
    Handled entry;
    if (request.method != "POST" || request.path() != "/graphql") {
        handled.append(entry);
        ADD_FAILURE() << "Linear was not asked for " << request.method.constData() << ' '
                      << request.target.constData();
        return ServerReply::text(404, "Not Found");
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString document = body.value(u"query"_s).toString();
    const QJsonObject variables = body.value(u"variables"_s).toObject();
    // The inbox test must come before the listing test: both documents contain "notifications(",
    // and only the inbox one orders by createdAt. A document matching none of the tests stays
    // Kind::other.
    if (document.startsWith(u"query { viewer {"_s))
        entry.kind = Kind::viewer;
    else if (document.contains(u"notificationUpdate("_s))
        entry.kind = Kind::markRead;
    else if (document.contains(u"notificationArchive("_s))
        entry.kind = Kind::archive;
    else if (document.contains(u"notifications("_s) && document.contains(u"orderBy: createdAt"_s))
        entry.kind = Kind::inbox;
    else if (document.contains(u"notifications("_s))
        entry.kind = Kind::every;

    // A personal API key is the whole Authorization value.
    if (request.header("Authorization").value_or(QByteArray()) != apiKey.toUtf8()) {
        // A missing header compares as empty and is refused. The refusal is still recorded under
        // its kind, so count() sees it.
        entry.status = 401;
        handled.append(entry);
        return errorAnswer(401, u"AUTHENTICATION_ERROR"_s, u"Authentication required"_s);
    }
    // Ids are read from the variables i0, i1, … up to the first gap: variables i0, i1 and i3 yield
    // two ids.
    if (entry.kind == Kind::markRead || entry.kind == Kind::archive) {
        for (int k = 0; variables.contains(u"i"_s + QString::number(k)); ++k)
            entry.ids.append(variables.value(u"i"_s + QString::number(k)).toString());
    }
    bool hold = false;
    // Scripted replies are used in order, one per request of their kind, and only after the key
    // was accepted. A reply that is not held goes out as it is, with its status recorded, and the
    // model stays untouched.
    if (auto& queue = scripted[entry.kind]; !queue.empty()) {
        ServerReply reply = queue.front();
        queue.pop_front();
        hold = reply.hold;
        if (!hold) {
            entry.status = reply.status;
            handled.append(entry);
            return reply;
        }
    }

    // For a held scripted reply, only its hold flag is used. The model's answer is built now, so a
    // held mutation changes the inbox at once while its answer waits.
    ServerReply reply;
    switch (entry.kind) {
    case Kind::viewer:
        reply = json(200,
                     QJsonObject{{u"data"_s,
                                  QJsonObject{{u"viewer"_s,
                                               QJsonObject{{u"name"_s, viewerName},
                                                           {u"avatarUrl"_s, QJsonValue::Null}}}}}});
        break;
    case Kind::inbox:
        reply = inboxPage(variables, false);
        break;
    case Kind::every:
        reply = inboxPage(variables, true);
        break;
    case Kind::markRead:
    case Kind::archive:
        reply = mutation(entry.kind, variables, entry);
        break;
    // This case is reached only by a POST to /graphql whose document matched none of the tests.
    case Kind::other:
        ADD_FAILURE() << "Linear could not read the document " << document.toStdString();
        reply = errorAnswer(400, u"GRAPHQL_VALIDATION_FAILED"_s, u"Unknown document"_s);
        break;
    }
    // The status is recorded before any hold, so batches() already counts a held mutation.
    entry.status = reply.status;
    handled.append(entry);
    if (hold) {
        held_.push_back(reply);
        return ServerReply::held();
    }
    return reply;
}

ServerReply LinearStandIn::inboxPage(const QJsonObject& variables, bool everyNotification) {
    QList<const Notification*> listed;
    for (const Notification& notification : notifications) {
        if (!notification.archived)
            listed.append(&notification);
    }
    // stable_sort keeps the model's order among notifications with equal createdAt. The pointers
    // stay valid because notifications is not changed during this call.
    std::stable_sort(
        listed.begin(), listed.end(),
        [](const Notification* a, const Notification* b) { return a->createdAt > b->createdAt; });
    // A cursor that is not a number reads as 0, which restarts from the first page.
    const qsizetype start =
        variables.contains(u"after"_s) ? variables.value(u"after"_s).toString().toLongLong() : 0;
    const qsizetype end = std::min(start + pageSize, listed.size());

    QJsonArray nodes;
    for (qsizetype i = start; i < end; ++i) {
        const Notification& n = *listed.at(i);
        const QString identifier = u"ENG-"_s + QString::number(n.number);
        const QJsonObject state{
            {u"name"_s, u"Todo"_s}, {u"color"_s, u"#e2e2e2"_s}, {u"type"_s, u"unstarted"_s}};
        // The listing of every notification sends only the fields read back for each one: id, read
        // and snooze times, and the issue's state type.
        if (everyNotification) {
            nodes.append(QJsonObject{
                {u"id"_s, n.id},
                {u"readAt"_s, optionalDate(n.readAt)},
                {u"snoozedUntilAt"_s, QJsonValue::Null},
                {u"issue"_s, QJsonObject{{u"id"_s, n.issueId},
                                         {u"state"_s, QJsonObject{{u"type"_s, u"unstarted"_s}}}}},
            });
            continue;
        }
        nodes.append(QJsonObject{
            {u"__typename"_s, u"IssueNotification"_s},
            {u"type"_s, u"issueAssignedToYou"_s},
            {u"createdAt"_s, linearDateText(n.createdAt)},
            {u"readAt"_s, optionalDate(n.readAt)},
            {u"snoozedUntilAt"_s, QJsonValue::Null},
            {u"actor"_s,
             QJsonObject{{u"name"_s, u"Grace Hopper"_s}, {u"avatarUrl"_s, QJsonValue::Null}}},
            {u"botActor"_s, QJsonValue::Null},
            {u"externalUserActor"_s, QJsonValue::Null},
            {u"issue"_s,
             QJsonObject{
                 {u"id"_s, n.issueId},
                 {u"identifier"_s, identifier},
                 {u"number"_s, n.number},
                 {u"title"_s, n.title},
                 {u"url"_s, QString(u"https://linear.app/e2e/issue/"_s + identifier)},
                 {u"team"_s, QJsonObject{{u"key"_s, u"ENG"_s}}},
                 {u"state"_s, state},
             }},
        });
    }
    // endCursor is the offset after the page: of 250 notifications, the first page gives "100"
    // with hasNextPage true, and the last gives "250" with false.
    const QJsonObject pageInfo{{u"hasNextPage"_s, end < listed.size()},
                               {u"endCursor"_s, QString::number(end)}};
    return json(200,
                QJsonObject{{u"data"_s, QJsonObject{{u"notifications"_s,
                                                     QJsonObject{{u"nodes"_s, nodes},
                                                                 {u"pageInfo"_s, pageInfo}}}}}});
}

// For archive, readAt stays nullopt and is never used.
ServerReply LinearStandIn::mutation(Kind kind, const QJsonObject& variables, Handled& entry) {
    QJsonObject data;
    const std::optional<QDateTime> readAt =
        kind == Kind::markRead ? parseIsoDateWithFraction(variables.value(u"readAt"_s).toString())
                               : std::nullopt;
    for (qsizetype k = 0; k < entry.ids.size(); ++k) {
        const QString alias = u"i"_s + QString::number(k);
        const QString& id = entry.ids.at(k);
        bool found = false;
        // Archived notifications are skipped. Archiving or marking an already archived id
        // therefore answers null, and duplicate ids in the model would all be changed.
        for (Notification& notification : notifications) {
            if (notification.id != id || notification.archived)
                continue;
            found = true;
            if (kind == Kind::markRead)
                notification.readAt = readAt;
            else
                notification.archived = true;
        }
        // Each alias answers with success, or null when no unarchived notification has that id.
        data.insert(alias, found ? QJsonValue(QJsonObject{{u"success"_s, true}})
                                 : QJsonValue(QJsonValue::Null));
    }
    return json(200, QJsonObject{{u"data"_s, data}});
}

} // namespace pellans::test
