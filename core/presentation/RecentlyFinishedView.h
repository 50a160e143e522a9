#pragma once

#include "core/model/FinishedItem.h"
#include "core/model/Pellan.h"
#include "core/presentation/FinishedRowView.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pellans {

// A card's folded section of lately merged or closed items: the chip with the number the user
// has not seen finish yet, and, unfolded, a label and one row per item.
struct RecentlyFinishedView {
    // In stored order.
    QList<FinishedItem> items;
    // How many of them the user has not seen finish.
    qint64 unseen = 0;
    QList<FinishedRowView> rows;
    QString label;

    // "✓" when nothing is unseen, else the unseen count and " ✓".
    QString chipText() const;

    // None for no finished items. An item counts as seen only when the seen map holds exactly
    // its finish time.
    static std::optional<RecentlyFinishedView> make(const QList<FinishedItem>& finished,
                                                    const SeenFinishedMap& seenFinished,
                                                    PellanKind kind, const QDateTime& now);

    friend bool operator==(const RecentlyFinishedView&, const RecentlyFinishedView&) = default;
};

size_t qHash(const RecentlyFinishedView& view, size_t seed = 0) noexcept;

} // namespace pellans
