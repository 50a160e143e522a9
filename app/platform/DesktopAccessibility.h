#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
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
// loop up.
//
// Every key is read at the start and again whenever the portal's name gets an owner: a portal
// that the desktop starts late, or restarts, is followed from then on, and while the portal is
// gone the options keep their values. During such a read of every key the options keep their
// values until every key has answered or failed; a key the portal does not have gives no
// preference, and a key whose read failed otherwise keeps what it last said (nothing, at the
// start). An answer older than a change heard for its key, or than a newer read of it, is
// dropped. What the desktop asks for is logged each time the options follow the portal; a
// missing portal or bus, or any failure other than a key the portal does not know, is logged
// once.
class DesktopAccessibility : public QObject {
    Q_OBJECT

public:
    // Longer than the bus's own activation time-out (25 s): a portal that the bus is still
    // starting at login answers, or the bus says why it could not, before the read gives up.
    static constexpr int defaultTimeoutMilliseconds = 30000;

    // Starts reading at once on the session bus.
    explicit DesktopAccessibility(AccessibilityOptions& options, QObject* parent = nullptr);
    // The same on the given bus; tests hand in a private one.
    DesktopAccessibility(AccessibilityOptions& options, QDBusConnection bus,
                         int timeoutMilliseconds = defaultTimeoutMilliseconds,
                         QObject* parent = nullptr);
    ~DesktopAccessibility() override;

    const DesktopAccessibilityKeys& keys() const { return keys_; }
    // Whether a read of every key (at the start, or after the portal appeared) still waits
    // for an answer.
    bool isReading() const { return awaited_ > 0; }

Q_SIGNALS:
    // Every key of a read of every key has answered or failed, and the options follow them:
    // once after the start, and again each time a read that the portal's appearance started
    // completes. Never emitted without a bus: nothing is read then.
    void readFinished();
    // The portal reported a new value of a followed key, and the options follow it (during a
    // read of every key, once that read has finished).
    void changeHeard();

private Q_SLOTS:
    void portalSettingChanged(const QDBusMessage& signal);

private:
    static constexpr int followedKeyCount = 5;

    struct KeyState {
        // Counts the reads sent and the changes heard for the key; an answer counts only
        // while it is still the one its read was sent with.
        quint64 serial = 0;
        // The current read of every key still waits for this key.
        bool awaited = false;
    };

    void readAll();
    void read(int keyIndex, bool readOne);
    void answered(int keyIndex, quint64 serial, bool readOne, const QDBusMessage& reply);
    void settle(int keyIndex);
    void apply();
    void logPreferences() const;
    void logFailureOnce(const QString& what);

    AccessibilityOptions& options_;
    QDBusConnection bus_;
    int timeoutMilliseconds_;
    DesktopAccessibilityKeys keys_;
    std::array<KeyState, followedKeyCount> states_{};
    int awaited_ = 0;
    // Whether the portal itself answered during the current read of every key, so that what
    // is applied at its end came from the desktop rather than from a failed read.
    bool portalAnswered_ = false;
    bool failureLogged_ = false;
};

} // namespace pellans
