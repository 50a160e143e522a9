/*
 * Filters the done marks against one refresh of the listed items and keeps each mark by the rule
 * given for kept. It first indexes each listed thread's first updatedAt together with the oldest
 * updatedAt, then tests every mark against them.
 */
#include "core/github/DoneMarks.h"

#include <QHash>

#include <optional>

namespace pellans::DoneMarks {

QMap<QString, QDateTime> kept(const QMap<QString, QDateTime>& marks, const QList<Item>& items,
                              bool cutOff) {
    QHash<QString, QDateTime> listed;
    std::optional<QDateTime> earliest;
    for (const Item& item : items) {
        // The first item of a thread decides.
        if (item.threadId && !listed.contains(*item.threadId))
            listed.insert(*item.threadId, item.updatedAt);
        // earliest covers every item, threaded or not; with no items it stays empty, so every
        // unlisted mark is then dropped.
        if (!earliest || item.updatedAt < *earliest)
            earliest = item.updatedAt;
    }

    QMap<QString, QDateTime> survivors;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        const QDateTime& markedAt = it.value();
        bool keep = false;
        if (const auto found = listed.constFind(it.key()); found != listed.cend())
            keep = found.value() <= markedAt;
        else
            keep = cutOff && earliest && markedAt < *earliest;
        if (keep)
            survivors.insert(it.key(), markedAt);
    }
    return survivors;
}

} // namespace pellans::DoneMarks
