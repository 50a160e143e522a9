#pragma once

// The parts of the Linear source that its file shares and that its tests check one by one:
// the texts sent to Linear, the answers as Linear sends them, and the operations on the
// source's fields. Callers use LinearSource; this header is the source's own.

#include "core/linear/LinearAPI.h"
#include "core/linear/LinearSource.h"
#include "core/support/GraphQL.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace pellans {

struct LinearSource::Fields {
    Authorization authorization;
    Reauthorize reauthorize;
    std::shared_ptr<HTTPTransport> transport;
    Clock now;
};

class LinearSourceParts {
public:
    using Fields = LinearSource::Fields;
    using Variables = QMap<QString, GraphQLVariable>;

    // Notifications asked for per page, and mutations sent per request.
    static constexpr qint64 pageSize = 100;
    static constexpr qint64 batchSize = 50;

    // ---- The texts sent to Linear ----

    // One page of the inbox: 100 notifications with their actors and issues, archived ones
    // left out, by creation time; with a cursor the page after it (variable "after").
    static QString inboxQuery(bool withCursor);
    // One page of every notification with only what choosing needs.
    static QString everyNotificationQuery(bool withCursor);
    // "i0", "i1", … for a batch of `count` notifications.
    static QList<QString> aliases(qsizetype count);
    static QString archiveMutation(qsizetype count);
    // Marks read with the one variable "readAt" shared by every alias.
    static QString readMutation(qsizetype count);

    // ---- Answers as Linear sends them ----

    struct PageInfo {
        bool hasNextPage = false;
        std::optional<QString> endCursor;
        static PageInfo decode(const QJsonValue& json, const JsonPath& path);
    };

    struct Notification {
        struct Actor {
            QString name;
            std::optional<Url> avatarUrl;
        };
        struct BotActor {
            std::optional<QString> name;
            std::optional<Url> avatarUrl;
            std::optional<QString> userDisplayName;
        };
        struct Issue {
            struct Team {
                QString key;
            };
            struct State {
                QString name;
                QString color;
                QString type;
            };
            std::optional<QString> id;
            QString identifier;
            qint64 number = 0;
            QString title;
            Url url;
            Team team;
            State state;
        };

        QString type;
        QDateTime createdAt;
        std::optional<QDateTime> readAt;
        std::optional<QDateTime> snoozedUntilAt;
        std::optional<Actor> actor;
        std::optional<BotActor> botActor;
        std::optional<Actor> externalUserActor;
        std::optional<Issue> issue;

        // Who caused the notification: the actor, else the external user, else a named bot.
        std::optional<Notifier> notifier() const;

        static Notification decode(const QJsonValue& json, const JsonPath& path);
    };

    struct Notifications {
        // Null elements stay null here and are skipped when the page is read.
        QList<std::optional<Notification>> nodes;
        std::optional<PageInfo> pageInfo;
        static Notifications decode(const QJsonValue& json, const JsonPath& path);
    };

    struct NotificationsField {
        std::optional<Notifications> notifications;
        static NotificationsField decode(const QJsonValue& json, const JsonPath& path);
    };

    struct EveryNotification {
        struct Issue {
            struct State {
                QString type;
            };
            QString id;
            std::optional<State> state;
        };
        struct Page;

        QString id;
        std::optional<QDateTime> readAt;
        std::optional<QDateTime> snoozedUntilAt;
        std::optional<Issue> issue;

        static EveryNotification decode(const QJsonValue& json, const JsonPath& path);
    };

    struct EveryNotification::Page {
        QList<std::optional<EveryNotification>> nodes;
        std::optional<PageInfo> pageInfo;
        static Page decode(const QJsonValue& json, const JsonPath& path);
    };

    struct EveryNotificationField {
        std::optional<EveryNotification::Page> notifications;
        static EveryNotificationField decode(const QJsonValue& json, const JsonPath& path);
    };

    struct EntityAnswer {
        bool success = false;
    };
    // One batch's answer: what each alias answered (null when Linear answered null).
    using MutationAnswer = QMap<QString, std::optional<EntityAnswer>>;
    static MutationAnswer decodeMutationAnswer(const QJsonValue& json, const JsonPath& path);

    // Whether every alias of a batch of `count` answered success.
    static bool allSucceeded(const MutationAnswer& answer, qsizetype count);

    // The items of the inbox: one per issue, built from its newest notification that is
    // not snoozed past `now`, newest first, unread when any of those notifications is.
    static QList<Item> items(const QList<Notification>& notifications, const QDateTime& now);

    // The Linear workflow state types of a finished issue.
    static bool isFinishedStateType(const QString& type);

    // ---- The operations on the source's fields ----

    using FieldsRef = std::shared_ptr<const Fields>;

    template <typename T>
    struct AnswerCheck;
    template <typename T>
    using Sent = std::variant<T, SourceFailure>;
    struct Rejected {};
    template <typename T>
    using Outcome = std::variant<T, SourceFailure, Rejected>;

    struct Listing {
        // Every listed notification, snoozed ones included.
        QList<EveryNotification> listed;
        // Those not snoozed past the time the listing started.
        QList<EveryNotification> kept;
    };
    using Rule = std::function<bool(const EveryNotification&)>;
    using MutationText = std::function<QString(qsizetype)>;

    // Sends one request and logs a failure once, naming `purpose` ("Reading the Linear
    // inbox") with the status or error; never a token.
    template <typename T>
    static QCoro::Task<Sent<T>> send(FieldsRef fields, QString purpose, QString query,
                                     std::optional<Variables> variables, AnswerCheck<T> check,
                                     std::stop_token stop);
    // The answer, or why there is none (for the log) in `why`.
    static QCoro::Task<std::optional<HTTPResponse>> post(FieldsRef fields, QString authorization,
                                                         LinearAPI::Body body, std::stop_token stop,
                                                         QString* why);
    // How an answer ends; `why` says what made it a failure.
    template <typename T>
    static Outcome<T> outcome(const std::optional<HTTPResponse>& response,
                              const AnswerCheck<T>& check, QString& why);

    static QCoro::Task<QMap<QString, SourceResult>> fetch(FieldsRef fields, QList<Pellan> pellans,
                                                          QMap<QString, qint64> pages,
                                                          std::stop_token stop);
    static QCoro::Task<SourceResult> readInbox(FieldsRef fields, qint64 pages,
                                               std::stop_token stop);
    static QCoro::Task<Sent<Notifications>>
    inboxPage(FieldsRef fields, std::optional<QString> cursor, std::stop_token stop);
    static QCoro::Task<Sent<QList<EveryNotification>>> everyNotification(FieldsRef fields,
                                                                         std::stop_token stop);
    static QCoro::Task<std::variant<Listing, SourceFailure>>
    inboxNotifications(FieldsRef fields, std::stop_token stop);
    static LinearFound found(const Listing& listing, const Rule& rule);
    static Rule deletionRule(LinearDeletion deletion);
    static QCoro::Task<FindResult> find(FieldsRef fields, LinearDeletion deletion,
                                        std::stop_token stop);
    static QCoro::Task<BatchResult> markRead(FieldsRef fields, MarkingCallback marking,
                                             std::stop_token stop);
    static QCoro::Task<BatchResult> runBatches(FieldsRef fields, LinearFound found,
                                               MutationText mutation, Variables base,
                                               DeletingCallback progress, std::stop_token stop);
};

} // namespace pellans
