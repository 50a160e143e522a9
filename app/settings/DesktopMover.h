#pragma once

#include <memory>

class QWidget;

namespace pellans {

// Puts a window on the virtual desktop the user is looking at, so that a window opened from
// elsewhere does not come up on a desktop out of sight.
class DesktopMover {
public:
    virtual ~DesktopMover() = default;
    virtual void moveToCurrentDesktop(QWidget* window) = 0;
};

// The mover of the running platform: the window manager's desktops on X11, none elsewhere
// (the compositor decides there).
std::unique_ptr<DesktopMover> platformDesktopMover();

} // namespace pellans
