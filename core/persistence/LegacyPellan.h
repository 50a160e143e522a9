#pragma once

#include "core/support/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace pellans {

// A user-defined Pellan of an earlier version, as old stored files hold it. Only read by
// the migration to the fixed Pellans, and written back unchanged with the file.
struct LegacyPellan {
    QString id;
    QString name;
    QString query;
    std::optional<QList<QString>> extraQueries;
    // The preset the Pellan was made from ("inbox", "issues-assigned-to-me", …).
    std::optional<QString> preset;
    std::optional<bool> switchedOff;
    std::optional<QString> kind;
    std::optional<QString> source;

    friend bool operator==(const LegacyPellan&, const LegacyPellan&) = default;
};

template <>
struct JsonCodec<LegacyPellan> {
    static QJsonValue encode(const LegacyPellan& value);
    static LegacyPellan decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
