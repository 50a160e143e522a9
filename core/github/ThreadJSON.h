#pragma once

#include "core/github/GitHubHosts.h"
#include "core/model/Item.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pellans {

// One thread of GitHub's REST notifications list, as GitHub sends it.
struct ThreadJSON {
    struct Subject {
        QString title;
        std::optional<QString> url; // the subject's API address
        QString type;               // "PullRequest", "Issue", "Release", ...
        friend bool operator==(const Subject&, const Subject&) = default;
    };
    struct Repository {
        QString fullName;
        QString htmlUrl;
        std::optional<Author> owner;
        friend bool operator==(const Repository&, const Repository&) = default;
    };
    // Where a thread is shown on GitHub's web pages.
    struct WebPage {
        ItemKind kind = ItemKind::other;
        Url url;
        std::optional<qint64> number;
        friend bool operator==(const WebPage&, const WebPage&) = default;
    };

    QString id;
    QString reason;
    QDateTime updatedAt;
    std::optional<bool> unread;
    Subject subject;
    Repository repository;

    // Reads one element of a notifications page with GitHub's snake_case keys. A required
    // member that is missing, null or of the wrong type throws DecodeError.
    static ThreadJSON decode(const QJsonValue& json, const JsonPath& path);

    // The thread's kind, page and number; nothing when no page address can be made.
    std::optional<WebPage> webPage(const GitHubHosts& hosts = {}) const;

    friend bool operator==(const ThreadJSON&, const ThreadJSON&) = default;
};

} // namespace pellans
