#pragma once

#include "core/support/Http.h"
#include "core/support/Url.h"

#include <QString>

#include <array>
#include <compare>
#include <optional>
#include <variant>

namespace pellans {

// A release number "major.minor.patch", compared part by part as numbers.
struct AppVersion {
    std::array<quint32, 3> parts{};

    // Exactly three parts of decimal digits (no sign, no leading zero, at most nine digits
    // each); anything else gives none.
    static std::optional<AppVersion> parse(const QString& text);
    QString text() const;

    friend auto operator<=>(const AppVersion&, const AppVersion&) = default;
};

// The update feed: the newest release and the https page to download it from.
//     {"version": "1.2.0", "page": "https://example.org/download"}
struct UpdateFeed {
    AppVersion version;
    Url page;

    // The largest feed read; a larger one is refused.
    static constexpr qsizetype maximumSize = 64 * 1024;

    friend bool operator==(const UpdateFeed&, const UpdateFeed&) = default;
};

// The feed of an answer to the feed request. Throws UpdateError, with a sentence that
// says what is wrong, for any status but 200 (redirects are never followed), a body larger
// than maximumSize, a body that is not a JSON object, a version not of the form above, or a
// page that is not an absolute https address.
UpdateFeed readUpdateFeed(const HTTPResponse& response);

// What one check found.
struct UpdateAvailable {
    AppVersion latest;
    AppVersion current;
    Url page;
    friend bool operator==(const UpdateAvailable&, const UpdateAvailable&) = default;
};
struct UpToDate {
    AppVersion current;
    friend bool operator==(const UpToDate&, const UpToDate&) = default;
};
struct UpdateCheckFailed {
    QString reason;
    friend bool operator==(const UpdateCheckFailed&, const UpdateCheckFailed&) = default;
};
using UpdateCheckResult = std::variant<UpdateAvailable, UpToDate, UpdateCheckFailed>;

// The sentence the user reads about a check's result.
QString updateCheckText(const UpdateCheckResult& result);

} // namespace pellans
