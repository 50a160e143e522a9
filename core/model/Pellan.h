#pragma once

#include "core/model/Item.h"
#include "core/support/Json.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace pellans {

// What a Pellan's searches look for.
enum class PellanKind { pullRequests, issues };

// The source that fills a Pellan; the key of sources, accounts and statuses. Its cases in
// order (github, then linear) are the order of sources everywhere.
enum class SourceName { github, linear };

template <>
struct EnumTexts<PellanKind> {
    static constexpr std::array<std::pair<PellanKind, std::u16string_view>, 2> table{{
        {PellanKind::pullRequests, u"pull-requests"},
        {PellanKind::issues, u"issues"},
    }};
};

template <>
struct EnumTexts<SourceName> {
    static constexpr std::array<std::pair<SourceName, std::u16string_view>, 2> table{{
        {SourceName::github, u"github"},
        {SourceName::linear, u"linear"},
    }};
};

// github, then linear.
QList<SourceName> allSourceNames();

inline size_t qHash(SourceName name, size_t seed = 0) noexcept {
    return ::qHash(int(name), seed);
}

// One GitHub search text of a Pellan.
struct GitHubQuery {
    QString text;
    bool findsReviewRequests = false;
    friend bool operator==(const GitHubQuery&, const GitHubQuery&) = default;
};

// The stored form of a Pellan: the user's choice of order and switch.
struct PellanSetting {
    QString id;
    bool switchedOff = false;

    // One setting per Pellan, in the same order.
    static QList<PellanSetting> of(const QList<struct Pellan>& pellans);

    friend bool operator==(const PellanSetting&, const PellanSetting&) = default;
};

// One of the four fixed cards of the Notch: a named list of items from one source.
struct Pellan {
    QString id;
    QString name;
    QList<GitHubQuery> queries;
    bool switchedOff = false;
    PellanKind kind = PellanKind::pullRequests;
    SourceName source = SourceName::github;
    bool canDismiss = false;
    bool hasRecentlyFinished = false;
    bool countsTowardBadge = false;

    static const Pellan& notifications();
    static const Pellan& pullRequests();
    static const Pellan& issues();
    static const Pellan& linearInbox();
    // The four fixed Pellans: notifications, pull-requests, issues, linear-inbox.
    static const QList<Pellan>& all();

    // The Pellans as the user arranged them: always the four fixed ones, each once, the
    // GitHub ones before the Linear one; absent settings count as none.
    static QList<Pellan> with(const std::optional<QList<PellanSetting>>& settings);

    // Whether the states of the Pellan with this identifier count toward the badge: the
    // fixed Pellan's flag, and true for an identifier that is no fixed Pellan.
    static bool countsTowardBadgeFor(const QString& pellanId);

    bool isSwitchedOn() const { return !switchedOff; }
    bool isNotifications() const;
    bool isLinearInbox() const;
    QList<QString> queryTexts() const;
    // Only "notifications" and "linear-inbox" offer the unread-only switch.
    bool offersUnreadsOnly() const;
    bool showsUnreadsOnly(const QSet<QString>& unreadsOnly) const;
    // The items, or only the unread ones when this Pellan shows unread items only.
    QList<Item> listedUnreadsOnly(const QList<Item>& items, const QSet<QString>& unreadsOnly) const;

    friend bool operator==(const Pellan&, const Pellan&) = default;
};

template <>
struct JsonCodec<PellanSetting> {
    static QJsonValue encode(const PellanSetting& value);
    static PellanSetting decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
