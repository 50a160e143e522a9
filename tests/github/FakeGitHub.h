#pragma once

// A small stand-in for GitHub's notifications list and GraphQL API, answering from a model
// the test sets up: pull requests, issues and discussions by their web address, search
// results by search text, and notification threads. It reads the GraphQL documents the
// way GitHub would (aliases, variables, first/after), so the same model answers the
// searches, the thread subjects, the lookups and the pull-request details.

#include "core/support/Http.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace pellans::test {

// ---- Nodes as GitHub answers the fragments ----

// A pull request of o/r with a rollup state (none when empty).
QJsonObject pullRequestNode(const QString& url, qint64 number, const char* updatedAt,
                            const char* rollupState = "SUCCESS");
// An open issue of o/r.
QJsonObject issueNode(const QString& url, qint64 number, const char* updatedAt);
// An open discussion of o/r.
QJsonObject discussionNode(const QString& url, qint64 number, const QString& title,
                           const char* updatedAt);
// A rollup with the counts of its check runs and status contexts.
QJsonObject rollupWithCounts(const char* state, qint64 passedRuns, qint64 failedRuns,
                             qint64 passedContexts = 0, qint64 pendingContexts = 0);

// The fragment texts exactly as GitHub must receive them.
QString expectedItemFragments();
QString expectedDiscussionFragment();

class FakeGitHub {
public:
    // What a GraphQL request asked for, by the prefix of its first alias.
    enum class Kind { notifications, search, resources, details, other };

    explicit FakeGitHub(QString webOrigin = QStringLiteral("https://github.com"),
                        QString apiOrigin = QStringLiteral("https://api.github.com"));

    // ---- The model ----

    // A pull request, issue or discussion node, found by its "url"; a rollup with counts
    // answers the details of a pull request.
    void add(const QJsonObject& node, std::optional<QJsonObject> rollup = std::nullopt);
    // The nodes a search text finds, in GitHub's order; issueCount defaults to their number.
    void setSearch(const QString& text, QList<QJsonObject> nodes,
                   std::optional<qint64> issueCount = std::nullopt);
    // The notification threads, 50 a page.
    QList<QByteArray> threads;
    // The next answers of one kind, used before the model.
    QMap<Kind, std::deque<HTTPResponse>> overrides;

    // A REST thread of o/r whose subject is a "PullRequest", "Issue", "Discussion" (with
    // number 0: none) or "Release".
    QByteArray thread(const QString& id, const char* type, qint64 number, const char* updatedAt,
                      const QString& title = QStringLiteral("T")) const;
    // The web address of pull request or issue n of o/r.
    QString pullUrl(qint64 number) const;
    QString issueUrl(qint64 number) const;

    // ---- Answers ----

    HTTPResponse answer(const QByteArray& method, const QString& pathAndQuery,
                        const QByteArray& body);
    // The same for a full request to the API origin.
    HTTPResponse answer(const HTTPRequest& request);

    // What was asked, in order.
    QList<Kind> log;
    // The documents and variables of the GraphQL requests, in order.
    QList<QJsonObject> graphQLBodies;
    qsizetype count(Kind kind) const { return log.count(kind); }

    const QString webOrigin;
    const QString apiOrigin;

private:
    HTTPResponse notificationsPage(const QString& query);
    HTTPResponse graphQL(const QByteArray& body);

    QMap<QString, QJsonObject> nodes_;
    QMap<QString, QJsonObject> rollups_;
    QMap<QString, QList<QJsonObject>> searches_;
    QMap<QString, qint64> issueCounts_;
};

} // namespace pellans::test
