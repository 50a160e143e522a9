#pragma once

#include "core/model/AllThreadsRun.h"
#include "core/model/LinearRunValues.h"
#include "core/model/Pellan.h"
#include "core/model/SourceResults.h"
#include "core/presentation/MoreActionsView.h"
#include "core/presentation/NotchCommand.h"
#include "core/presentation/PellanView.h"

#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>

namespace pellans {

// What the Notch remembers on its own: the unfolded finished lists, the open more-actions
// menu, and its copies of the bulk runs it follows.
struct NotchMemory {
    QSet<QString> finishedOpen;
    std::optional<QString> moreActionsOpen;
    std::optional<AllThreadsRun> allThreadsRun;
    std::optional<LinearInboxReadRun> linearInboxRead;
    std::optional<LinearDeletionRun> linearDeletion;

    friend bool operator==(const NotchMemory&, const NotchMemory&) = default;
};

// The notifications card's "Done all" button.
struct DoneAll {
    // A Done run is counting or confirming.
    bool asking = false;
    NotchCommand command;
    friend bool operator==(const DoneAll&, const DoneAll&) = default;
};

// A card's more-actions menu.
struct HeadingMenu {
    MoreActionsView view;
    bool open = false;
    // What the confirmation button sends.
    NotchCommand confirm;
    friend bool operator==(const HeadingMenu&, const HeadingMenu&) = default;
};

// A bulk run's progress or result line under the heading.
struct HeadingStatus {
    QString text;
    bool ended = false;
    // What the line's close button sends.
    NotchCommand close;
    friend bool operator==(const HeadingStatus&, const HeadingStatus&) = default;
};

// The bulk actions of the two Pellans that have them.
struct HeadingActions {
    struct Notifications {
        std::optional<DoneAll> doneAll;
        std::optional<NotchCommand> markAllRead;
        std::optional<HeadingMenu> menu;
        friend bool operator==(const Notifications&, const Notifications&) = default;
    };
    struct LinearInbox {
        std::optional<HeadingMenu> menu;
        friend bool operator==(const LinearInbox&, const LinearInbox&) = default;
    };

    std::variant<Notifications, LinearInbox> value;

    std::optional<DoneAll> doneAll() const;
    std::optional<NotchCommand> markAllRead() const;
    std::optional<HeadingMenu> menu() const;

    friend bool operator==(const HeadingActions&, const HeadingActions&) = default;
};

// The heading of a Pellan card: count, warning, switches, bulk actions and a run's status.
struct PellanHeading {
    std::optional<QString> count;
    std::optional<QString> warning;
    bool finishedOpen = false;
    std::optional<UnreadsOnlyToggle> unreadsOnly;
    std::optional<HeadingActions> actions;
    std::optional<HeadingStatus> status;

    // The heading of a view's card; `zone` places the all-threads run's pause time.
    static PellanHeading make(const PellanView& view, const NotchMemory& memory,
                              const QTimeZone& zone);

    friend bool operator==(const PellanHeading&, const PellanHeading&) = default;
};

// The card's warning line after a failed fetch.
QString sourceWarningText(const Pellan& pellan, SourceFailure failure);

size_t qHash(const NotchMemory& memory, size_t seed = 0) noexcept;
size_t qHash(const DoneAll& doneAll, size_t seed = 0) noexcept;
size_t qHash(const HeadingMenu& menu, size_t seed = 0) noexcept;
size_t qHash(const HeadingStatus& status, size_t seed = 0) noexcept;
size_t qHash(const HeadingActions& actions, size_t seed = 0) noexcept;
size_t qHash(const PellanHeading& heading, size_t seed = 0) noexcept;

} // namespace pellans
