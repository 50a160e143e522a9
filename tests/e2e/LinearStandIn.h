#pragma once

// A stand-in for Linear's GraphQL API on 127.0.0.1: one workspace inbox of issue
// notifications, read the way Linear answers the application's documents. It answers the
// viewer query of a personal API key, the inbox query (100 a page, archived ones left out,
// newest first, paged by cursor), the listing of every notification, and the aliased
// mark-read and archive mutations, which change the inbox as Linear would. Scripted answers
// (a rate limit, a held request) go before the model.

#include "tests/testsupport/HttpServer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace pellans::test {

class LinearStandIn {
public:
    // What a request asked for.
    enum class Kind { viewer, inbox, every, markRead, archive, other };

    struct Notification {
        QString id;
        QString issueId;
        qint64 number = 0;
        QString title;
        QDateTime createdAt;
        std::optional<QDateTime> readAt;
        bool archived = false;
    };

    // One request as it was answered.
    struct Handled {
        Kind kind = Kind::other;
        // The notifications a mutation named, in alias order.
        QList<QString> ids;
        int status = 200;
    };

    LinearStandIn();

    // The personal API key it accepts, sent as the whole Authorization value.
    QString apiKey = QStringLiteral("lin_api_e2e");
    QString viewerName = QStringLiteral("Ada Lovelace");

    // The inbox: `issues` issues with `perIssue` unread notifications each, created a minute
    // apart before `newest`, the issues taking turns (so the newest notifications name every
    // issue once, in the issues' order).
    void fill(int issues, int perIssue, const QDateTime& newest);
    QList<Notification> notifications;

    // The issues' identifiers ("ENG-100") and titles, in the order the inbox lists them.
    QList<QString> identifiers;
    QList<QString> titles;
    qsizetype unreadCount() const;

    // The next answers to one kind of request, before the model. A held reply keeps the
    // request waiting, the model's answer ready, until releaseHeld().
    QMap<Kind, std::deque<ServerReply>> scripted;
    // Answers the oldest waiting request with what the model answered.
    bool releaseHeld();
    // An answer as Linear gives when its rate limit is reached.
    static ServerReply rateLimited();

    // What was asked, in order, and how many of one kind.
    QList<Handled> handled;
    qsizetype count(Kind kind) const;
    // The notification counts of the mutations of one kind that Linear carried out.
    QList<qsizetype> batches(Kind kind) const;

    HttpServer& server() { return *server_; }
    QString origin() const { return server_->origin(); }

    // The public origin it stands in for.
    static QString publicOrigin() { return QStringLiteral("https://api.linear.app"); }

private:
    ServerReply answer(const ReceivedRequest& request);
    ServerReply inboxPage(const QJsonObject& variables, bool everyNotification);
    ServerReply mutation(Kind kind, const QJsonObject& variables, Handled& handled);

    std::unique_ptr<HttpServer> server_;
    std::deque<ServerReply> held_;
};

} // namespace pellans::test
