#pragma once

// Fixtures shared by the Linear tests: Linear's answers and a source wired to fakes.

#include "core/linear/LinearSource.h"

#include "tests/testsupport/Fakes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace pellans::test::linear {

using namespace Qt::StringLiterals;

inline QByteArray text(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The JSON body of a request.
inline QJsonObject requestBody(const HTTPRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

inline QJsonObject requestVariables(const HTTPRequest& request) {
    return requestBody(request).value("variables"_L1).toObject();
}

// The issue of an inbox notification; `key` also gives its number.
inline QJsonObject issue(const QString& key) {
    return QJsonObject{
        {u"id"_s, QString(u"issue-"_s + key)},
        {u"identifier"_s, QString(u"ENG-"_s + key)},
        {u"number"_s, key.toInt()},
        {u"title"_s, QString(u"Title "_s + key)},
        {u"url"_s, QString(u"https://linear.app/acme/issue/ENG-"_s + key)},
        {u"team"_s, QJsonObject{{u"key"_s, u"ENG"_s}}},
        {u"state"_s, QJsonObject{{u"name"_s, u"Todo"_s},
                                 {u"color"_s, u"#e2e2e2"_s},
                                 {u"type"_s, u"unstarted"_s}}},
    };
}

// One notification of the inbox query about the issue `key`, by the user "Ada".
inline QJsonObject notification(const QString& key, const char* createdAt, bool read = false) {
    return QJsonObject{
        {u"__typename"_s, u"IssueNotification"_s},
        {u"type"_s, u"issueAssignedToYou"_s},
        {u"createdAt"_s, QString::fromLatin1(createdAt)},
        {u"readAt"_s, read ? QJsonValue(u"2024-05-01T11:00:00.000Z"_s) : QJsonValue()},
        {u"snoozedUntilAt"_s, QJsonValue()},
        {u"actor"_s, QJsonObject{{u"name"_s, u"Ada"_s}, {u"avatarUrl"_s, QJsonValue()}}},
        {u"botActor"_s, QJsonValue()},
        {u"externalUserActor"_s, QJsonValue()},
        {u"issue"_s, issue(key)},
    };
}

// A page of either notifications query.
inline QByteArray page(const QJsonArray& nodes, std::optional<bool> hasNextPage = false,
                       std::optional<QString> endCursor = std::nullopt) {
    QJsonObject notifications{{u"nodes"_s, nodes}};
    if (hasNextPage) {
        notifications.insert(
            "pageInfo"_L1,
            QJsonObject{{u"hasNextPage"_s, *hasNextPage},
                        {u"endCursor"_s, endCursor ? QJsonValue(*endCursor) : QJsonValue()}});
    }
    return text(QJsonObject{{u"data"_s, QJsonObject{{u"notifications"_s, notifications}}}});
}

// What the source's two closures answer, and what they were asked.
struct Credentials {
    std::optional<QString> header = u"lin_api_key"_s;
    std::optional<QString> renewed = u"Bearer renewed"_s;
    int authorizations = 0;
    QList<QString> rejected;
};

inline QCoro::Task<std::optional<QString>> authorize(std::shared_ptr<Credentials> credentials) {
    ++credentials->authorizations;
    // A copy: QCoro's co_return would move from the member.
    co_return std::optional<QString>(credentials->header);
}

inline QCoro::Task<std::optional<QString>> reauthorize(std::shared_ptr<Credentials> credentials,
                                                       QString rejected) {
    credentials->rejected.append(rejected);
    co_return std::optional<QString>(credentials->renewed);
}

struct SourceFixture {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<Credentials> credentials = std::make_shared<Credentials>();
    FakeClock clock{date("2024-05-01T12:00:00Z")};
    LinearSource source{
        [c = credentials] { return authorize(c); },
        [c = credentials](QString rejected) { return reauthorize(c, std::move(rejected)); },
        transport, clock.function()};
};

} // namespace pellans::test::linear
