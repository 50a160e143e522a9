#pragma once

#include "core/support/Error.h"

namespace pellans {

// Whether the application opens at login, as the Settings window shows it.
enum class LoginItemStatus {
    enabled,
    // Registered, but waiting for the user to allow it (a step some desktops have).
    requiresApproval,
    off,
};

// The status of a login-item status code: 1 enabled, 2 requires approval, anything else
// (0 not registered, 3 not found, or an unknown code) off.
LoginItemStatus loginItemStatus(int code);

// A registration or removal of the login item that the desktop refused. The message names
// what failed and where, for the user to read.
class LoginItemError : public Error {
public:
    using Error::Error;
};

// Registers the application to open at login.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // The current status code: 0 not registered, 1 enabled, 2 requires approval, 3 not found.
    virtual int status() const = 0;
    // Registers the application; throws LoginItemError when that fails.
    virtual void registerItem() = 0;
    // Removes the registration; throws LoginItemError when that fails.
    virtual void unregisterItem() = 0;
    // Shows the user where login items are kept.
    virtual void openSystemSettings() = 0;
};

} // namespace pellans
