#pragma once

#include "core/model/Pellan.h"
#include "core/model/PellanState.h"
#include "core/model/SourceResults.h"

#include <QDateTime>
#include <QMap>

#include <optional>

namespace pellans {

// One source's refresh status.
struct SourceStatus {
    // The most serious failure among the source's Pellan states; absent when none failed.
    std::optional<SourceFailure> problem;
    // The latest refresh time among the source's Pellan states.
    std::optional<QDateTime> lastRefreshAt;
    friend bool operator==(const SourceStatus&, const SourceStatus&) = default;
};

// The statuses of the sources, with the Pellan states they were computed from.
struct SourceStatuses {
    // The states of the Pellans whose source has an account.
    PellanStates states;
    // One status per source; a source without an entry has no problem.
    QMap<SourceName, SourceStatus> bySource;
    friend bool operator==(const SourceStatuses&, const SourceStatuses&) = default;
};

} // namespace pellans
