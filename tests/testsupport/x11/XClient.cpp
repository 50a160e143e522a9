/*
 * A second xcb connection to the display, apart from Qt's, through which tests make windows, fake
 * input with XTest and read what the server holds about windows. Each request that gets no reply
 * is followed by sync() or checked, so a call returns only after the server has handled it. Events
 * on this connection are not dispatched: takeButtonPresses pulls them into queued_, which owns
 * them until they are counted or the destructor frees them. Without a display the constructor
 * records a failure and stops, and isConnected is false.
 */
#include "tests/testsupport/x11/XClient.h"

#include "app/platform/XcbReply.h"

#include <xcb/shape.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pellans::test {

XClient::XClient() {
    int screen = 0;
    // With no display name, xcb reads DISPLAY and stores its screen number in `screen`.
    connection_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection_) != 0) {
        ADD_FAILURE() << "no X display";
        return;
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps the roots iterator to that screen; for example, ":0.1" gives screen 1, so one step.
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&roots);
    root_ = roots.data->root;
    symbols_ = xcb_key_symbols_alloc(connection_);
    selectionOwner_ = xcb_generate_id(connection_);
    // A 1×1 input-only window placed off the screen; it exists only to be named as the owner of
    // selections.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, selectionOwner_, root_, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    sync();
}

XClient::~XClient() {
    // Events from xcb_poll_for_event belong to the caller and are released with free.
    for (xcb_generic_event_t* event : queued_)
        std::free(event);
    if (symbols_)
        xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
}

bool XClient::isConnected() const {
    return xcb_connection_has_error(connection_) == 0;
}

xcb_atom_t XClient::atom(const char* name) {
    // only_if_exists is 0, so the server creates the atom when it does not know it yet.
    // XCB_ATOM_NONE comes back when the request fails.
    const XcbOwned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t XClient::createWindow(const QRect& rect, uint32_t rgb) {
    const xcb_window_t window = xcb_generate_id(connection_);
    // The values must follow the bit order of the mask: the background pixel, then the event mask.
    // Selecting ButtonPress is what lets takeButtonPresses count presses on this window.
    const uint32_t values[] = {rgb, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, int16_t(rect.x()),
                      int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, window);
    sync();
    return window;
}

void XClient::destroyWindow(xcb_window_t window) {
    xcb_destroy_window(connection_, window);
    sync();
}

void XClient::focus(xcb_window_t window) {
    // Focus reverts to the window's parent if the window goes away.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    sync();
}

xcb_window_t XClient::focusedWindow() {
    const XcbOwned<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return reply ? reply->focus : xcb_window_t(XCB_NONE);
}

void XClient::movePointer(const QPoint& point) {
    // A detail of 0 on a fake motion event makes the coordinates absolute, relative to the root
    // window.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        int16_t(point.x()), int16_t(point.y()), 0);
    sync();
}

bool XClient::grabPointer(xcb_window_t window) {
    const XcbOwned<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(
        connection_,
        xcb_grab_pointer(connection_, 0, window,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                             XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr));
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void XClient::ungrabPointer() {
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    sync();
}

void XClient::press(uint8_t button) {
    // No position is given, so the window under the pointer gets the press; for this reason click
    // moves the pointer first.
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void XClient::release(uint8_t button) {
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    sync();
}

void XClient::click(const QPoint& point, uint8_t button) {
    movePointer(point);
    press(button);
    release(button);
}

xcb_keycode_t XClient::keycode(xcb_keysym_t keysym) {
    // The lookup returns a list that ends with XCB_NO_SYMBOL, or null when no key makes the
    // keysym; only the first code is used.
    const XcbOwned<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols_, keysym));
    const xcb_keycode_t code = codes ? codes.get()[0] : xcb_keycode_t(XCB_NO_SYMBOL);
    EXPECT_NE(code, XCB_NO_SYMBOL) << "no key for keysym " << keysym;
    return code;
}

void XClient::pressKey(xcb_keysym_t keysym) {
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    sync();
}

void XClient::releaseKey(xcb_keysym_t keysym) {
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE,
                        0, 0, 0);
    sync();
}

void XClient::tap(xcb_keysym_t keysym) {
    pressKey(keysym);
    releaseKey(keysym);
}

