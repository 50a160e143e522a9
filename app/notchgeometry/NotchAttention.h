#pragma once

#include "core/app/AppStateStore.h"
#include "core/model/FinishedItem.h"
#include "core/model/Item.h"
#include "core/model/Pellan.h"
#include "core/presentation/AppState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace pellans {

// Which Pellans' cells light up because a refresh brought them new visible activity.
//
// For every Pellan it keeps a baseline: what each item looked like, in the fields a user can
// see, at the last refresh, and which items had finished and when. A refresh whose visible
// items differ from the baseline lights the Pellan for four seconds; the light fades during its
// last half second. Keys are Pellan identifiers, which are also the identifiers of the cells.
struct NotchAttention {
    static constexpr std::chrono::milliseconds highlight{4000};
    static constexpr std::chrono::milliseconds fade{500};

    // What a user can see of one item. Nothing else of an item lights a cell: not its author,
    // its unread flag, nor its update time outside the notifications and Linear inbox Pellans.
    struct Activity {
        QString title;
        ItemState state = ItemState::open;
        std::optional<CloseReason> closeReason;
        std::optional<QString> headCommitId;
        std::optional<CiStatus> ciStatus;
        std::optional<Checks> checks;
        std::optional<ReviewDecision> reviewDecision;
        std::optional<bool> reviewRequestedFromViewer;
        std::optional<bool> reviewRequestedFromTeam;
        std::optional<bool> assignedToViewer;
        std::optional<bool> answered;
        // The labels as a set: sorted, without repeats, so their order never counts.
        QList<Label> labels;
        std::optional<WorkflowState> workflowState;
        std::optional<QString> reason;
        // The update time, for the Pellans that list notifications only.
        std::optional<QDateTime> notificationAt;

        // The activity of `item` as listed in `pellan`.
        static Activity of(const Item& item, const Pellan& pellan);

        friend bool operator==(const Activity&, const Activity&) = default;
    };

    struct Baseline {
        // Item key (thread identifier, else URL text) to its activity.
        QHash<QString, Activity> items;
        // Finished item URL to its finish time.
        QHash<Url, QDateTime> finished;
    };

    QHash<QString, Baseline> baselines;
    // Lit Pellans and when each highlight ends.
    QHash<QString, QDateTime> expires;
    // Lit Pellans in their last half second.
    QSet<QString> fading;

    // Compares a rendered state with the baselines: a refresh lights the Pellans whose visible
    // items or finished items changed and takes new baselines; a loaded page re-baselines its
    // Pellan silently; items removed locally join their baseline, so they come back unlit if
    // the removal fails; an account change forgets its source's Pellans. A view with a failure
    // keeps its baseline and never lights.
    void update(const AppState& state, const AppStateOrigin& origin, const QDateTime& now);

    // When an entry of `expires` next starts fading or ends; none when nothing is lit.
    std::optional<QDateTime> nextDeadline() const;

    // The highlight ending at `expiry` still shows at `now`.
    static bool isAttending(const QDateTime& expiry, const QDateTime& now);
    // The highlight ending at `expiry` is in its last half second at `now`, or over.
    static bool isFading(const QDateTime& expiry, const QDateTime& now);
};

} // namespace pellans
