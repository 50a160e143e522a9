#pragma once

#include "core/support/Json.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pellans {

// The pages of the Settings window, in the order they are listed. The application model
// opens Settings on one of them; the Settings window draws them.
enum class SettingsPage {
    general,
    accounts,
    github,
    linear,
    notch,
};

template <>
struct EnumTexts<SettingsPage> {
    static constexpr std::array<std::pair<SettingsPage, std::u16string_view>, 5> table{{
        {SettingsPage::general, u"general"},
        {SettingsPage::accounts, u"accounts"},
        {SettingsPage::github, u"github"},
        {SettingsPage::linear, u"linear"},
        {SettingsPage::notch, u"notch"},
    }};
};

inline constexpr std::array<SettingsPage, 5> allSettingsPages{
    SettingsPage::general, SettingsPage::accounts, SettingsPage::github,
    SettingsPage::linear,  SettingsPage::notch,
};

// The stored text of a page: its case name.
inline QString rawValue(SettingsPage page) {
    return enumText(page);
}

// The page whose stored text is exactly `text` (case included); nothing for any other text.
inline std::optional<SettingsPage> settingsPageFromRawValue(QStringView text) {
    return enumFromText<SettingsPage>(text);
}

} // namespace pellans
