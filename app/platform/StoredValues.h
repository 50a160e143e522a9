#pragma once

#include <QSettings>
#include <QString>

#include <optional>

namespace pellans {

// The text stored under `key`; none when the key is missing or holds another kind of value.
inline std::optional<QString> storedText(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The Boolean stored under `key`; false when it is missing or holds anything but a Boolean
// (the settings file keeps Booleans as the texts "true" and "false").
inline bool storedBool(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("true");
}

} // namespace pellans
