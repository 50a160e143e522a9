#pragma once

namespace pellans {

class AccessibilityOptions;
class ConnectedAccounts;
class SettingsNavigation;
class TextSizeSettings;

// The shared objects that the Settings window shows and edits, all owned by the application
// shell and outliving the window. The editors of each setting take what they need from here.
struct SettingsObjects {
    SettingsNavigation* navigation = nullptr;
    ConnectedAccounts* accounts = nullptr;
    TextSizeSettings* textSizes = nullptr;
    // May be null: no accessibility preferences.
    AccessibilityOptions* accessibility = nullptr;
};

} // namespace pellans
