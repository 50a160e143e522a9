#include "app/platform/X11Window.h"

#include "core/support/Logging.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QVarLengthArray>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>

PELLANS_LOG(lcX11Window, "x11window")

namespace pellans {

namespace {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* applicationConnection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Said once per process: every window of a run off X11 is in the same position.
void logUnavailableOnce() {
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    qCInfo(lcX11Window) << "Not running on X11: the panel is not typed as a dock and takes"
                        << "the pointer everywhere (platform" << QGuiApplication::platformName()
                        << ")";
}

// Interns the atoms in one round trip; an atom the server refused is XCB_ATOM_NONE.
QVarLengthArray<xcb_atom_t, 8> internAtoms(xcb_connection_t* connection,
                                           std::initializer_list<const char*> names) {
    QVarLengthArray<xcb_intern_atom_cookie_t, 8> cookies;
    for (const char* name : names)
        cookies.append(xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name));
    QVarLengthArray<xcb_atom_t, 8> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const Owned<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr));
        atoms.append(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

// X11 rectangles hold 16-bit values; the panel never comes near their limits, but a value
// past them must not wrap round to the other side of the window.
xcb_rectangle_t toXcb(const QRect& rect) {
    const auto coordinate = [](int value) { return int16_t(std::clamp(value, -32768, 32767)); };
    const auto extent = [](int value) { return uint16_t(std::clamp(value, 0, 65535)); };
    return {coordinate(rect.x()), coordinate(rect.y()), extent(rect.width()),
            extent(rect.height())};
}

} // namespace

X11Window::X11Window(std::uint32_t window)
    : connection_(applicationConnection())
    , window_(window) {
    if (!connection_)
        logUnavailableOnce();
}

void X11Window::setDockProperties() {
    if (!connection_)
        return;
    const auto atoms = internAtoms(
        connection_, {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_STATE",
                      "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                      "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP"});
    if (std::find(atoms.begin(), atoms.end(), xcb_atom_t(XCB_ATOM_NONE)) != atoms.end()) {
        qCWarning(lcX11Window) << "The X server refused the window manager's atoms; the panel"
                               << "stays an ordinary window";
        return;
    }
    const xcb_atom_t type = atoms[1];
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms[0], XCB_ATOM_ATOM, 32, 1,
                        &type);
    const xcb_atom_t states[] = {atoms[3], atoms[4], atoms[5], atoms[6]};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms[2], XCB_ATOM_ATOM, 32,
                        std::size(states), states);
    // Every desktop, in the window manager's own words.
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms[7], XCB_ATOM_CARDINAL,
                        32, 1, &allDesktops);
    xcb_flush(connection_);
}

bool X11Window::hasShape() const {
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection_, &xcb_shape_id);
    if (shape && shape->present)
        return true;
    static bool logged = false;
    if (!logged) {
        logged = true;
        qCWarning(lcX11Window) << "The X server has no SHAPE extension: the panel takes clicks"
                               << "everywhere";
    }
    return false;
}

void X11Window::setInputShape(const QList<QRect>& rects) {
    if (!connection_ || !hasShape())
        return;
    QVarLengthArray<xcb_rectangle_t, 8> shape;
    for (const QRect& rect : rects)
        shape.append(toXcb(rect));
    xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, uint32_t(shape.size()),
                         shape.data());
    xcb_flush(connection_);
}

void X11Window::setBoundingShape(const std::optional<QList<QRect>>& rects) {
    if (!connection_ || !hasShape())
        return;
    if (!rects) {
        xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window_, 0, 0,
                       XCB_NONE);
    } else {
        QVarLengthArray<xcb_rectangle_t, 8> shape;
        for (const QRect& rect : *rects)
            shape.append(toXcb(rect));
        xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, uint32_t(shape.size()),
                             shape.data());
    }
    xcb_flush(connection_);
}

bool X11Window::hasCompositingManager() const {
    if (!connection_)
        return false;
    if (compositingSelection_ == XCB_ATOM_NONE) {
        // The screen the window lives on: the one whose root is the window's root.
        const Owned<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
        if (!geometry)
            return false;
        int screen = 0;
        for (xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
             roots.rem > 0 && roots.data->root != geometry->root; xcb_screen_next(&roots))
            ++screen;
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        compositingSelection_ = internAtoms(connection_, {name.constData()})[0];
        if (compositingSelection_ == XCB_ATOM_NONE)
            return false;
    }
    // Asked each time: a compositing manager may start or stop while the panel is shown.
    const Owned<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, compositingSelection_), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace pellans
