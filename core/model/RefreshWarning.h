#pragma once

#include "core/model/Pellan.h"
#include "core/model/SourceStatus.h"
#include "core/support/Url.h"

#include <QString>

#include <optional>

namespace pellans {

// The warning line the Notch shows after a refresh in which sources failed.
struct RefreshWarning {
    QString text;
    // The longer explanation.
    QString hint;
    // The failing source; absent when both failed.
    std::optional<SourceName> source;
    // The page the warning opens: the failing source's list page; absent when both failed.
    std::optional<Url> url;

    // The warning for the sources' statuses; none when no source has a problem.
    static std::optional<RefreshWarning> fromStatuses(const SourceStatuses& statuses);

    friend bool operator==(const RefreshWarning&, const RefreshWarning&) = default;
};

} // namespace pellans
