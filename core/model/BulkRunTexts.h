#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace pellans {

// The status line a bulk run shows under its card's heading, and whether the run is over
// (an ended run's line can be closed).
struct RunStatusText {
    QString text;
    bool ended = false;
    friend bool operator==(const RunStatusText&, const RunStatusText&) = default;
};

// "No notifications", "0 threads", "1 thread", "12 threads": the count in decimal, or "No"
// without one, a space, the noun, and the plural "s" unless the count is exactly 1.
QString countedNoun(std::optional<qint64> count, const QString& noun);

} // namespace pellans
