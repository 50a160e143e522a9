#pragma once

// The words of the Linear inbox card's bulk runs: the noun phrase of a deletion, the card's
// more-actions menu (LinearDeletionRun::menuView) and the runs' status lines
// (LinearDeletionRun::statusText, LinearInboxReadRun::statusText). Include this header to
// call them.

#include "core/model/LinearRunValues.h"
#include "core/presentation/MoreActionsView.h"

#include <QString>

#include <optional>

namespace pellans {

// "12 read notifications", "No notifications of completed issues": what a deletion removes,
// for a count (or "No" without one).
QString noun(LinearDeletion deletion, std::optional<qint64> count);

} // namespace pellans
