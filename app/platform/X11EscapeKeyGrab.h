#pragma once

#include "app/platform/EscapeKeyGrab.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <xcb/xcb.h>

#include <memory>

namespace pellans {

// Escape through X11: a passive key grab on every root window for each key that types
// Escape, bare and with Caps Lock and Num Lock (which would otherwise stop the grab from
// matching). The presses come back to the application's own X11 connection and are read
// by a native event filter before Qt sees them.
class X11EscapeKeyGrab final : public EscapeKeyGrab, private QAbstractNativeEventFilter {
public:
    // The grab over the application's X11 connection; null when the application does not
    // run on X11.
    static std::unique_ptr<X11EscapeKeyGrab> make();

    // `connection` must outlive the grab; its events must reach the application's event
    // filters.
    explicit X11EscapeKeyGrab(xcb_connection_t* connection);
    ~X11EscapeKeyGrab() override;

    X11EscapeKeyGrab(const X11EscapeKeyGrab&) = delete;
    X11EscapeKeyGrab& operator=(const X11EscapeKeyGrab&) = delete;

    std::optional<QString> grab(std::function<void()> onPress) override;
    void ungrab() override;

private:
    struct Grab {
        xcb_window_t root;
        xcb_keycode_t key;
        uint16_t modifiers;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void release(const QList<Grab>& grabs);

    xcb_connection_t* connection_;
    QList<Grab> grabs_;
    std::function<void()> onPress_;
};

} // namespace pellans
