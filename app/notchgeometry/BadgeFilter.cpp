/*
 * Filters the engine's badge against the rendered Pellan views, then tests whether the filtered
 * result displays anything at all.
 */
#include "app/notchgeometry/BadgeFilter.h"

#include "core/model/Pellan.h"

namespace pellans {

std::optional<Badge> shownBadge(const std::optional<Badge>& badge, const QList<PellanView>& views) {
    if (!badge)
        return std::nullopt;
    const QString& pullRequests = Pellan::pullRequests().id;
    for (const PellanView& view : views) {
        // The first pull-requests view whose itemCount tests false decides the result, and only a
        // sign-in badge passes it.
        if (view.pellan.id == pullRequests && !view.itemCount)
            return badge->isNeedsSignIn() ? badge : std::nullopt;
    }
    return badge;
}

bool hasSomethingToShow(const std::optional<Badge>& shown) {
    return !shown || shown->isNeedsSignIn() || shown->count() > 0;
}

} // namespace pellans
