#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusMessage;

namespace pellans {

class AccessibilityOptions;

// What the desktop portal's Settings last answered for each key that the accessibility
// options follow, as it came (nested variants unwrapped); an invalid value is a key that has
// not answered.
struct DesktopAccessibilityKeys {
    // org.freedesktop.appearance reduced-motion (u): 0 no preference, 1 reduced.
    QVariant reducedMotion;
    // org.freedesktop.appearance contrast (u): 0 no preference, 1 higher contrast.
    QVariant contrast;
    // org.gnome.desktop.interface enable-animations (b), passed through by GNOME's portal.
    QVariant enableAnimations;
    // org.gnome.desktop.a11y.interface high-contrast (b), likewise.
    QVariant highContrast;
    // org.kde.kdeglobals.KDE AnimationDurationFactor (d), passed through by KDE's portal;
    // 0 turns animations off.
    QVariant animationDurationFactor;
};

// What the desktop asks for; none where no key gives a known answer.
struct DesktopPreferences {
    std::optional<bool> reduceMotion;
    std::optional<bool> increasedContrast;

    friend bool operator==(const DesktopPreferences&, const DesktopPreferences&) = default;
};

// For each option, the standard org.freedesktop.appearance key decides when it answers a
// known value; otherwise the desktop's own keys do (GNOME's, then KDE's). A value of a wrong
// type or outside the key's known values gives no preference.
DesktopPreferences desktopPreferences(const DesktopAccessibilityKeys& keys);

// Fills reduce motion and increased contrast of the accessibility options from the XDG desktop
// portal's Settings and follows their changes (SettingChanged). Every call to the portal is
// asynchronous and bounded by a time-out, so a missing or slow portal never holds the event
// loop up: the options keep their values until every key has answered or failed, and a key
// that failed gives no preference. A missing portal or bus, or any failure other than a key
// the portal does not know, is logged once.
class DesktopAccessibility : public QObject {
    Q_OBJECT

public:
    // Long enough for the bus to start the portal at login.
    static constexpr int defaultTimeoutMilliseconds = 10000;

    // Starts reading at once on the session bus.
    explicit DesktopAccessibility(AccessibilityOptions& options, QObject* parent = nullptr);
    // The same on the given bus; tests hand in a private one.
    DesktopAccessibility(AccessibilityOptions& options, QDBusConnection bus,
                         int timeoutMilliseconds = defaultTimeoutMilliseconds,
                         QObject* parent = nullptr);
    ~DesktopAccessibility() override;

    const DesktopAccessibilityKeys& keys() const { return keys_; }
    // Whether the first read still waits for an answer.
    bool isReading() const { return pending_ > 0; }

Q_SIGNALS:
    // Every key of the first read has answered or failed, and the options follow them. Never
    // emitted without a bus: nothing is read then.
    void readFinished();
    // The portal reported a new value of a followed key, and the options follow it.
    void changeHeard();

private Q_SLOTS:
    void portalSettingChanged(const QDBusMessage& signal);

private:
    void read(int keyIndex, bool readOne);
    void answered(int keyIndex, bool readOne, const QDBusMessage& reply);
    void finishOne();
    void apply();
    void logFailureOnce(const QString& what);

    AccessibilityOptions& options_;
    QDBusConnection bus_;
    int timeoutMilliseconds_;
    DesktopAccessibilityKeys keys_;
    int pending_ = 0;
    bool failureLogged_ = false;
};

} // namespace pellans
