#pragma once

#include "core/linear/LinearAPI.h"
#include "core/model/LinearRunValues.h"
#include "core/model/Source.h"
#include "core/support/Clock.h"
#include "core/support/Http.h"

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

// The Linear source: reads the Linear inbox into the items of the "linear-inbox" Pellan and
// finds, marks read or archives inbox notifications in batches.
//
// It never sees credentials: it asks `authorization` for the Authorization value of each
// request and, after Linear rejected one, `reauthorize` once for a new value. Every request
// goes through one authorized send that turns every outcome into a result and logs each
// failure once; nothing throws. The source keeps nothing between calls.
class LinearSource final : public Source {
public:
    // The Authorization value of the next request, or none without a usable connection.
    using Authorization = std::function<QCoro::Task<std::optional<QString>>()>;
    // Given the value Linear just rejected, a value to retry with, or none.
    using Reauthorize = std::function<QCoro::Task<std::optional<QString>>(QString rejected)>;
    using Variables = QMap<QString, GraphQLVariable>;

    // Notifications asked for per page, and mutations sent per request.
    static constexpr qint64 pageSize = 100;
    static constexpr qint64 batchSize = 50;

    LinearSource(Authorization authorization, Reauthorize reauthorize,
                 std::shared_ptr<HTTPTransport> transport, Clock now);

    using Source::deleteLinearNotifications;
    using Source::fetchItems;
    using Source::markLinearInboxRead;

    QCoro::Task<QMap<QString, SourceResult>>
    fetchItems(QList<Pellan> pellans, QMap<QString, qint64> pages, std::stop_token stop) override;
    QCoro::Task<LookupResult> lookUpItems(QList<Url> urls, std::stop_token stop) override;
    QCoro::Task<BatchResult> markLinearInboxRead(MarkingCallback marking,
                                                 std::stop_token stop) override;
    QCoro::Task<FindResult> findLinearDeletion(LinearDeletion deletion,
                                               std::stop_token stop) override;
    QCoro::Task<BatchResult> deleteLinearNotifications(LinearFound found, DeletingCallback deleting,
                                                       std::stop_token stop) override;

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

private:
    // What every operation needs. Each operation holds its own reference, so an operation
    // still running keeps working after the source itself is gone.
    struct Fields {
        Authorization authorization;
        Reauthorize reauthorize;
        std::shared_ptr<HTTPTransport> transport;
        Clock now;
    };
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

    FieldsRef fields_;
};

} // namespace pellans
