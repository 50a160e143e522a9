#pragma once

#include "core/engine/Badge.h"
#include "core/presentation/PellanView.h"

#include <QList>

#include <optional>

namespace pellans {

// The badge worth showing on the folded Notch. While the pull-requests Pellan has not been
// counted, a review count cannot be trusted, so only a needed sign-in survives; none stands for
// the loading indicator.
std::optional<Badge> shownBadge(const std::optional<Badge>& badge, const QList<PellanView>& views);

// Whether a filtered badge shows anything: the loading indicator (no badge), the sign-in mark,
// or a review count above 0.
bool hasSomethingToShow(const std::optional<Badge>& shown);

} // namespace pellans
