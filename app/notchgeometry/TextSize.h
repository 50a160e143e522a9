#pragma once

#include "core/support/Json.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace pellans {

// The user's text size. The Notch and its type scale grow with it.
enum class TextSize {
    small,
    standard,
    large,
    extraLarge,
};

template <>
struct EnumTexts<TextSize> {
    static constexpr std::array<std::pair<TextSize, std::u16string_view>, 4> table{{
        {TextSize::small, u"small"},
        {TextSize::standard, u"standard"},
        {TextSize::large, u"large"},
        {TextSize::extraLarge, u"extraLarge"},
    }};
};

// The stored text of a size: "small", "standard", "large" or "extraLarge".
inline QString rawValue(TextSize size) {
    return enumText(size);
}

// The size whose stored text is exactly `text` (case included); nothing for any other text.
inline std::optional<TextSize> textSizeFromRawValue(QStringView text) {
    return enumFromText<TextSize>(text);
}

// Every size, smallest first.
inline constexpr std::array<TextSize, 4> allTextSizes{
    TextSize::small,
    TextSize::standard,
    TextSize::large,
    TextSize::extraLarge,
};

// How much the Notch and its type scale grow, in per cent: 100, 115, 130 or 150.
constexpr int percentage(TextSize size) {
    switch (size) {
    case TextSize::small:
        return 100;
    case TextSize::standard:
        return 115;
    case TextSize::large:
        return 130;
    case TextSize::extraLarge:
        return 150;
    }
    return 100;
}

} // namespace pellans
