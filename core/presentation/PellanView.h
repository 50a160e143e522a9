#pragma once

#include "core/model/DismissedItem.h"
#include "core/model/FinishedItem.h"
#include "core/model/Item.h"
#include "core/model/Pellan.h"
#include "core/model/PellanState.h"
#include "core/model/SourceResults.h"
#include "core/presentation/RecentlyFinishedView.h"
#include "core/presentation/RowView.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>

namespace pellans {

// What a card shows instead of rows when nothing is listed (notifications and Linear inbox).
struct EmptyList {
    enum class Mark {
        allDone,    // nothing is left to do
        moreToLoad, // nothing in what was loaded, but more can be loaded
    };

    Mark mark = Mark::allDone;
    QString title;
    QString detail;

    friend bool operator==(const EmptyList&, const EmptyList&) = default;
};

// The unread-only switch of the notifications Pellan and the Linear inbox.
struct UnreadsOnlyToggle {
    enum class Look {
        switchControl, // the case `switch` (a reserved word here)
        icon,
    };

    bool on = false;
    // The label: "Unread" or "All".
    QString shown;
    Look look = Look::switchControl;

    // What using the switch does: "Show all" while on, "Show unreads only" while off.
    QString name() const;

    friend bool operator==(const UnreadsOnlyToggle&, const UnreadsOnlyToggle&) = default;
};

// What a card says when its stored list is incomplete.
struct CutOffNotice {
    // No more can be loaded; the text says why.
    struct Note {
        QString text;
        friend bool operator==(const Note&, const Note&) = default;
    };
    // More can be loaded.
    struct LoadMore {
        friend bool operator==(const LoadMore&, const LoadMore&) = default;
    };
    using Ending = std::variant<Note, LoadMore>;

    // The count to show, ending in "+".
    std::optional<QString> count;
    Ending ending = LoadMore{};

    bool offersLoadMore() const { return std::holds_alternative<LoadMore>(ending); }
    std::optional<QString> note() const;

    // The notice of a stored cut-off; `count` is the card's count.
    static CutOffNotice make(const Pellan& pellan, qint64 count, const CutOff& cutOff);

    friend bool operator==(const CutOffNotice&, const CutOffNotice&) = default;
};

// Everything a card shows for one Pellan. While the Pellan has no stored state, `itemCount`,
// `items` and `rows` are all absent; otherwise all present, rows matching items one to one.
struct PellanView {
    Pellan pellan;
    // Listed items when unread-only is in force, else stored items before dismissals.
    std::optional<qint64> itemCount;
    std::optional<QList<Item>> items;
    std::optional<QList<RowView>> rows;
    std::optional<SourceFailure> failure;
    std::optional<RecentlyFinishedView> recentlyFinished;
    std::optional<CutOffNotice> cutOffNotice;
    // The notifications Pellan's day bands.
    std::optional<QList<DateGroup>> dateGroups;
    bool unreadsOnly = false;
    std::optional<EmptyList> emptyList;

    const QString& id() const { return pellan.id; }
    bool canDismiss() const { return pellan.canDismiss; }

    // The cut-off notice's count when there is a notice, else the item count.
    std::optional<QString> countText() const;
    // "1 item", "0 items", "50+ items".
    std::optional<QString> spokenCount() const;
    // "Not loaded yet." or "Nothing here right now."; absent when rows or an empty-list
    // message speak instead.
    std::optional<QString> hint() const;
    std::optional<UnreadsOnlyToggle> unreadsOnlyToggle() const;
    // The notifications Pellan lists an unread thread, or is cut off.
    bool offersMarkAllRead() const;

    // One view per switched-on Pellan whose source has an account, in list order. Rows are
    // dated against `now`; day bands count calendar days in `zone`.
    static QList<PellanView>
    views(const QList<Pellan>& pellans, const PellanStates& states, const DismissedItems& dismissed,
          const SeenFinishedMap& seenFinished, const QSet<SourceName>& sources,
          const QSet<QString>& unreadsOnly, const QDateTime& now, const QTimeZone& zone);

    friend bool operator==(const PellanView&, const PellanView&) = default;
};

size_t qHash(const EmptyList& list, size_t seed = 0) noexcept;
size_t qHash(const UnreadsOnlyToggle& toggle, size_t seed = 0) noexcept;
size_t qHash(const CutOffNotice& notice, size_t seed = 0) noexcept;
size_t qHash(const PellanView& view, size_t seed = 0) noexcept;

} // namespace pellans
