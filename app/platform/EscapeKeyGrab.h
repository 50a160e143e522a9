#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pellans {

// Takes the Escape key from the whole desktop, whichever window has the focus.
class EscapeKeyGrab {
public:
    virtual ~EscapeKeyGrab() = default;

    // Takes Escape; `onPress` runs on the main thread for each press until ungrab(). When
    // the desktop refuses, nothing is taken and the answer says why.
    virtual std::optional<QString> grab(std::function<void()> onPress) = 0;
    // Gives Escape back; does nothing when it is not taken.
    virtual void ungrab() = 0;
};

} // namespace pellans
