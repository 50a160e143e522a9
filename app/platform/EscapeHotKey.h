#pragma once

#include "app/platform/EscapeKeyGrab.h"

#include <functional>
#include <memory>

namespace pellans {

// Escape for the whole desktop while the Notch is unfolded: registered, each press runs
// `onEscape` once on the main thread, whichever application has the focus. The Notch
// controller decides when it is registered.
class EscapeHotKey {
public:
    // Over the X11 key grab; outside X11 it never registers.
    explicit EscapeHotKey(std::function<void()> onEscape);
    // Over the given grab; null means none is possible.
    EscapeHotKey(std::function<void()> onEscape, std::unique_ptr<EscapeKeyGrab> grab);
    // Gives Escape back when registered.
    ~EscapeHotKey();

    EscapeHotKey(const EscapeHotKey&) = delete;
    EscapeHotKey& operator=(const EscapeHotKey&) = delete;

    // Takes Escape; registering again does nothing. A refused grab is logged (the first
    // time only) and leaves the key unregistered.
    void registerKey();
    // Gives Escape back; does nothing when not registered.
    void unregisterKey();

    bool isRegistered() const { return registered_; }

private:
    std::function<void()> onEscape_;
    std::unique_ptr<EscapeKeyGrab> grab_;
    bool registered_ = false;
    bool refusalLogged_ = false;
};

} // namespace pellans
