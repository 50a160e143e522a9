#include "core/engine/RefreshEngine.h"

#include <QSet>

namespace pellans {

QList<Item> RefreshEngine::applyReadMarks(QList<Item> items, const QString& pellanId,
                                          bool pruning) {
    const auto key = itemKeys().constFind(pellanId);
    if (key == itemKeys().cend())
        return items;
    const auto marks = markedRead_.find(pellanId);
    if (marks == markedRead_.end() || marks->isEmpty())
        return items;

    for (Item& item : items) {
        const std::optional<QString> itemKey = key.value()(item);
        if (!itemKey)
            continue;
        const auto mark = marks->find(*itemKey);
        if (mark == marks->end())
            continue;
        if (item.unread == true && item.updatedAt <= mark.value()) {
            item.unread = false;
        } else if (pruning) {
            // The source caught up: the item is read there, or changed after the mark.
            marks->erase(mark);
        }
    }
    return items;
}

QList<Item> RefreshEngine::hideDeletedIssues(QList<Item> items, bool pruning) {
    if (deletedIssues_.isEmpty())
        return items;

    if (pruning) {
        const std::optional<LinearDeletionRun> run = linearDelete_->current();
        // While a deletion is under way, Linear may still list what it has not archived
        // yet; only outside it does an issue missing from a fresh list mean it is gone.
        if (!run || !run->deletes()) {
            QSet<QString> listed;
            for (const Item& item : items) {
                if (item.issueId)
                    listed.insert(*item.issueId);
            }
            for (auto entry = deletedIssues_.begin(); entry != deletedIssues_.end();) {
                if (listed.contains(entry.key()))
                    ++entry;
                else
                    entry = deletedIssues_.erase(entry);
            }
        }
    }

    QList<Item> shown;
    shown.reserve(items.size());
    for (Item& item : items) {
        const auto entry = item.issueId ? deletedIssues_.find(*item.issueId) : deletedIssues_.end();
        if (entry == deletedIssues_.end()) {
            shown.append(std::move(item));
            continue;
        }
        if (item.updatedAt <= entry.value())
            continue;
        // Newer activity on the issue: it comes back.
        if (pruning)
            deletedIssues_.erase(entry);
        shown.append(std::move(item));
    }
    return shown;
}

} // namespace pellans
