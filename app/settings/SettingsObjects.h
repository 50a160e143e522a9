#pragma once

namespace pellans {

class AccessibilityOptions;
class AccountSettings;
class ConnectedAccounts;
class DisplaySettings;
class LaunchAtLogin;
class LinearSettingsModel;
class PellanSettings;
class SettingsNavigation;
class SurfaceSettings;
class TextSizeSettings;
class Updates;

// The shared objects that the Settings window shows and edits, all owned by the application
// shell and outliving the window. The editors of each setting take what they need from here.
struct SettingsObjects {
    SettingsNavigation* navigation = nullptr;
    ConnectedAccounts* accounts = nullptr;
    TextSizeSettings* textSizes = nullptr;
    // May be null: no accessibility preferences.
    AccessibilityOptions* accessibility = nullptr;
    // The editors of the General, Notch and Pellan settings; a page shows an empty row for
    // an editor whose object is null.
    LaunchAtLogin* launchAtLogin = nullptr;
    Updates* updates = nullptr;
    DisplaySettings* displays = nullptr;
    SurfaceSettings* surfaces = nullptr;
    PellanSettings* pellans = nullptr;
    // The Linear page's account section; an empty row while it is null.
    LinearSettingsModel* linear = nullptr;
    // The account cards and the GitHub page's account section; without it the cards show
    // no account and the GitHub section is an empty row.
    AccountSettings* accountSettings = nullptr;
};

} // namespace pellans
