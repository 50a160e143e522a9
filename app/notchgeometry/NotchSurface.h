#pragma once

#include "core/support/Json.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace pellans {

// How the Notch's surface is drawn: an opaque dark fill or glass.
enum class NotchSurface {
    dark,
    glass,
};

template <>
struct EnumTexts<NotchSurface> {
    static constexpr std::array<std::pair<NotchSurface, std::u16string_view>, 2> table{{
        {NotchSurface::dark, u"dark"},
        {NotchSurface::glass, u"glass"},
    }};
};

// The stored text of a surface: "dark" or "glass".
inline QString rawValue(NotchSurface surface) {
    return enumText(surface);
}

// The surface whose stored text is exactly `text` (case included); nothing for any other text.
inline std::optional<NotchSurface> notchSurfaceFromRawValue(QStringView text) {
    return enumFromText<NotchSurface>(text);
}

// Every surface, in the order the settings list them.
inline constexpr std::array<NotchSurface, 2> allNotchSurfaces{
    NotchSurface::dark,
    NotchSurface::glass,
};

} // namespace pellans
