/*
 * Turns stored Pellan states into the card views the Notch shows. views keeps only switched-on
 * Pellans whose source is in `sources` and calls viewOf for each one. viewOf drops dismissed items
 * where the Pellan allows dismissing, applies the unread-only filter, and builds one RowView per
 * listed item. It then adds the count, failure, recently finished items, cut-off notice, day bands
 * and an empty-list message. The PellanView members derive their display text only from those
 * fields.
 */
#include "core/presentation/PellanView.h"

#include "core/presentation/ModelHash.h"
#include "core/presentation/ValueHash.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

bool isNotifications(const Pellan& pellan) {
    return pellan.id == Pellan::notifications().id;
}

bool isLinearInbox(const Pellan& pellan) {
    return pellan.id == Pellan::linearInbox().id;
}

// The user's locale does not matter here: the note always groups as "1,000".
QString groupedInEnglish(qint64 number) {
    // The function-local static is built once, on first use, and reused on every call after that.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(number);
}

EmptyList emptyListOf(const Pellan& pellan, qint64 storedCount, bool unreadsOnly, bool cutOff) {
    // Items are stored but the unread filter hides them all. storedCount is taken before
    // dismissals, so dismissed items count here.
    const bool nothingUnread = unreadsOnly && storedCount > 0;
    const QString loadMore = u"Load more to look further."_s;
    if (cutOff) {
        if (nothingUnread) {
            // For example, unread-only on, 40 stored items and a cut-off give "Nothing unread in
            // the 40 loaded".
            return {EmptyList::Mark::moreToLoad,
                    u"Nothing unread in the "_s + QString::number(storedCount) + u" loaded"_s,
                    loadMore};
        }
        if (isNotifications(pellan))
            return {EmptyList::Mark::moreToLoad, u"Everything loaded is Done"_s, loadMore};
        return {EmptyList::Mark::moreToLoad, u"Nothing to list in what’s loaded"_s, loadMore};
    }
    if (nothingUnread)
        return {EmptyList::Mark::allDone, u"All caught up"_s, u"Nothing unread right now."_s};
    if (isNotifications(pellan))
        return {EmptyList::Mark::allDone, u"You’re all done"_s, u"No notifications right now."_s};
    // viewOf calls this only for the notifications Pellan and the Linear inbox, so this fallback
    // is the Linear inbox's message.
    return {EmptyList::Mark::allDone, u"You’re all done"_s,
            u"Nothing in your Linear inbox right now."_s};
}

PellanView viewOf(const Pellan& pellan, const PellanStates& states, const DismissedItems& dismissed,
                  const SeenFinishedMap& seenFinished, const QSet<QString>& unreadsOnly,
                  const QDateTime& now, const QTimeZone& zone) {
    PellanView view;
    view.pellan = pellan;
    // This is set before the state lookup, so even a view with no state reports whether
    // unread-only is on.
    view.unreadsOnly = pellan.showsUnreadsOnly(unreadsOnly);
    const auto found = states.constFind(pellan.id);
    // Without stored state, itemCount, items and rows stay absent, which hint reports as "Not
    // loaded yet.".
    if (found == states.constEnd())
        return view;
    const PellanState& state = *found;

    QList<Item> kept;
    if (pellan.canDismiss) {
        kept.reserve(state.items.size());
        for (const Item& item : state.items) {
            // Dismissals are matched by item URL.
            if (!dismissed.contains(item.url))
                kept.append(item);
        }
    } else {
        kept = state.items;
    }
    QList<Item> listed = pellan.listedUnreadsOnly(kept, unreadsOnly);

    QList<RowView> rows;
    rows.reserve(listed.size());
    // Rows are built from listed before listed is moved into view.items below, so the two stay in
    // the same order.
    for (const Item& item : listed)
        rows.append(RowView(pellan, item, now));

    const qint64 storedCount = state.items.size();
    // Example: 10 stored items, 2 dismissed and 3 unread among the 8 kept. With unread-only on the
    // count is 3; with it off the count is 10, because dismissed items still count.
    const qint64 count = view.unreadsOnly ? listed.size() : storedCount;
    view.itemCount = count;
    view.failure = state.failure;
    view.recentlyFinished =
        RecentlyFinishedView::make(state.finished, seenFinished, pellan.kind, now);
    if (state.cutOff)
        view.cutOffNotice = CutOffNotice::make(pellan, count, *state.cutOff);
    if (isNotifications(pellan))
        view.dateGroups = DateGroup::group(rows, now, zone);
    // The empty-list message exists only for these two Pellans and only when nothing is listed.
    if ((isNotifications(pellan) || isLinearInbox(pellan)) && listed.isEmpty())
        view.emptyList =
            emptyListOf(pellan, storedCount, view.unreadsOnly, state.cutOff.has_value());
    view.items = std::move(listed);
    view.rows = std::move(rows);
    return view;
}

} // namespace

QString UnreadsOnlyToggle::name() const {
    return on ? u"Show all"_s : u"Show unreads only"_s;
}

