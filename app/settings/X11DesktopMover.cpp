/*
 * Moves a Qt widget's X11 window to the desktop the user is looking at, by sending the window
 * manager an Extended Window Manager Hints client message. The Qt-side entry takes the
 * application's own xcb connection, finds the window's root through a tree query, and hands both
 * to requestMoveToCurrentDesktop. That function reads the root's current desktop and sends the
 * request to the root. platformDesktopMover returns this mover only when the Qt platform is xcb.
 */
#include "app/settings/X11DesktopMover.h"

#include "app/platform/XcbReply.h"

#include "app/settings/SettingsLog.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Interns `name` with only_if_exists off, so the server creates the atom when needed; a failed
// reply gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const XcbOwned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Marks the request as coming from a direct user action (opening Settings), which window
// managers honour more readily than requests of ordinary applications.
constexpr uint32_t userActionSource = 2;

} // namespace

bool requestMoveToCurrentDesktop(xcb_connection_t* connection, xcb_window_t root,
                                 xcb_window_t window) {
    const xcb_atom_t currentDesktop = atom(connection, "_NET_CURRENT_DESKTOP");
    const xcb_atom_t windowDesktop = atom(connection, "_NET_WM_DESKTOP");
    if (currentDesktop == XCB_ATOM_NONE || windowDesktop == XCB_ATOM_NONE)
        return false;
    const XcbOwned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, currentDesktop, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // The property must be 32-bit and hold at least one item (4 bytes); otherwise no desktop
    // number can be read and nothing is sent.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    uint32_t desktop = 0;
    // memcpy reads the value without relying on its alignment or type.
    std::memcpy(&desktop, xcb_get_property_value(reply.get()), sizeof desktop);

    // Zero-initialised, so the unused data words and the sequence field go out as zero.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = windowDesktop;
    message.data.data32[0] = desktop;
    message.data.data32[1] = userActionSource;
    // The event is sent to the root, not to the window, with the substructure masks, so it reaches
    // the client that redirects the root's substructure, the window manager.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Flushed at once, because no reply is awaited here that would push the request out.
    xcb_flush(connection);
    return true;
}

void X11DesktopMover::moveToCurrentDesktop(QWidget* window) {
    // Without an X11 native interface (another platform, or no application object) the call does
    // nothing.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window)
        return;
    xcb_connection_t* connection = x11->connection();
    // winId() gives the native id, creating the native window if the widget has none yet.
    const auto id = xcb_window_t(window->winId());
    // The tree query is used only to learn the root of the screen the window is on.
    const XcbOwned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    if (!tree) {
        qCWarning(lcSettings) << "Settings window: no X11 window to move to the current desktop";
        return;
    }
    // False means that no usable current desktop is published, so only a debug line is logged.
    if (!requestMoveToCurrentDesktop(connection, tree->root, id))
        qCDebug(lcSettings) << "Settings window: the window manager names no current desktop";
}

std::unique_ptr<DesktopMover> platformDesktopMover() {
    // Other platforms get null, so a caller receives no mover there.
    if (QGuiApplication::platformName() == "xcb"_L1)
        return std::make_unique<X11DesktopMover>();
    return nullptr;
}

} // namespace pellans
