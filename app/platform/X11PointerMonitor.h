#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace pellans {

// Hears the pointer move or a button change anywhere on the desktop, over every window of
// every application: XInput 2 raw motion and raw button events selected on each root window
// of the application's own X11 connection, read by a native event filter before Qt sees them.
// Raw events also come while another client (or one of the application's own menus) holds a
// pointer grab, which is when crossing events fail.
//
// Raw events carry no screen position and come at the pointer's own rate: the callback only
// says that the pointer did something, and its owner asks where the pointer is when it next
// gets round to it.
class X11PointerMonitor final : private QAbstractNativeEventFilter {
public:
    // The monitor over the application's X11 connection; null off X11 or when the X server
    // has no XInput 2 or refuses the selection (logged once; the caller goes on without it).
    // `onActivity` runs on the main thread, inside event dispatch, for every raw event.
    static std::unique_ptr<X11PointerMonitor> make(std::function<void()> onActivity);

    ~X11PointerMonitor() override;

    X11PointerMonitor(const X11PointerMonitor&) = delete;
    X11PointerMonitor& operator=(const X11PointerMonitor&) = delete;

    // Whether every movement of a pointer device reaches the callback, also while a grab
    // holds the pointer (XInput 2.1 and later). A warp by a client is no movement of a
    // device and comes as no raw event.
    bool hearsEveryMovement() const { return hearsEveryMovement_; }

private:
    X11PointerMonitor(xcb_connection_t* connection, std::uint8_t opcode, bool hearsEveryMovement,
                      std::function<void()> onActivity);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Selects the raw events on every root window, or none; answers whether the server took
    // the selection.
    bool select(bool on);

    xcb_connection_t* connection_;
    // The major opcode of XInput on this connection: generic events carrying it are its.
    std::uint8_t opcode_;
    bool hearsEveryMovement_;
    std::function<void()> onActivity_;
};

} // namespace pellans
