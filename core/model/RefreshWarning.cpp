/*
 * Builds the single warning line from the sources' statuses. When one source fails, the warning
 * uses that source's own sentence, hint and list page. When more than one fails, it uses a shared
 * sentence with no link.
 */
#include "core/model/RefreshWarning.h"

#include "core/model/SourceProfile.h"

#include <QList>

#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

std::optional<RefreshWarning> RefreshWarning::fromStatuses(const SourceStatuses& statuses) {
    QList<std::pair<SourceName, SourceFailure>> failing;
    // Walking allSourceNames keeps the failures in source order. A source with no status entry
    // counts as not failing.
    for (const SourceName source : allSourceNames()) {
        const auto it = statuses.bySource.constFind(source);
        if (it != statuses.bySource.cend() && it->problem)
            failing.append({source, *it->problem});
    }
    if (failing.isEmpty())
        return std::nullopt;
    if (failing.size() == 1) {
        const auto [source, failure] = failing.first();
        const SourceProfile& sourceProfile = profile(source);
        return RefreshWarning{sourceProfile.problem(failure), sourceProfile.problemHint(failure),
                              source, sourceProfile.listURL};
    }
    // The same text serves as both line and hint, and the source and url stay absent.
    const QString both = u"GitHub and Linear didn’t update. Each Pellan’s warning says why."_s;
    return RefreshWarning{both, both, std::nullopt, std::nullopt};
}

} // namespace pellans