bool XClient::grabKey(xcb_keysym_t keysym) {
    // The checked request plus xcb_request_check returns the server's refusal here as an error,
    // for example when another client already holds that key. Modifiers 0 grabs only the bare key.
    const XcbOwned<xcb_generic_error_t> error(xcb_request_check(
        connection_, xcb_grab_key_checked(connection_, 0, root_, 0, keycode(keysym),
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    return error == nullptr;
}

void XClient::ungrabKey(xcb_keysym_t keysym) {
    xcb_ungrab_key(connection_, keycode(keysym), root_, 0);
    sync();
}

int XClient::takeButtonPresses(xcb_window_t window) {
    // sync comes first, so presses caused by input already sent are in xcb's queue before polling.
    sync();
    // Every event is drained into queued_, so events for other windows stay for later calls.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        queued_.append(event);
    int presses = 0;
    QList<xcb_generic_event_t*> kept;
    for (xcb_generic_event_t* event : queued_) {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        // 0x7f strips the SendEvent bit, so a synthetic press counts as well.
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS && press->event == window) {
            ++presses;
            std::free(event);
        } else {
            kept.append(event);
        }
    }
    // Matching events were freed above; only the others stay queued.
    queued_ = kept;
    return presses;
}

QList<xcb_window_t> XClient::viewableWindows() {
    QList<xcb_window_t> viewable;
    // The server lists a window's children in stacking order, bottom first.
    const XcbOwned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return viewable;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // One round trip per child. A window destroyed between the two requests gives no reply and is
    // skipped.
    for (int i = 0; i < count; ++i) {
        const XcbOwned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            viewable.append(children[i]);
    }
    return viewable;
}

QList<xcb_atom_t> XClient::atomsProperty(xcb_window_t window, const char* name) {
    const XcbOwned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_ATOM_ATOM, 0, 64),
        nullptr));
    QList<xcb_atom_t> atoms;
    // A missing property, or one of another type or format, gives an empty list.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return atoms;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    for (uint32_t i = 0; i < reply->value_len; ++i)
        atoms.append(values[i]);
    return atoms;
}

std::optional<uint32_t> XClient::cardinalProperty(xcb_window_t window, const char* name) {
    const XcbOwned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // Only a property holding exactly one 32-bit CARDINAL gives a value.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL || reply->value_len != 1)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

QList<QRect> XClient::shape(xcb_window_t window, uint8_t kind) {
    const XcbOwned<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
        connection_, xcb_shape_get_rectangles(connection_, window, kind), nullptr));
    QList<QRect> rects;
    if (!reply)
        return rects;
    const xcb_rectangle_t* values = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        rects.append(QRect(values[i].x, values[i].y, values[i].width, values[i].height));
    return rects;
}

bool XClient::isBoundingShaped(xcb_window_t window) {
    const XcbOwned<xcb_shape_query_extents_reply_t> reply(xcb_shape_query_extents_reply(
        connection_, xcb_shape_query_extents(connection_, window), nullptr));
    // bounding_shaped is false when the window has no bounding shape set.
    return reply && reply->bounding_shaped;
}

void XClient::ownSelection(const char* name) {
    // The hidden window holds the selection until disownSelection or until this connection closes.
    xcb_set_selection_owner(connection_, selectionOwner_, atom(name), XCB_CURRENT_TIME);
    sync();
}

void XClient::disownSelection(const char* name) {
    xcb_set_selection_owner(connection_, XCB_NONE, atom(name), XCB_CURRENT_TIME);
    sync();
}

void XClient::mark(xcb_window_t window, uint32_t serial) {
    xcb_client_message_event_t event;
    // The event is zeroed whole, because xcb_send_event sends all 32 bytes and unset fields and
    // padding would otherwise be garbage.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("PELLANS_TEST_MARK");
    event.data.data32[0] = serial;
    // With propagate 0 and an empty event mask, the server delivers the event to the client that
    // created the window, not to clients that selected events on it.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    sync();
}

void XClient::sync() {
    // GetInputFocus is a cheap request that has a reply. The server handles a connection's
    // requests in order, so once this reply arrives, every earlier request has been handled.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

} // namespace pellans::test
