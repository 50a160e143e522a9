#pragma once

#include "app/settings/DesktopMover.h"

#include <xcb/xcb.h>

namespace pellans {

// Asks the window manager, by the desktop hints of the Extended Window Manager Hints, to move
// `window` to the desktop that `root` shows now. Returns false, and asks nothing, when no
// window manager publishes a current desktop.
bool requestMoveToCurrentDesktop(xcb_connection_t* connection, xcb_window_t root,
                                 xcb_window_t window);

// The desktop mover of an X11 session, through the application's own connection.
class X11DesktopMover : public DesktopMover {
public:
    void moveToCurrentDesktop(QWidget* window) override;
};

} // namespace pellans
