#pragma once

// The parts of the GitHub source that its files share and that its tests drive one by one:
// the GraphQL exchange, the searches, the lookups and pull-request details, the thread
// subjects and the notifications Pellan. Callers use GitHubSource; this header is the
// source's own.

#include "core/github/GitHubAPI.h"
#include "core/github/GitHubGraphQL.h"
#include "core/github/GitHubSource.h"
#include "core/model/Item.h"
#include "core/model/NotificationThread.h"
#include "core/support/GraphQL.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace pellans {

struct GitHubSource::Fields {
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<HTTPTransport> transport;
    std::shared_ptr<GitHubReadTransport> reads;
    std::shared_ptr<NotificationsStore> notifications;
    DoneThreadsReader doneThreads;
    AllDoneThroughReader allDoneThrough;
    Clock now;
    GitHubHosts hosts;
};

class GitHubSourceParts {
public:
    using Fields = GitHubSource::Fields;
    using FieldsRef = std::shared_ptr<const Fields>;
    using Variables = QMap<QString, GraphQLVariable>;
    using TextVariables = QMap<QString, QString>;
    template <typename T>
    using GraphQLResult = std::variant<GraphQLBody<T>, SourceFailure>;

    // URLs per lookup request, per details request, and threads per subject request.
    static constexpr qsizetype lookupChunkSize = 100;
    static constexpr qsizetype detailsChunkSize = 3;
    static constexpr qsizetype subjectChunkSize = 100;
    // Discussions a title search asks for.
    static constexpr qint64 titleSearchSize = 5;
    // The most items a search Pellan ever wants, and the most nodes one search asks for in
    // one request.
    static constexpr qint64 searchCeiling = 1000;
    static constexpr qint64 nodesPerRequest = 100;

    // The parts of one source, sharing its stores and transports.
    explicit GitHubSourceParts(const GitHubSource& source)
        : fields_(source.fields_) {}

    // ---- GraphQL ----

    // Posts one query with the stored token through the read transport and sorts every
    // way the exchange can fail into a SourceFailure: no token or 401 needs sign-in, a
    // thrown send is offline, a rate limit (the REST test, or a RATE_LIMITED or RATE_LIMIT
    // error) is rate-limited, any other status or an unreadable answer is other. What the
    // data and the other errors mean is the caller's business.
    template <typename T>
    QCoro::Task<GraphQLResult<T>> sendGraphQL(QString query, Variables variables,
                                              std::stop_token stop = {}) const;
    // The same with every variable a text.
    template <typename T>
    QCoro::Task<GraphQLResult<T>> sendGraphQL(QString query, TextVariables variables,
                                              std::stop_token stop = {}) const;

    // A document and its variables.
    template <typename V>
    struct Query {
        QString text;
        QMap<QString, V> variables;
        friend bool operator==(const Query&, const Query&) = default;
    };

    // ---- Searches ----

    // One query of one Pellan, searched across passes.
    struct PagedSearch {
        // Names the alias "f" + key and the variables "q" + key and "a" + key.
        QString key;
        // The search text sent to GitHub.
        QString query;
        qint64 wanted = 0;
        // Every node received so far, absent ones included.
        QList<std::optional<Node>> nodes;
        // GitHub's count of all matches, as the latest answer gave it.
        qint64 issueCount = 0;
        // The cursor the next request continues from.
        std::optional<QString> after;
        // GitHub has nothing more for this search.
        bool done = false;
        std::optional<SourceFailure> failure;
        friend bool operator==(const PagedSearch&, const PagedSearch&) = default;
    };

    // What merging a Pellan's lists gave, and whether it had to cut them.
    struct Merged {
        QList<Item> items;
        bool cut = false;
        friend bool operator==(const Merged&, const Merged&) = default;
    };

    // Fills the search Pellans (none of them "notifications"): every pending search of
    // every Pellan goes in one request per pass.
    QCoro::Task<QMap<QString, SourceResult>> searchResults(QList<Pellan> pellans,
                                                           QMap<QString, qint64> pages,
                                                           std::stop_token stop = {}) const;
    // The request of one pass.
    static Query<QString> searchQuery(const QList<PagedSearch>& searches);
    // "is:pr" or "is:issue", the trimmed query text, and the newest-first sort.
    static QString searchText(PellanKind kind, const QString& queryText);
    // The items one Pellan wants for a number of pages: 50 a page, at most 1000.
    static qint64 wantedCount(qint64 pages);
    // Joins a Pellan's lists (one per query): items a review request found although the
    // user was not asked personally are marked as asked through a team; several lists are
    // deduplicated by URL, sorted newest first and cut to `wanted`.
    static Merged mergeSearchItems(const QList<GitHubQuery>& queries,
                                   const QList<QList<Item>>& lists, qint64 wanted);
    // Marks the merged items that are not on the first page the searches' first 50 nodes
    // make.
    static QList<Item> markBeyondFirstPage(QList<Item> items, const QList<GitHubQuery>& queries,
                                           const QList<PagedSearch>& searches);

