/*
 * Gives one top-level window its X11 behaviour by writing straight to the X server over the
 * application's own xcb connection: dock type and states, input and bounding shapes, and whether a
 * compositing manager owns the screen's _NET_WM_CM_S<n> selection. Every public call first checks
 * the connection, which is null off X11, so those calls return at once. The compositing question
 * either asks the server each time or, after followCompositingManager, is answered from a cached
 * flag. SelectionFilter keeps that flag current from XFixes selection events and hands changes to
 * selectionChanged, which calls the owner's callback.
 */
#include "app/platform/X11Window.h"

#include "app/platform/XcbReply.h"

#include "core/support/Logging.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QVarLengthArray>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>

PELLANS_LOG(lcX11Window, "x11window")

namespace pellans {

namespace {

// Null both before the QGuiApplication exists and on any platform without the X11 native
// interface; either way the window does nothing.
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
    // All requests are sent before any reply is awaited, so the names cost one round trip instead
    // of one each. The result keeps the order of `names`, which callers index by position.
    QVarLengthArray<xcb_intern_atom_cookie_t, 8> cookies;
    for (const char* name : names)
        cookies.append(xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name));
    QVarLengthArray<xcb_atom_t, 8> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const XcbOwned<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr));
        atoms.append(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

// X11 rectangles hold 16-bit values; the panel never comes near their limits, but a value
// past them must not wrap round to the other side of the window.
xcb_rectangle_t toXcb(const QRect& rect) {
    // For example, x = -40000 becomes -32768 and a width of 70000 becomes 65535; a negative width
    // becomes 0.
    const auto coordinate = [](int value) { return int16_t(std::clamp(value, -32768, 32767)); };
    const auto extent = [](int value) { return uint16_t(std::clamp(value, 0, 65535)); };
    return {coordinate(rect.x()), coordinate(rect.y()), extent(rect.width()),
            extent(rect.height())};
}

} // namespace

// Hears the X server say that the compositing manager's selection changed hands.
class X11Window::SelectionFilter final : public QAbstractNativeEventFilter {
public:
    // Installed for the application's whole event stream, so the filter sees every X event and
    // must pick out its own by type, window and selection.
    SelectionFilter(X11Window& window, uint8_t notifyType)
        : window_(window)
        , notifyType_(notifyType) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SelectionFilter() override {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }
    SelectionFilter(const SelectionFilter&) = delete;
    SelectionFilter& operator=(const SelectionFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event sent by a client rather than by the server;
        // masking it lets a sent notify match too. notifyType_ is XFixes' first event code plus
        // the selection-notify offset, since extension event codes are assigned per server.
        if ((event->response_type & 0x7f) != notifyType_)
            return false;
        const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
        if (notify->window != window_.window_ || notify->selection != window_.compositingSelection_)
            return false;
        // A destroyed window or a closed client takes its selection along.
        window_.selectionChanged(notify->subtype ==
                                     XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                                 notify->owner != XCB_NONE);
        // Others (Qt itself) may follow the same selection.
        return false;
    }

private:
    X11Window& window_;
    uint8_t notifyType_;
};

// The connection is read once here; a window built off X11 stays unavailable for its whole life.
X11Window::X11Window(std::uint32_t window)
    : connection_(applicationConnection())
    , window_(window) {
    if (!connection_)
        logUnavailableOnce();
}

X11Window::~X11Window() = default;

void X11Window::setDockProperties() {
    if (!connection_)
        return;
    // The order of these names fixes the indices used below: 0 type, 1 dock, 2 state, 3 to 6 the
    // four states, 7 desktop.
    const auto atoms = internAtoms(
        connection_, {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_STATE",
                      "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                      "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP"});
    // Nothing is written unless every atom was interned, so the window never gets only part of the
    // dock properties.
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
    // The SHAPE extension data is cached by xcb per connection, so this check is cheap to repeat
    // on every reshaping.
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
    // Unsorted ordering, because the list arrives in whatever order the caller built it.
    xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, uint32_t(shape.size()),
                         shape.data());
    xcb_flush(connection_);
}

void X11Window::setBoundingShape(const std::optional<QRegion>& region) {
    if (!connection_ || !hasShape())
        return;
    // No region clears the bounding shape with a null mask, so the whole window is drawn again. A
    // present but empty region sets zero rectangles, which draws nothing.
    if (!region) {
        xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window_, 0, 0,
                       XCB_NONE);
    } else {
        // A region's rectangles come in bands from top to bottom, each from left to right.
        QVarLengthArray<xcb_rectangle_t, 64> shape;
        for (const QRect& rect : *region)
            shape.append(toXcb(rect));
        xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_YX_BANDED, window_, 0, 0, uint32_t(shape.size()),
                             shape.data());
    }
    xcb_flush(connection_);
}

// A refused atom leaves the cache at XCB_ATOM_NONE, so the next call looks it up again.
std::uint32_t X11Window::compositingSelection() const {
    if (compositingSelection_ != XCB_ATOM_NONE)
        return compositingSelection_;
    // The screen the window lives on: the one whose root is the window's root.
    const XcbOwned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
    if (!geometry)
        return XCB_ATOM_NONE;
    int screen = 0;
    // The screen number is the index of the root that matches the window's root: on the second
    // screen the loop stops at 1 and the atom is _NET_WM_CM_S1.
    for (xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
         roots.rem > 0 && roots.data->root != geometry->root; xcb_screen_next(&roots))
        ++screen;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    compositingSelection_ = internAtoms(connection_, {name.constData()})[0];
    return compositingSelection_;
}

bool X11Window::askCompositingManager() const {
    const xcb_atom_t selection = compositingSelection();
    if (selection == XCB_ATOM_NONE)
        return false;
    // Any owner window counts; a failed request gives no reply and counts as no compositing
    // manager.
    const XcbOwned<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

bool X11Window::hasCompositingManager() const {
    if (!connection_)
        return false;
    // While following, the cached answer stands in for a round trip on every call.
    if (filter_)
        return compositing_;
    // Asked each time: a compositing manager may start or stop while the panel is shown.
    return askCompositingManager();
}

void X11Window::followCompositingManager(std::function<void(bool)> changed) {
    // A second call does nothing and keeps the first callback.
    if (!connection_ || filter_)
        return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    const xcb_atom_t selection = compositingSelection();
    if (!xfixes || !xfixes->present || selection == XCB_ATOM_NONE) {
        qCInfo(lcX11Window) << "No XFixes: the compositing manager is looked up at each reshaping";
        return;
    }
    // The client must agree a version before its first XFixes request.
    const XcbOwned<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        connection_, xcb_xfixes_query_version(connection_, 1, 0), nullptr));
    if (!version) {
        qCInfo(lcX11Window) << "XFixes did not answer: the compositing manager is looked up at"
                            << "each reshaping";
        return;
    }
    // The filter is installed before the selection is requested, so no notify can reach the
    // application unseen.
    filter_ = std::make_unique<SelectionFilter>(
        *this, uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY));
    compositingChanged_ = std::move(changed);
    xcb_xfixes_select_selection_input(connection_, window_, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Asked after the selection is followed, so that no change falls between the two.
    compositing_ = askCompositingManager();
}

void X11Window::selectionChanged(bool owned) {
    // Repeated notices with the same answer are dropped. A client that closes while its owner
    // window is destroyed can report `false` twice, but only the first is logged and passed on.
    if (owned == compositing_)
        return;
    compositing_ = owned;
    qCInfo(lcX11Window) << (owned ? "A compositing manager started"
                                  : "The compositing manager stopped");
    if (compositingChanged_)
        compositingChanged_(owned);
}

} // namespace pellans
