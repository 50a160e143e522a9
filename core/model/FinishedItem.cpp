/*
 * Works out which items of a list finished or left between two refreshes, and keeps the finished
 * lists shown to the user. leavingItems compares the previous items with the current ones. Open or
 * draft items now listed as merged or closed become FinishedItem values through of. Items no
 * longer listed are returned as `left`, which PendingLookup::update adds to the pending lookups.
 * resolve turns looked-up URLs into finished items, and withoutReopened, notDismissed and recent
 * filter, deduplicate, window and cap the lists. recordSeen and isStillListed track which finish
 * times the user saw, and the JSON codecs store FinishedItem and PendingLookup.
 */
#include "core/model/FinishedItem.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// In milliseconds, because the window is compared with QDateTime::msecsTo results.
constexpr qint64 windowMSecs = FinishedItem::windowSeconds * 1000;

// Open and draft are the unfinished states.
bool isFinished(ItemState state) {
    return state == ItemState::merged || state == ItemState::closed;
}

// The first item of each URL.
QHash<Url, const Item*> indexByUrl(const QList<Item>& items) {
    // The hash holds pointers into `items`, so it stays valid only while that list lives
    // unchanged; each caller uses it within one call.
    QHash<Url, const Item*> byUrl;
    byUrl.reserve(items.size());
    for (const Item& item : items) {
        // A later duplicate URL is ignored, so the first listed item of a URL decides for every
        // lookup.
        if (!byUrl.contains(item.url))
            byUrl.insert(item.url, &item);
    }
    return byUrl;
}

} // namespace

// Any state other than merged maps to closed, so callers pass only finished items. A missing
// finishedAt falls back to updatedAt: an item merged with no finish time takes its last update
// time.
FinishedItem FinishedItem::of(const Item& item) {
    return FinishedItem{item.url,
                        item.repository,
                        item.number,
                        item.title,
                        item.state == ItemState::merged ? State::merged : State::closed,
                        item.finishedAt.value_or(item.updatedAt),
                        item.closeReason};
}

FinishedItem::Leaving FinishedItem::leavingItems(const QList<Item>& previous,
                                                 const QList<Item>& current) {
    const QHash<Url, const Item*> byUrl = indexByUrl(current);
    Leaving result;
    for (const Item& before : previous) {
        // Items already finished in the previous list cannot finish again, so they yield nothing
        // even when they vanish.
        if (isFinished(before.state))
            continue;
        // An item still open or draft in the current list yields nothing; only a vanished or newly
        // finished one is reported.
        const Item* now = byUrl.value(before.url, nullptr);
        if (!now)
            result.left.append(before);
        else if (isFinished(now->state))
            result.finished.append(of(*now));
    }
    return result;
}

QList<FinishedItem> FinishedItem::resolve(const QList<Url>& urls, const QList<Item>& items) {
    // URLs with no item, or whose first item is still open or draft, are dropped without a trace.
    const QHash<Url, const Item*> byUrl = indexByUrl(items);
    QList<FinishedItem> result;
    for (const Url& url : urls) {
        const Item* item = byUrl.value(url, nullptr);
        if (item && isFinished(item->state))
            result.append(of(*item));
    }
    return result;
}

QList<FinishedItem> FinishedItem::withoutReopened(const QList<Item>& current,
                                                  const QList<FinishedItem>& finished) {
    // Finished items in `current` do not count, so only an item listed open or draft again removes
    // its finished entry.
    QSet<Url> listedOpen;
    for (const Item& item : current) {
        if (!isFinished(item.state))
            listedOpen.insert(item.url);
    }
    QList<FinishedItem> result;
    for (const FinishedItem& item : finished) {
        if (!listedOpen.contains(item.url))
            result.append(item);
    }
    return result;
}

// Matching is by URL only; the finish time plays no part.
QList<FinishedItem> FinishedItem::notDismissed(const DismissedItems& dismissed,
                                               const QList<FinishedItem>& finished) {
    QList<FinishedItem> result;
    for (const FinishedItem& item : finished) {
        if (!dismissed.contains(item.url))
            result.append(item);
    }
    return result;
}

