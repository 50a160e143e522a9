/*
 * Turns Pellan states into a status for each source. `sourceStatusesOf` keeps the states of
 * Pellans whose source has an account. For every source name, it then reduces that source's states
 * to the most serious failure and the latest refresh time. `statusOf` reads one source's entry.
 */
#include "core/engine/SourceStatusesOf.h"

#include <array>

namespace pellans {

std::optional<SourceFailure> refreshProblem(const PellanStates& states) {
    // The array order is the ranking. The outer loop runs over it, so with one state rate limited
    // and another offline, the answer is offline, whatever the order of the states.
    static constexpr std::array priority{SourceFailure::needsSignIn, SourceFailure::offline,
                                         SourceFailure::rateLimited, SourceFailure::other};
    for (const SourceFailure failure : priority) {
        for (const PellanState& state : states) {
            if (state.failure == failure)
                return failure;
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> lastSuccessfulRefreshAt(const PellanStates& states) {
    std::optional<QDateTime> latest;
    for (const PellanState& state : states) {
        // States with no refresh time are skipped.
        if (state.refreshedAt && (!latest || *state.refreshedAt > *latest))
            latest = state.refreshedAt;
    }
    return latest;
}

SourceStatuses sourceStatusesOf(const QList<Pellan>& pellans, const PellanStates& states,
                                const Accounts& accounts) {
    const QList<Pellan> withAccount = Accounts::pellansWithAccount(pellans, accounts);
    SourceStatuses statuses;
    for (const Pellan& pellan : withAccount) {
        const auto it = states.constFind(pellan.id);
        if (it != states.cend())
            statuses.states.insert(pellan.id, *it);
    }
    // Every source name gets an entry; one whose Pellans have no states gets no problem and no
    // date.
    for (const SourceName source : allSourceNames()) {
        PellanStates ofSource;
        for (const Pellan& pellan : withAccount) {
            // Looked up in the states kept above, so only Pellans with an account count.
            const auto it = statuses.states.constFind(pellan.id);
            if (pellan.source == source && it != statuses.states.cend())
                ofSource.insert(pellan.id, *it);
        }
        statuses.bySource.insert(
            source, SourceStatus{refreshProblem(ofSource), lastSuccessfulRefreshAt(ofSource)});
    }
    return statuses;
}

SourceStatus statusOf(const SourceStatuses& statuses, SourceName source) {
    return statuses.bySource.value(source);
}

} // namespace pellans
