/*
 * Builds the folded recently-finished section of a card from the finished items and the map of
 * finish times the user has seen, counting the unseen ones into the chip and the label. It also
 * hashes the section by folding its fields through ValueHash.
 */
#include "core/presentation/RecentlyFinishedView.h"

#include "core/presentation/ModelHash.h"
#include "core/presentation/ValueHash.h"

using namespace Qt::StringLiterals;

namespace pellans {

QString RecentlyFinishedView::chipText() const {
    if (unseen < 1)
        return u"✓"_s;
    return QString::number(unseen) + u" ✓"_s;
}

std::optional<RecentlyFinishedView> RecentlyFinishedView::make(const QList<FinishedItem>& finished,
                                                               const SeenFinishedMap& seenFinished,
                                                               PellanKind kind,
                                                               const QDateTime& now) {
    if (finished.isEmpty())
        return std::nullopt;
    RecentlyFinishedView view;
    view.items = finished;
    view.rows.reserve(finished.size());
    for (const FinishedItem& item : finished) {
        const auto seen = seenFinished.constFind(item.url);
        // An item is unseen when its URL is missing from the map or maps to a different finish
        // time, so a later finish of an item seen before counts again.
        if (seen == seenFinished.constEnd() || *seen != item.finishedAt)
            ++view.unseen;
        view.rows.append(FinishedRowView(item, now));
    }
    // Example: three finished items of a non-issues kind with one unseen give "3 recently merged
    // or closed, 1 new"; issues read "3 issues closed lately, 1 new".
    view.label =
        QString::number(finished.size()) +
        (kind == PellanKind::issues ? u" issues closed lately"_s : u" recently merged or closed"_s);
    if (view.unseen > 0)
        view.label += u", "_s + QString::number(view.unseen) + u" new"_s;
    return view;
}

size_t qHash(const RecentlyFinishedView& view, size_t seed) noexcept {
    ValueHash hash(seed);
    // The count goes in before the items, which are hashed through modelHash, so lists of
    // different lengths hash apart.
    hash(view.items.size());
    for (const FinishedItem& item : view.items)
        hash(modelHash(item));
    return hash(view.unseen)(view.rows)(view.label).value();
}

} // namespace pellans