QList<FinishedItem> FinishedItem::recent(const QList<FinishedItem>& fresh,
                                         const QList<FinishedItem>& kept, const QDateTime& now) {
    QSet<Url> seen;
    QList<FinishedItem> result;
    // `seen` is shared across both calls, so a URL taken from `fresh` shadows the same URL in
    // `kept`.
    const auto take = [&](const QList<FinishedItem>& items) {
        for (const FinishedItem& item : items) {
            if (seen.contains(item.url))
                continue;
            // The first item of a URL decides, even when the window then drops it.
            seen.insert(item.url);
            // A finish time after `now` gives a negative difference and is kept. Example: finished
            // 6 days before `now` gives 518,400,000 < 604,800,000 and is kept, while exactly 7
            // days is dropped.
            if (item.finishedAt.msecsTo(now) < windowMSecs)
                result.append(item);
        }
    };
    take(fresh);
    take(kept);
    // Latest finish first; the stable sort keeps fresh before kept when finish times tie.
    std::stable_sort(
        result.begin(), result.end(),
        [](const FinishedItem& a, const FinishedItem& b) { return a.finishedAt > b.finishedAt; });
    // Cut after sorting, so the maxCount latest survive.
    if (result.size() > maxCount)
        result.resize(maxCount);
    return result;
}

SeenFinishedMap FinishedItem::recordSeen(const QList<FinishedItem>& finished,
                                         SeenFinishedMap seen) {
    // `seen` is taken by value; a later entry with the same URL overwrites an earlier one.
    for (const FinishedItem& item : finished)
        seen.insert(item.url, item.finishedAt);
    return seen;
}

bool FinishedItem::isStillListed(const Url& url, const QDateTime& finishedAt,
                                 const QList<QList<FinishedItem>>& lists) {
    for (const QList<FinishedItem>& list : lists) {
        for (const FinishedItem& item : list) {
            // Both URL and finish time must match, so an item that finished again at a new time no
            // longer counts as listed.
            if (item.url == url && item.finishedAt == finishedAt)
                return true;
        }
    }
    return false;
}

QList<PendingLookup> PendingLookup::update(const QList<Item>& left,
                                           const QList<PendingLookup>& pending,
                                           const QDateTime& now) {
    QSet<Url> urls;
    for (const PendingLookup& lookup : pending)
        urls.insert(lookup.url);
    // Existing lookups keep their original leftAt, so an item leaving again does not extend its
    // window.
    QList<PendingLookup> joined = pending;
    // The `urls` set also stops a URL that appears twice in `left` from being added twice.
    for (const Item& item : left) {
        if (urls.contains(item.url))
            continue;
        urls.insert(item.url);
        joined.append(PendingLookup{item.url, now});
    }
    QList<PendingLookup> result;
    // Expiry runs over old and new lookups alike. Example: a lookup left 8 days ago is dropped
    // here, and one created now always stays.
    for (const PendingLookup& lookup : joined) {
        if (lookup.leftAt.msecsTo(now) < windowMSecs)
            result.append(lookup);
    }
    return result;
}

QJsonValue JsonCodec<FinishedItem>::encode(const FinishedItem& value) {
    // number and closeReason are written only when present, and decode reads both as optional, so
    // their absence survives a round trip.
    return JsonObjectWriter()
        .set("url"_L1, value.url)
        .set("repository"_L1, value.repository)
        .setIfPresent("number"_L1, value.number)
        .set("title"_L1, value.title)
        .set("state"_L1, value.state)
        .set("finishedAt"_L1, value.finishedAt)
        .setIfPresent("closeReason"_L1, value.closeReason)
        .object();
}

FinishedItem JsonCodec<FinishedItem>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader r(json, path);
    return FinishedItem{r.required<Url>("url"_L1),
                        r.required<QString>("repository"_L1),
                        r.optional<qint64>("number"_L1),
                        r.required<QString>("title"_L1),
                        r.required<FinishedItem::State>("state"_L1),
                        r.required<QDateTime>("finishedAt"_L1),
                        r.optional<CloseReason>("closeReason"_L1)};
}

QJsonValue JsonCodec<PendingLookup>::encode(const PendingLookup& value) {
    return JsonObjectWriter().set("url"_L1, value.url).set("leftAt"_L1, value.leftAt).object();
}

PendingLookup JsonCodec<PendingLookup>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader r(json, path);
    return PendingLookup{r.required<Url>("url"_L1), r.required<QDateTime>("leftAt"_L1)};
}

} // namespace pellans