    // ---- Lookups and pull-request details ----

    // Status-check rollups found, and the failures, by pull-request URL.
    struct PullRequestDetails {
        QMap<Url, Node::Rollup> rollups;
        QMap<Url, SourceFailure> failures;
        friend bool operator==(const PullRequestDetails&, const PullRequestDetails&) = default;
    };

    static Query<QString> lookupQuery(const QList<Url>& chunk);
    static Query<QString> detailsQuery(const QList<Url>& chunk);
    // Asks for the check counts of the pull requests that show a CI status but no checks,
    // three URLs a request. Failures are reported per URL only.
    QCoro::Task<PullRequestDetails> pullRequestDetails(QList<Item> items,
                                                       std::stop_token stop = {}) const;
    // Sets the CI status and checks of every item that has a rollup.
    static QList<Item> applyChecks(const QMap<Url, Node::Rollup>& rollups, QList<Item> items);

    // ---- Notification thread subjects ----

    using SubjectsResult = std::variant<QList<std::optional<Item>>, SourceFailure>;

    // One found item (or none) per thread, in the threads' order.
    QCoro::Task<SubjectsResult> threadSubjects(QList<NotificationThread> threads,
                                               std::stop_token stop = {}) const;
    static Query<GraphQLVariable> subjectQuery(const QList<NotificationThread>& chunk);
    // The item shown for a thread: the subject found, or one made from the thread alone,
    // with the thread's own date, reason, identifier, unread flag, type and owner.
    static Item threadItem(const NotificationThread& thread, const std::optional<Item>& found);

    // The "Notifications" Pellan's result; none when no notifications Pellan is given.
    QCoro::Task<std::optional<SourceResult>> notificationsResult(QList<Pellan> pellans,
                                                                 QMap<QString, qint64> pages,
                                                                 std::stop_token stop = {}) const;

    // ---- The operations on the source's fields ----
    //
    // Static, so that a running operation holds its own reference to the fields. `purpose`
    // says in the log what a failure stopped ("Searching GitHub for the Pellans …").

    using Posted = std::variant<QByteArray, SourceFailure>;
    enum class ThreadOperation { markDone, markRead, markAllRead, unsubscribe };

    static Variables fromText(const TextVariables& variables);
    static QCoro::Task<std::optional<QString>> readToken(std::shared_ptr<TokenStore> tokens,
                                                         QString purpose);
    static QCoro::Task<Posted> post(FieldsRef fields, QString purpose, QString query,
                                    Variables variables, std::stop_token stop);
    template <typename T>
    static QCoro::Task<GraphQLResult<T>> graphQL(FieldsRef fields, QString purpose, QString query,
                                                 Variables variables, std::stop_token stop);

    static QCoro::Task<QMap<QString, SourceResult>> fetch(FieldsRef fields, QList<Pellan> pellans,
                                                          QMap<QString, qint64> pages,
                                                          std::stop_token stop);
    static QCoro::Task<QMap<QString, SourceResult>> search(FieldsRef fields, QList<Pellan> pellans,
                                                           QMap<QString, qint64> pages,
                                                           std::stop_token stop);
    static QCoro::Task<LookupResult> lookUp(FieldsRef fields, QList<Url> urls,
                                            std::stop_token stop);
    static QCoro::Task<PullRequestDetails> details(FieldsRef fields, QList<Item> items,
                                                   std::stop_token stop);
    static QCoro::Task<SubjectsResult> subjects(FieldsRef fields, QList<NotificationThread> threads,
                                                std::stop_token stop);
    static QCoro::Task<std::optional<SourceResult>> notificationsOf(FieldsRef fields,
                                                                    QList<Pellan> pellans,
                                                                    QMap<QString, qint64> pages,
                                                                    std::stop_token stop);
    static QCoro::Task<ActionResult> threadAction(FieldsRef fields, ThreadOperation operation,
                                                  QString threadId);
    static QCoro::Task<CountResult> count(FieldsRef fields, CountedCallback counted,
                                          PausedCallback paused, std::stop_token stop);

private:
    FieldsRef fields_;
};

} // namespace pellans
