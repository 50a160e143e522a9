#pragma once

#include <QDateTime>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

namespace pellans {

// Strict ISO 8601 internet date-times: "YYYY-MM-DDTHH:MM:SS" followed by "Z" or by an
// offset "+HH:MM" / "-HH:MM". Qt's own reader is too lenient (a bare day, a missing
// zone, "+0200"), so these readers check every character themselves.

// The form of the stored file: whole seconds only.
std::optional<QDateTime> parseIsoDate(QStringView text);
// The same for a text of single bytes, read as Latin-1.
std::optional<QDateTime> parseIsoDate(QLatin1StringView text);

// The form of answers that may carry fractional seconds ("...:SS.sss"), kept to the
// millisecond; without a fraction it reads like parseIsoDate.
std::optional<QDateTime> parseIsoDateWithFraction(QStringView text);

// Whole seconds in UTC with "Z": "2024-05-01T09:30:00Z". Milliseconds are dropped.
QString formatIsoDate(const QDateTime& date);

// UTC with milliseconds and "Z": "2024-05-01T09:30:00.250Z".
QString formatIsoDateWithFraction(const QDateTime& date);

} // namespace pellans
