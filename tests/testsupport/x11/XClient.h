#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <optional>

namespace pellans::test {

// Another client of the test's X server: the user's other windows, mouse and keyboard
// (XTest), and an outside view of the panel's window (its properties and shapes).
class XClient {
public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool isConnected() const;
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const char* name);

    // A plain mapped window filled with one colour that counts its button presses.
    xcb_window_t createWindow(const QRect& rect, uint32_t rgb);
    void destroyWindow(xcb_window_t window);

    void focus(xcb_window_t window);
    xcb_window_t focusedWindow();

    // Input as the user makes it; each call returns once the server has handled it.
    void movePointer(const QPoint& point);
    // Holds every pointer event for the window, as a menu does while it is open.
    bool grabPointer(xcb_window_t window);
    void ungrabPointer();
    void press(uint8_t button);
    void release(uint8_t button);
    void click(const QPoint& point, uint8_t button = 1);
    void pressKey(xcb_keysym_t keysym);
    void releaseKey(xcb_keysym_t keysym);
    // Presses and releases a key.
    void tap(xcb_keysym_t keysym);
    // Takes the bare key for this client, as another application's shortcut does; false when
    // the server refused.
    bool grabKey(xcb_keysym_t keysym);
    void ungrabKey(xcb_keysym_t keysym);

    // Button presses that reached the window since the last call.
    int takeButtonPresses(xcb_window_t window);

    // The windows the server shows, bottom to top: the mapped children of the root, in their
    // stacking order.
    QList<xcb_window_t> viewableWindows();

    QList<xcb_atom_t> atomsProperty(xcb_window_t window, const char* name);
    std::optional<uint32_t> cardinalProperty(xcb_window_t window, const char* name);
    // The window's shape of that kind (XCB_SHAPE_SK_INPUT, XCB_SHAPE_SK_BOUNDING) as the
    // server holds it, in window pixels.
    QList<QRect> shape(xcb_window_t window, uint8_t kind);
    bool isBoundingShaped(xcb_window_t window);

    // Takes or gives up a selection, such as a compositing manager's.
    void ownSelection(const char* name);
    void disownSelection(const char* name);

    // Sends the window's owner a client message of type PELLANS_TEST_MARK carrying `serial`;
    // the server delivers it after everything this client caused before.
    void mark(xcb_window_t window, uint32_t serial);

    // A round trip: everything sent so far has been handled, and every event it caused for
    // this client is queued.
    void sync();

private:
    xcb_connection_t* connection_ = nullptr;
    // The key's first key code; fails the test when the keyboard has none.
    xcb_keycode_t keycode(xcb_keysym_t keysym);

    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
    // A window of its own to hold selections with.
    xcb_window_t selectionOwner_ = 0;
    QList<xcb_generic_event_t*> queued_;
};

} // namespace pellans::test
