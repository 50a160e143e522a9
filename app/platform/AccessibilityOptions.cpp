/*
 * Each setter copies the current settings, changes one flag and hands the copy to setSettings, so
 * every change goes through one comparison and `changed` fires only when something differs.
 */
#include "app/platform/AccessibilityOptions.h"

namespace pellans {

void AccessibilityOptions::setSettings(const AccessibilitySettings& settings) {
    // Equal settings, such as setBoldText(false) while bold text is off, return here without
    // emitting.
    if (settings == settings_)
        return;
    // Stored before the signal, so handlers of `changed` read the new values through settings().
    settings_ = settings;
    Q_EMIT changed();
}

void AccessibilityOptions::setReduceMotion(bool on) {
    AccessibilitySettings next = settings_;
    next.reduceMotion = on;
    setSettings(next);
}

void AccessibilityOptions::setReduceTransparency(bool on) {
    AccessibilitySettings next = settings_;
    next.reduceTransparency = on;
    setSettings(next);
}

void AccessibilityOptions::setIncreasedContrast(bool on) {
    AccessibilitySettings next = settings_;
    next.increasedContrast = on;
    setSettings(next);
}

void AccessibilityOptions::setBoldText(bool on) {
    AccessibilitySettings next = settings_;
    next.boldText = on;
    setSettings(next);
}

} // namespace pellans
