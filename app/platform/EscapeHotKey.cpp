/*
 * Wraps an EscapeKeyGrab so that Escape is taken at most once at a time and is given back on
 * destruction. Without a grab object, every registration is refused with a message about X11.
 * registered_ guards both calls, and refusalLogged_ limits a repeatedly refused grab to a single
 * warning.
 */
#include "app/platform/EscapeHotKey.h"

#include "app/platform/X11EscapeKeyGrab.h"

#include "core/support/Logging.h"

using namespace Qt::StringLiterals;

PELLANS_LOG(lcHotKey, "hotkey")

namespace pellans {

EscapeHotKey::EscapeHotKey(std::function<void()> onEscape)
    : EscapeHotKey(std::move(onEscape), X11EscapeKeyGrab::make()) {}

EscapeHotKey::EscapeHotKey(std::function<void()> onEscape, std::unique_ptr<EscapeKeyGrab> grab)
    : onEscape_(std::move(onEscape))
    , grab_(std::move(grab)) {}

EscapeHotKey::~EscapeHotKey() {
    unregisterKey();
}

void EscapeHotKey::registerKey() {
    if (registered_)
        return;
    // The callback captures this. It stays valid while registered because the destructor ungrabs
    // before the object goes.
    const std::optional<QString> refusal =
        grab_ ? grab_->grab([this] {
            // A copy: the action may end this object.
            const std::function<void()> onEscape = onEscape_;
            onEscape();
        })
              : std::optional<QString>(u"The desktop does not run on X11."_s);
    if (refusal) {
        // std::exchange sets the flag and returns its old value, so only the first refusal is
        // logged.
        if (!std::exchange(refusalLogged_, true))
            qCWarning(lcHotKey).noquote() << "Escape could not be registered:" << *refusal;
        return;
    }
    registered_ = true;
}

void EscapeHotKey::unregisterKey() {
    if (!registered_)
        return;
    registered_ = false;
    grab_->ungrab();
}

} // namespace pellans
