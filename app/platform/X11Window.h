#pragma once

#include <QList>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace pellans {

// The X11 side of one top-level window, written straight to the X server over the
// application's own connection: what kind of window it is and which of its pixels are drawn
// and take the pointer. Off X11 (the offscreen platform of the tests, a Wayland session
// without XWayland) every call does nothing, and the first one logs that once.
class X11Window {
public:
    // The window with this native id (QWindow::winId() of a created window).
    explicit X11Window(std::uint32_t window);
    ~X11Window();

    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    // Whether the application runs on X11, so that the calls below reach a server.
    bool isAvailable() const { return connection_ != nullptr; }

    // Types the window as a dock that stays above the others on every desktop and is left
    // out of task bars and pagers: _NET_WM_WINDOW_TYPE_DOCK; _NET_WM_STATE above, sticky,
    // skip taskbar and skip pager; _NET_WM_DESKTOP 0xFFFFFFFF. Written before the window is
    // first mapped, where the window manager reads them.
    void setDockProperties();

    // The part of the window that takes pointer events, in device pixels relative to the
    // window's origin; the pointer passes through everywhere else, to whatever lies below.
    // An empty list lets every event through.
    void setInputShape(const QList<QRect>& rects);

    // The part of the window that is drawn at all, in device pixels; nothing resets it to
    // the whole window.
    void setBoundingShape(const std::optional<QRegion>& region);

    // Whether a compositing manager runs on the window's screen (the _NET_WM_CM_S<n>
    // selection has an owner). Without one, a translucent window's transparent pixels are
    // not blended but drawn as they are.
    bool hasCompositingManager() const;

    // From now on the answer above is kept up to date by the X server, which tells the
    // window whenever that selection changes hands (XFixes), and `changed` is called with the
    // new answer. Without XFixes each question asks the server again and nothing is called.
    void followCompositingManager(std::function<void(bool)> changed);

private:
    class SelectionFilter;

    bool hasShape() const;
    std::uint32_t compositingSelection() const;
    bool askCompositingManager() const;
    void selectionChanged(bool owned);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    // The atom _NET_WM_CM_S<n> of the window's screen, once looked up; 0 until then.
    mutable std::uint32_t compositingSelection_ = 0;
    // Set while the selection is followed: the last answer and who hears of a change.
    std::unique_ptr<SelectionFilter> filter_;
    bool compositing_ = false;
    std::function<void(bool)> compositingChanged_;
};

} // namespace pellans
