/*
 * Keeps the highlight state of NotchAttention. update reduces each shown Pellan's stored items to
 * a baseline of Activity values and finish times. After a refresh it compares the new baseline
 * with the stored one and writes an expiry time for each Pellan that changed. nextDeadline tells a
 * caller when to wake next, and the two static tests decide at any moment whether a lit cell shows
 * or fades. Three containers share Pellan identifiers as keys: baselines, expires and fading.
 * update prunes all three to the shown Pellans and never adds to fading.
 */
#include "app/notchgeometry/NotchAttention.h"

#include <algorithm>

namespace pellans {

namespace {

// Orders labels by name, then by colour, so sorting puts equal labels side by side for std::unique
// in Activity::of.
bool labelBefore(const Label& a, const Label& b) {
    return a.name != b.name ? a.name < b.name : a.color < b.color;
}

// The item's key within its Pellan: its thread identifier, else its URL's text.
QString itemKey(const Item& item) {
    return item.id();
}

// Maps each item's key to what the user sees of it in this Pellan.
QHash<QString, NotchAttention::Activity> activities(const QList<Item>& items,
                                                    const Pellan& pellan) {
    QHash<QString, NotchAttention::Activity> result;
    result.reserve(items.size());
    for (const Item& item : items) {
        const QString key = itemKey(item);
        if (!result.contains(key)) // the first of two items with one key wins
            result.insert(key, NotchAttention::Activity::of(item, pellan));
    }
    return result;
}

// Finish time for each URL, keeping the first entry of a repeated URL just as activities does for
// keys.
QHash<Url, QDateTime> finishTimes(const QList<FinishedItem>& finished) {
    QHash<Url, QDateTime> result;
    result.reserve(finished.size());
    for (const FinishedItem& item : finished) {
        if (!result.contains(item.url))
            result.insert(item.url, item.finishedAt);
    }
    return result;
}

// True when `key` is missing from `before` or its stored value differs from `now`, so a newly
// appearing item or finish counts as a change.
template <typename Key, typename Value>
bool differs(const QHash<Key, Value>& before, const Key& key, const Value& now) {
    const auto found = before.constFind(key);
    return found == before.constEnd() || !(*found == now);
}

bool hasNewActivity(const NotchAttention::Baseline& before, const NotchAttention::Baseline& now,
                    const PellanView& view, const DismissedItems& dismissed) {
    // Only what the card shows counts: items that are not visible, and items that left the
    // list, never light it.
    if (view.items) {
        for (const Item& item : *view.items) {
            const QString key = itemKey(item);
            const auto current = now.items.constFind(key);
            // A visible item that is missing from the new baseline is skipped. One that is new to
            // the old baseline, or whose Activity changed, lights the cell.
            if (current != now.items.constEnd() && differs(before.items, key, *current))
                return true;
        }
    }
    // Finished entries are checked across the whole new baseline, not just the view, except URLs
    // the user dismissed. A finish time that appears or moves lights the cell.
    for (auto it = now.finished.cbegin(); it != now.finished.cend(); ++it) {
        if (!dismissed.contains(it.key()) && differs(before.finished, it.key(), it.value()))
            return true;
    }
    return false;
}

} // namespace

// Labels are set only when the item has them, so an item without labels and one with an empty list
// compare equal.
NotchAttention::Activity NotchAttention::Activity::of(const Item& item, const Pellan& pellan) {
    Activity activity;
    activity.title = item.title;
    activity.state = item.state;
    activity.closeReason = item.closeReason;
    activity.headCommitId = item.headCommitId;
    activity.ciStatus = item.ciStatus;
    activity.checks = item.checks;
    activity.reviewDecision = item.reviewDecision;
    activity.reviewRequestedFromViewer = item.reviewRequestedFromViewer;
    activity.reviewRequestedFromTeam = item.reviewRequestedFromTeam;
    activity.assignedToViewer = item.assignedToViewer;
    activity.answered = item.answered;
    if (item.labels) {
        activity.labels = *item.labels;
        std::sort(activity.labels.begin(), activity.labels.end(), labelBefore);
        activity.labels.erase(std::unique(activity.labels.begin(), activity.labels.end()),
                              activity.labels.end());
    }
    activity.workflowState = item.workflowState;
    activity.reason = item.reason;
    // Other Pellans leave notificationAt empty, so there a new update time alone never makes two
    // activities differ.
    if (pellan.isNotifications() || pellan.isLinearInbox())
        activity.notificationAt = item.updatedAt;
    return activity;
}

void NotchAttention::update(const AppState& state, const AppStateOrigin& origin,
                            const QDateTime& now) {
    // Pellans no longer shown are forgotten.
    QSet<QString> shown;
    for (const PellanView& view : state.views)
        shown.insert(view.pellan.id);
    // Pruning first means a Pellan that is shown again starts unknown, and its next refresh
    // baselines it silently instead of comparing against stale items.
    baselines.removeIf([&](const auto& entry) { return !shown.contains(entry.key()); });
    expires.removeIf([&](const auto& entry) { return !shown.contains(entry.key()); });

    // Keys already in the baseline keep their recorded Activity. Nothing happens when the Pellan
    // has no baseline or is missing from state.pellans.
    if (const auto* removal = std::get_if<AppStateOrigin::LocalRemoval>(&origin.value)) {
        const auto baseline = baselines.find(removal->pellanId);
        const auto pellan =
            std::find_if(state.pellans.cbegin(), state.pellans.cend(),
                         [&](const Pellan& p) { return p.id == removal->pellanId; });
        if (baseline != baselines.end() && pellan != state.pellans.cend()) {
            for (const Item& item : removal->items) {
                const QString key = itemKey(item);
                if (!baseline->items.contains(key))
                    baseline->items.insert(key, Activity::of(item, *pellan));
            }
        }
    } else if (const auto* account = std::get_if<AppStateOrigin::AccountChanged>(&origin.value)) {
        // With the baselines gone, the source's next refresh finds these Pellans unknown and
        // re-baselines them without lighting.
        for (const Pellan& pellan : state.pellans) {
            if (pellan.source == account->source) {
                baselines.remove(pellan.id);
                expires.remove(pellan.id);
            }
        }
    }

    // Other origins change no baseline; they only get the pruning above and the fading cleanup
    // below.
    const bool refresh = std::holds_alternative<AppStateOrigin::Refresh>(origin.value);
    const auto* loadMore = std::get_if<AppStateOrigin::LoadMore>(&origin.value);
    if (refresh || loadMore) {
        for (const PellanView& view : state.views) {
            if (view.failure)
                continue;
            const QString& id = view.pellan.id;
            const auto baseline = baselines.constFind(id);
            const bool known = baseline != baselines.constEnd();
            // A loaded page re-baselines only its own Pellan, and only one already baselined, so a
            // first baseline always waits for a refresh.
            if (loadMore && (loadMore->pellanId != id || !known))
                continue;

            const auto stored = state.states.constFind(id);
            const bool hasState = stored != state.states.constEnd();
            Baseline next;
            // A view with no stored state gets an empty baseline. That replaces its earlier items
            // and cannot light it, because nothing in an empty baseline is compared.
            if (hasState) {
                next.items = activities(stored->items, view.pellan);
                next.finished = finishTimes(stored->finished);
            }

            // Lighting a Pellan that is already lit restarts its four seconds and clears its
            // fading mark, so it shows fully again.
            if (refresh && known && hasNewActivity(*baseline, next, view, state.dismissedItems)) {
                expires.insert(id, now.addDuration(highlight));
                fading.remove(id);
            }
            baselines.insert(id, std::move(next));
        }
    }

    // Keeps every key in fading also present in expires.
    fading.removeIf([&](const QString& id) { return !expires.contains(id); });
}

// For a lit Pellan that is not yet fading, the next event is its fade start, expiry minus 500 ms;
// once fading, it is the expiry itself. Example: lit 4000 ms after a refresh gives a deadline at
// 3500 ms, then at 4000 ms.
std::optional<QDateTime> NotchAttention::nextDeadline() const {
    std::optional<QDateTime> earliest;
    for (auto it = expires.cbegin(); it != expires.cend(); ++it) {
        const QDateTime candidate =
            fading.contains(it.key()) ? it.value() : it.value().addDuration(-fade);
        if (!earliest || candidate < *earliest)
            earliest = candidate;
    }
    return earliest;
}

bool NotchAttention::isAttending(const QDateTime& expiry, const QDateTime& now) {
    return expiry > now;
}

bool NotchAttention::isFading(const QDateTime& expiry, const QDateTime& now) {
    // msecsTo turns negative after expiry, so this stays true once the highlight is over. Example:
    // with 300 ms left it is true, with 800 ms left false.
    return now.msecsTo(expiry) <= fade.count();
}

} // namespace pellans
