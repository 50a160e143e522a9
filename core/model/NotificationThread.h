#pragma once

#include "core/model/Item.h"
#include "core/model/StoredFields.h"
#include "core/support/Json.h"
#include "core/support/Url.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pellans {

// One GitHub notification thread as the system keeps it between refreshes.
struct NotificationThread {
    // GitHub's thread identifier.
    QString id;
    // Why the user was notified, GitHub's reason word as sent.
    QString reason;
    QDateTime updatedAt;
    // Every thread read from GitHub has it; older stored threads may not.
    std::optional<bool> unread;
    // The subject's title.
    QString title;
    // The repository's full name, "owner/name".
    QString repository;
    std::optional<Author> repositoryOwner;
    ItemKind kind = ItemKind::other;
    // The subject type as GitHub names it ("PullRequest", "Release", …).
    std::optional<QString> subjectType;
    // The pull request's, issue's or discussion's number, when the subject gives one.
    std::optional<qint64> number;
    // The subject's page on GitHub's web host.
    Url url;

    friend bool operator==(const NotificationThread&, const NotificationThread&) = default;
};

// The last poll of GitHub's notifications list.
struct NotificationsPoll {
    // The form of the polls this system makes.
    static constexpr qint64 currentVersion = 2;

    // The kept threads, page after page, in the order the pages listed them.
    QList<NotificationThread> threads;
    // The first-page address the poll was made with.
    std::optional<Url> url;
    // The form of the poll; every poll this system writes has currentVersion.
    std::optional<qint64> version;
    // How many threads each fetched page added, in page order; their sum is the number of
    // threads. An older poll without it counts as one page.
    std::optional<QList<qint64>> pageSizes;
    // The list goes on beyond the kept threads.
    bool cutOff = false;
    // When the first page was fetched.
    std::optional<QDateTime> fetchedAt;
    // Until then the first page is not fetched again.
    QDateTime nextPollAt;

    // Whether the poll was made with the given first-page address in the current form; a
    // poll from an older version, or of another address, is polled afresh.
    bool isCurrent(const Url& firstPageURL) const;

    friend bool operator==(const NotificationsPoll&, const NotificationsPoll&) = default;
};

// Its stored members, in ascending key order.
template <>
struct StoredFields<NotificationThread> {
    static constexpr bool defined = true;
    template <typename Visit, typename Value>
    static void visit(Visit&& visit, Value& v) {
        using namespace Qt::StringLiterals;
        visit("id"_L1, v.id);
        visit("kind"_L1, v.kind);
        visit("number"_L1, v.number);
        visit("reason"_L1, v.reason);
        visit("repository"_L1, v.repository);
        visit("repositoryOwner"_L1, v.repositoryOwner);
        visit("subjectType"_L1, v.subjectType);
        visit("title"_L1, v.title);
        visit("unread"_L1, v.unread);
        visit("updatedAt"_L1, v.updatedAt);
        visit("url"_L1, v.url);
    }
};

template <>
struct JsonCodec<NotificationThread> {
    static QJsonValue encode(const NotificationThread& value);
    static NotificationThread decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<NotificationsPoll> {
    static QJsonValue encode(const NotificationsPoll& value);
    static NotificationsPoll decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
