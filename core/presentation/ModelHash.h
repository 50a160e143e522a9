#pragma once

// Hashes of the domain values that the presentation values and the application state hold.
// The domain values compare field by field but bring no hash of their own; these agree with
// their equality (equal values hash equally). Named apart from qHash so that a hash the
// domain model may define one day does not clash with them.

#include "core/model/Accounts.h"
#include "core/model/AllThreadsRun.h"
#include "core/model/DismissedItem.h"
#include "core/model/FinishedItem.h"
#include "core/model/Item.h"
#include "core/model/LinearRunValues.h"
#include "core/model/LinearSignInState.h"
#include "core/model/Pellan.h"
#include "core/model/PellanState.h"
#include "core/model/RefreshWarning.h"
#include "core/model/SignInState.h"
#include "core/model/SourceStatus.h"
#include "core/presentation/MoreActionsView.h"

namespace pellans {

size_t modelHash(const Item& item, size_t seed = 0);
size_t modelHash(const Pellan& pellan, size_t seed = 0);
size_t modelHash(const FinishedItem& item, size_t seed = 0);
size_t modelHash(const CutOff& cutOff, size_t seed = 0);
size_t modelHash(const PellanState& state, size_t seed = 0);
size_t modelHash(const PellanStates& states, size_t seed = 0);
size_t modelHash(const DismissedItems& items, size_t seed = 0);
size_t modelHash(const SeenFinishedMap& seen, size_t seed = 0);
size_t modelHash(const SignInState& state, size_t seed = 0);
size_t modelHash(const LinearSignInState& state, size_t seed = 0);
size_t modelHash(const Accounts& accounts, size_t seed = 0);
size_t modelHash(const SourceStatuses& statuses, size_t seed = 0);
size_t modelHash(const RefreshWarning& warning, size_t seed = 0);
size_t modelHash(const AllThreadsRun& run, size_t seed = 0);
size_t modelHash(const LinearInboxReadRun& run, size_t seed = 0);
size_t modelHash(const LinearDeletionRun& run, size_t seed = 0);
size_t modelHash(const MoreActionsView& view, size_t seed = 0);

} // namespace pellans
