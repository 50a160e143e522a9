#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pellans {

// How long ago a source last refreshed: "not yet", "just now", or the age followed by " ago".
QString lastFetchAge(const std::optional<QDateTime>& lastRefresh, const QDateTime& now);

// The line shown for a source: "Last fetch: " followed by the age.
QString lastFetchText(const std::optional<QDateTime>& lastRefresh, const QDateTime& now);

} // namespace pellans
