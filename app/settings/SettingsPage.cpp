/*
 * Maps each settings page to its sidebar title, its explanation and its sections of controls. It
 * also hashes SettingsControl values so they can be used as keys in Qt hash containers.
 */
#include "app/settings/SettingsPage.h"

#include "core/model/SourceProfile.h"

using namespace Qt::StringLiterals;

namespace pellans {

QString title(SettingsPage page) {
    switch (page) {
    case SettingsPage::general:
        return u"General"_s;
    case SettingsPage::accounts:
        return u"Accounts"_s;
    case SettingsPage::github:
        // The GitHub and Linear pages reuse the titles of their source names.
        return title(SourceName::github);
    case SettingsPage::linear:
        return title(SourceName::linear);
    case SettingsPage::notch:
        return u"Notch"_s;
    }
    return {};
}

QString explanation(const QSet<SourceName>& connected, SettingsPage page) {
    switch (page) {
    case SettingsPage::general:
        return u"How Pellans starts, updates, and how large its text is."_s;
    case SettingsPage::accounts:
        // The Accounts explanation depends only on whether any source is connected, not on which
        // ones.
        return connected.isEmpty()
                   ? u"Connect an account to get started."_s
                   : u"The accounts your Pellans come from: GitHub, Linear, or both."_s;
    case SettingsPage::github:
        return u"Your GitHub account, and the Pellans of its notifications, pull requests and "
               u"issues."_s;
    case SettingsPage::linear:
        return u"Your Linear account, and the Linear inbox."_s;
    case SettingsPage::notch:
        return u"Where the Notch sits on the screen, and what it is made of."_s;
    }
    return {};
}

size_t qHash(const SettingsControl& control, size_t seed) noexcept {
    size_t payload = 0;
    // Account and Pellans hash their source plus one, so source 0 gives payload 1 and stays
    // distinct from controls with no source, which use payload 0.
    if (const auto* account = std::get_if<SettingsControl::Account>(&control.value))
        payload = size_t(account->source) + 1;
    else if (const auto* pellans = std::get_if<SettingsControl::Pellans>(&control.value))
        payload = size_t(pellans->source) + 1;
    // Controls of different kinds with the same payload still differ by their variant index.
    return qHashMulti(seed, control.value.index(), payload);
}

QList<SettingsSection> sections(SettingsPage page) {
    using C = SettingsControl;
    switch (page) {
    case SettingsPage::general:
        return {
            {u"Startup"_s, {C::launchAtLogin()}},
            {u"Text"_s, {C::textSize()}},
            {u"Updates"_s, {C::updates()}},
        };
    case SettingsPage::accounts:
        // The Accounts page lists no sections of setting rows.
        return {};
    case SettingsPage::github:
        // Only the GitHub page lists droppedPellans, placed before its own source's Pellans
        // control.
        return {
            {u"Account"_s, {C::account(SourceName::github)}},
            {u"Pellans"_s, {C::droppedPellans(), C::pellans(SourceName::github)}},
        };
    case SettingsPage::linear:
        return {
            {u"Account"_s, {C::account(SourceName::linear)}},
            {u"Pellans"_s, {C::pellans(SourceName::linear)}},
        };
    case SettingsPage::notch:
        return {
            {u"Position"_s, {C::edge(), C::display()}},
            {u"Appearance"_s, {C::look()}},
        };
    }
    // This line is reached only for a value outside the enumerators, and it yields an empty page.
    return {};
}

} // namespace pellans
