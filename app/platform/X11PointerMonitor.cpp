#include "app/platform/X11PointerMonitor.h"

#include "app/platform/XcbReply.h"

#include "core/support/Logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xinput.h>

#include <cstdlib>

PELLANS_LOG(lcPointerMonitor, "pointer")

namespace pellans {

namespace {

constexpr std::uint32_t rawEvents = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION |
                                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;

// One device's event mask as the request carries it: the header, then its one word of bits.
struct Selection {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
};

} // namespace

std::unique_ptr<X11PointerMonitor> X11PointerMonitor::make(std::function<void()> onActivity) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection, &xcb_input_id);
    if (!xinput || !xinput->present) {
        qCWarning(lcPointerMonitor) << "The X server has no XInput extension: the pointer is"
                                    << "followed by its crossings and a slow poll only";
        return nullptr;
    }
    // Raw events need XInput 2, and 2.1 to come during grabs. Qt's platform plugin has
    // announced its own version on this connection already; asking for 2.2 never lowers it.
    const XcbOwned<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
        connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    if (!version || version->major_version < 2) {
        qCWarning(lcPointerMonitor) << "The X server has no XInput 2: the pointer is followed by"
                                    << "its crossings and a slow poll only";
        return nullptr;
    }
    const bool duringGrabs = version->major_version > 2 || version->minor_version >= 1;
    std::unique_ptr<X11PointerMonitor> monitor(new X11PointerMonitor(
        connection, xinput->major_opcode, duringGrabs, std::move(onActivity)));
    if (!monitor->select(true)) {
        qCWarning(lcPointerMonitor) << "The X server refused raw pointer events: the pointer is"
                                    << "followed by its crossings and a slow poll only";
        return nullptr;
    }
    return monitor;
}

X11PointerMonitor::X11PointerMonitor(xcb_connection_t* connection, std::uint8_t opcode,
                                     bool hearsEveryMovement, std::function<void()> onActivity)
    : connection_(connection)
    , opcode_(opcode)
    , hearsEveryMovement_(hearsEveryMovement)
    , onActivity_(std::move(onActivity)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11PointerMonitor::~X11PointerMonitor() {
    // The connection lives as long as the application object.
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    select(false);
}

bool X11PointerMonitor::select(bool on) {
    // The master pointers: one event per movement, whichever device made it. Qt's own
    // selections on the root windows are for all devices, a mask apart from this one.
    Selection selection{};
    selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    selection.head.mask_len = 1;
    selection.mask = on ? rawEvents : 0;
    QList<xcb_void_cookie_t> cookies;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection_));
         screen.rem > 0; xcb_screen_next(&screen))
        cookies.append(
            xcb_input_xi_select_events_checked(connection_, screen.data->root, 1, &selection.head));
    bool taken = true;
    for (const xcb_void_cookie_t cookie : cookies) {
        const XcbOwned<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        taken = taken && !error;
    }
    return taken;
}

bool X11PointerMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    if (generic->extension != opcode_)
        return false;
    switch (generic->event_type) {
    case XCB_INPUT_RAW_MOTION:
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE:
        onActivity_();
        break;
    default:
        break;
    }
    // Qt has no use for raw events; other filters may.
    return false;
}

} // namespace pellans
