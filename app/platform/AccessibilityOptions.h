#pragma once

#include <QObject>

namespace pellans {

// The system's accessibility preferences that change how the Notch draws and moves.
struct AccessibilitySettings {
    // Animations become immediate changes; the badge dims instead of growing.
    bool reduceMotion = false;
    // The glass surface is drawn dark.
    bool reduceTransparency = false;
    // Faint text takes the stronger secondary style.
    bool increasedContrast = false;
    // Every text's weight steps up once.
    bool boldText = false;

    friend bool operator==(const AccessibilitySettings&, const AccessibilitySettings&) = default;
};

// The one holder of the accessibility preferences. They start off; the desktop's portal
// (DesktopAccessibility) sets reduce motion and increased contrast and follows their changes.
// Linux desktops report no reduce transparency or bold text, so those two stay off outside
// tests. Views redraw on `changed`.
class AccessibilityOptions : public QObject {
    Q_OBJECT

public:
    explicit AccessibilityOptions(QObject* parent = nullptr)
        : QObject(parent) {}

    const AccessibilitySettings& settings() const { return settings_; }
    // Stores the settings; emits `changed` only when they differ.
    void setSettings(const AccessibilitySettings& settings);

    bool reduceMotion() const { return settings_.reduceMotion; }
    bool reduceTransparency() const { return settings_.reduceTransparency; }
    bool increasedContrast() const { return settings_.increasedContrast; }
    bool boldText() const { return settings_.boldText; }

    void setReduceMotion(bool on);
    void setReduceTransparency(bool on);
    void setIncreasedContrast(bool on);
    void setBoldText(bool on);

Q_SIGNALS:
    void changed();

private:
    AccessibilitySettings settings_;
};

} // namespace pellans