std::optional<QString> CutOffNotice::note() const {
    if (const auto* note = std::get_if<Note>(&ending))
        return note->text;
    return std::nullopt;
}

CutOffNotice CutOffNotice::make(const Pellan& pellan, qint64 count, const CutOff& cutOff) {
    if (const auto* stops = std::get_if<CutOff::Stops>(&cutOff.value)) {
        const QString noun = pellan.kind == PellanKind::issues ? u"issues"_s : u"pull requests"_s;
        // The count is written without grouping ("1000+"), while the note groups it in English
        // ("1,000"). Issues Pellans say "issues"; every other kind says "pull requests".
        return {QString::number(stops->count) + u'+',
                Note{u"Only the "_s + groupedInEnglish(stops->count) +
                     u" most recently updated "_s + noun +
                     u" are listed: GitHub’s search returns no more."_s}};
    }
    const auto& loadMore = std::get<CutOff::LoadMore>(cutOff.value);
    // A count stored with the cut-off wins over the card's count. When the value is below 1 the
    // notice carries no count text, and countText then returns nothing.
    const qint64 shown = loadMore.count.value_or(count);
    std::optional<QString> text;
    if (shown >= 1)
        text = QString::number(shown) + u'+';
    return {std::move(text), LoadMore{}};
}

std::optional<QString> PellanView::countText() const {
    if (cutOffNotice)
        return cutOffNotice->count;
    if (itemCount)
        return QString::number(*itemCount);
    return std::nullopt;
}

std::optional<QString> PellanView::spokenCount() const {
    const std::optional<QString> text = countText();
    if (!text)
        return std::nullopt;
    // Only the exact text "1" takes the singular, so "1+" becomes "1+ items".
    return *text + (*text == u"1"_s ? u" item"_s : u" items"_s);
}

std::optional<QString> PellanView::hint() const {
    if (!items)
        return u"Not loaded yet."_s;
    // An empty list that has an empty-list message lets that message speak instead of a hint.
    if (items->isEmpty() && !emptyList)
        return u"Nothing here right now."_s;
    return std::nullopt;
}

std::optional<UnreadsOnlyToggle> PellanView::unreadsOnlyToggle() const {
    const bool notifications = isNotifications(pellan);
    if (!notifications && !isLinearInbox(pellan))
        return std::nullopt;
    // Notifications show a switch and the Linear inbox shows an icon; the label follows the
    // current state.
    return UnreadsOnlyToggle{unreadsOnly, unreadsOnly ? u"Unread"_s : u"All"_s,
                             notifications ? UnreadsOnlyToggle::Look::switchControl
                                           : UnreadsOnlyToggle::Look::icon};
}

bool PellanView::offersMarkAllRead() const {
    if (!isNotifications(pellan))
        return false;
    if (items) {
        for (const Item& item : *items) {
            // A thread whose unread flag is absent counts as read.
            if (item.unread.value_or(false))
                return true;
        }
    }
    // A cut-off list offers mark-all-read even when no unread thread is listed.
    return cutOffNotice.has_value();
}

QList<PellanView> PellanView::views(const QList<Pellan>& pellans, const PellanStates& states,
                                    const DismissedItems& dismissed,
                                    const SeenFinishedMap& seenFinished,
                                    const QSet<SourceName>& sources,
                                    const QSet<QString>& unreadsOnly, const QDateTime& now,
                                    const QTimeZone& zone) {
    QList<PellanView> views;
    for (const Pellan& pellan : pellans) {
        // Pellans that are switched off, or whose source has no account, get no view; the rest
        // keep the input order.
        if (pellan.switchedOff || !sources.contains(pellan.source))
            continue;
        views.append(viewOf(pellan, states, dismissed, seenFinished, unreadsOnly, now, zone));
    }
    return views;
}

size_t qHash(const EmptyList& list, size_t seed) noexcept {
    return ValueHash(seed)(list.mark)(list.title)(list.detail).value();
}

size_t qHash(const UnreadsOnlyToggle& toggle, size_t seed) noexcept {
    return ValueHash(seed)(toggle.on)(toggle.shown)(toggle.look).value();
}

size_t qHash(const CutOffNotice& notice, size_t seed) noexcept {
    // The ending's index and the note text are both hashed, so LoadMore and a Note with equal
    // counts differ.
    return ValueHash(seed)(notice.count)(notice.ending.index())(notice.note()).value();
}

size_t qHash(const PellanView& view, size_t seed) noexcept {
    ValueHash hash(seed);
    // The presence flag and the item count are hashed before the items, so an absent list and an
    // empty list hash differently.
    hash(modelHash(view.pellan))(view.itemCount)(view.items.has_value());
    if (view.items) {
        hash(view.items->size());
        for (const Item& item : *view.items)
            hash(modelHash(item));
    }
    return hash(view.rows)(view.failure)(view.recentlyFinished)(view.cutOffNotice)(view.dateGroups)(
               view.unreadsOnly)(view.emptyList)
        .value();
}

} // namespace pellans
