#pragma once

#include "core/model/DismissedItem.h"
#include "core/model/Item.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>

namespace pellans {

// Per URL, the finish time of the finished item the user last saw.
using SeenFinishedMap = QMap<Url, QDateTime>;

// An item of a Pellan's list that was merged or closed lately. Its identity is its URL.
struct FinishedItem {
    enum class State { merged, closed };

    Url url;
    QString repository;
    std::optional<qint64> number;
    QString title;
    State state = State::closed;
    QDateTime finishedAt;
    std::optional<CloseReason> closeReason;

    const Url& id() const { return url; }

    // What a refresh learns by comparing a Pellan's previous items with its new ones.
    struct Leaving {
        // Open or draft items listed again as merged or closed.
        QList<FinishedItem> finished;
        // Open or draft items no longer listed, to be looked up.
        QList<Item> left;
        friend bool operator==(const Leaving&, const Leaving&) = default;
    };

    // The finished item of a merged or closed item.
    static FinishedItem of(const Item& item);
    // The items that finished or left between two lists (the first item of a URL counts).
    static Leaving leavingItems(const QList<Item>& previous, const QList<Item>& current);
    // The finished items of the URLs whose item (the first with that URL) is merged or
    // closed, in the order of the URLs.
    static QList<FinishedItem> resolve(const QList<Url>& urls, const QList<Item>& items);
    // The finished items whose item is not listed open or draft again.
    static QList<FinishedItem> withoutReopened(const QList<Item>& current,
                                               const QList<FinishedItem>& finished);
    // The finished items whose URL the dismissed map does not hold.
    static QList<FinishedItem> notDismissed(const DismissedItems& dismissed,
                                            const QList<FinishedItem>& finished);
    // The fresh items, then the kept ones: each URL once (the first wins), finished less
    // than 7 days before `now`, latest first, at most 20.
    static QList<FinishedItem> recent(const QList<FinishedItem>& fresh,
                                      const QList<FinishedItem>& kept, const QDateTime& now);
    // The seen map with each finished item's URL set to its finish time.
    static SeenFinishedMap recordSeen(const QList<FinishedItem>& finished, SeenFinishedMap seen);
    // Whether some list holds an item with that URL and that finish time.
    static bool isStillListed(const Url& url, const QDateTime& finishedAt,
                              const QList<QList<FinishedItem>>& lists);

    // How long an item stays in a finished list, and how many a list holds at most.
    static constexpr qint64 windowSeconds = 604800;
    static constexpr qsizetype maxCount = 20;

    friend bool operator==(const FinishedItem&, const FinishedItem&) = default;
};

template <>
struct EnumTexts<FinishedItem::State> {
    static constexpr std::array<std::pair<FinishedItem::State, std::u16string_view>, 2> table{{
        {FinishedItem::State::merged, u"merged"},
        {FinishedItem::State::closed, u"closed"},
    }};
};

// An item that left a list and is still to be looked up, to learn whether it finished.
struct PendingLookup {
    Url url;
    QDateTime leftAt;

    // The pending lookups, then a new one (left `now`) for each item that left whose URL is
    // not pending yet; only those that left less than 7 days before `now`.
    static QList<PendingLookup> update(const QList<Item>& left, const QList<PendingLookup>& pending,
                                       const QDateTime& now);

    friend bool operator==(const PendingLookup&, const PendingLookup&) = default;
};

template <>
struct JsonCodec<FinishedItem> {
    static QJsonValue encode(const FinishedItem& value);
    static FinishedItem decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<PendingLookup> {
    static QJsonValue encode(const PendingLookup& value);
    static PendingLookup decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
