/*
 * Records what a dismissed item looked like, keyed by item URL. On each refresh it decides, entry
 * by entry, whether the item changed enough to come back, stays hidden, or is forgotten after a
 * long absence. refresh builds the new map from the old map and the newly listed items, and filter
 * then drops every item whose URL is still in the map. Linear issues are compared by update time;
 * other items by head commit, review request and assignment.
 */
#include "core/model/DismissedItem.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// An entry whose item has not been listed for this long is forgotten.
constexpr qint64 expiryMSecs = 2592000LL * 1000;

} // namespace

DismissedItem DismissedItem::of(const std::optional<Item>& item, const QDateTime& seenAt) {
    DismissedItem snapshot;
    snapshot.seenAt = seenAt;
    if (!item)
        return snapshot;
    // A Linear issue's snapshot holds only its update time, and the other kinds hold only the
    // three GitHub values.
    if (item->kind == ItemKind::linearIssue) {
        snapshot.notifiedAt = item->updatedAt;
        return snapshot;
    }
    snapshot.headCommitId = item->headCommitId;
    snapshot.reviewRequestedFromViewer = item->reviewRequestedFromViewer;
    snapshot.assignedToViewer = item->assignedToViewer;
    return snapshot;
}

DismissedItems DismissedItem::refresh(const DismissedItems& dismissed, const QList<Item>& items,
                                      const QDateTime& now) {
    if (dismissed.isEmpty())
        return {};
    // Where several items share a URL, the first one counts.
    QHash<Url, const Item*> byUrl;
    for (const Item& item : items) {
        if (!byUrl.contains(item.url))
            byUrl.insert(item.url, &item);
    }

    DismissedItems result;
    for (auto it = dismissed.cbegin(); it != dismissed.cend(); ++it) {
        const DismissedItem& snapshot = it.value();
        const Item* item = byUrl.value(it.key(), nullptr);
        // An unlisted item is kept while its last sighting is within the expiry, and its seenAt is
        // not renewed, so the time counts from the last refresh that listed it. An entry without
        // seenAt counts as just seen and is kept.
        if (!item) {
            const QDateTime since = snapshot.seenAt.value_or(now);
            if (since.msecsTo(now) < expiryMSecs)
                result.insert(it.key(), snapshot);
            continue;
        }
        // An entry with no comparison values is filled in from the item as it is now, so later
        // refreshes have something to compare against.
        if (snapshot.isEmptySnapshot()) {
            result.insert(it.key(), of(*item, now));
            continue;
        }
        if (item->kind == ItemKind::linearIssue) {
            const QDateTime notifiedAt = snapshot.notifiedAt.value_or(item->updatedAt);
            // Any update after the stored time brings the issue back by dropping its entry. A
            // missing notifiedAt takes the item's own time, so the entry is kept.
            if (item->updatedAt > notifiedAt)
                continue;
            DismissedItem kept = snapshot;
            kept.seenAt = now;
            result.insert(it.key(), kept);
            continue;
        }
        // A missing head commit on the item never counts as new. For example, a snapshot commit
        // "a1" against an item commit "b2" drops the entry and shows the item again.
        const bool newCommit = item->headCommitId && snapshot.headCommitId != item->headCommitId;
        const bool newReview = item->reviewRequestedFromViewer.value_or(false) &&
                               !snapshot.reviewRequestedFromViewer.value_or(false);
        const bool newAssignment =
            item->assignedToViewer.value_or(false) && !snapshot.assignedToViewer.value_or(false);
        if (newCommit || newReview || newAssignment)
            continue;
        // Lowering a withdrawn request to false lets a later request bring the item back.
        DismissedItem kept = snapshot;
        if (item->reviewRequestedFromViewer == false)
            kept.reviewRequestedFromViewer = false;
        if (item->assignedToViewer == false)
            kept.assignedToViewer = false;
        kept.seenAt = now;
        result.insert(it.key(), kept);
    }
    return result;
}

QList<Item> DismissedItem::filter(const DismissedItems& dismissed, const QList<Item>& items) {
    if (dismissed.isEmpty())
        return items;
    QList<Item> shown;
    for (const Item& item : items) {
        if (!dismissed.contains(item.url))
            shown.append(item);
    }
    return shown;
}

QJsonValue JsonCodec<DismissedItem>::encode(const DismissedItem& value) {
    return encodeFields(value);
}

DismissedItem JsonCodec<DismissedItem>::decode(const QJsonValue& json, const JsonPath& path) {
    return decodeFields<DismissedItem>(json, path);
}

} // namespace pellans
