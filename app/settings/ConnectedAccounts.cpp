/*
 * Stores the set of connected sources and signals only real changes.
 */
#include "app/settings/ConnectedAccounts.h"

namespace pellans {

void ConnectedAccounts::setSources(const QSet<SourceName>& sources) {
    if (sources == sources_)
        return;
    sources_ = sources;
    Q_EMIT changed();
}

} // namespace pellans
