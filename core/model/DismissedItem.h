#pragma once

#include "core/model/Item.h"
#include "core/model/StoredFields.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace pellans {

struct DismissedItem;

// The dismissed items by item URL.
using DismissedItems = QMap<Url, DismissedItem>;

// What an item looked like when the user dismissed it: enough to notice that it changed in
// a way that asks for the user's attention again.
struct DismissedItem {
    // The pull request's head commit when it was dismissed.
    std::optional<QString> headCommitId;
    // Whether the user's review was requested (may later be lowered to false).
    std::optional<bool> reviewRequestedFromViewer;
    // Whether the user was assigned (may later be lowered to false).
    std::optional<bool> assignedToViewer;
    // For a Linear issue: its update time when it was dismissed.
    std::optional<QDateTime> notifiedAt;
    // When it was dismissed, then the last refresh that still listed it.
    std::optional<QDateTime> seenAt;

    // The snapshot of an item (or of none) taken at `seenAt`.
    static DismissedItem of(const std::optional<Item>& item, const QDateTime& seenAt);

    // The dismissed map after a refresh that listed `items` (the items of every Pellan
    // that brought items, in order): entries of changed items go, entries of unchanged
    // ones are renewed, and entries of items no longer listed expire after 30 days.
    static DismissedItems refresh(const DismissedItems& dismissed, const QList<Item>& items,
                                  const QDateTime& now);

    // The items, in order, that the map does not hide.
    static QList<Item> filter(const DismissedItems& dismissed, const QList<Item>& items);

    // None of the four values that tell a change: the dismissed URL matched no item.
    bool isEmptySnapshot() const {
        return !headCommitId && !reviewRequestedFromViewer && !assignedToViewer && !notifiedAt;
    }

    friend bool operator==(const DismissedItem&, const DismissedItem&) = default;
};

template <>
struct StoredFields<DismissedItem> {
    static constexpr bool defined = true;
    template <typename Visit, typename Value>
    static void visit(Visit&& visit, Value& v) {
        using namespace Qt::StringLiterals;
        visit("assignedToViewer"_L1, v.assignedToViewer);
        visit("headCommitId"_L1, v.headCommitId);
        visit("notifiedAt"_L1, v.notifiedAt);
        visit("reviewRequestedFromViewer"_L1, v.reviewRequestedFromViewer);
        visit("seenAt"_L1, v.seenAt);
    }
};

template <>
struct JsonCodec<DismissedItem> {
    static QJsonValue encode(const DismissedItem& value);
    static DismissedItem decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
