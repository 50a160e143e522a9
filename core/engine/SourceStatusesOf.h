#pragma once

#include "core/model/Accounts.h"
#include "core/model/Pellan.h"
#include "core/model/PellanState.h"
#include "core/model/SourceStatus.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace pellans {

// The most serious failure among the states: a needed sign-in first, then offline, then a
// rate limit, then anything else; none when no state failed. Being offline ranks above a
// rate limit because it explains every other failure of the same refresh.
std::optional<SourceFailure> refreshProblem(const PellanStates& states);

// The latest refresh time among the states; none when no state has one.
std::optional<QDateTime> lastSuccessfulRefreshAt(const PellanStates& states);

// The statuses of both sources, from the states of the Pellans whose source has an account.
// States of other Pellans, or of ids that are no given Pellan, are left out.
SourceStatuses sourceStatusesOf(const QList<Pellan>& pellans, const PellanStates& states,
                                const Accounts& accounts);

// The status of one source; one without an entry has no problem and no date.
SourceStatus statusOf(const SourceStatuses& statuses, SourceName source);

inline bool needsSignIn(const SourceStatus& status) {
    return status.problem == SourceFailure::needsSignIn;
}

} // namespace pellans
