#pragma once

#include "core/support/Clock.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <array>
#include <chrono>
#include <optional>
#include <stop_token>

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
// gone the options keep what the desktop said last. During such a read of every key the
// options keep their values until every key has answered or failed; a key the portal does not
// have gives no preference, and a key whose read failed otherwise keeps what it last said
// (nothing, at the start). An answer older than a change heard for its key, or than a newer
// read of it, is dropped.
//
// A key whose read got no answer (the portal keeps its name but has stalled) is read again
// after a pause: the first within firstRetryDelay, each next one after twice the pause before,
// up to longestRetryDelay. An answer or a change heard (the portal answers again) ends the
// pauses and reads what is still unanswered at once; the portal leaving or appearing ends them
// too.
//
// What the desktop asks for is logged each time the options follow the portal, and what the
// options keep when the portal leaves. A missing bus, and each kind of failure other than a
// key the portal does not know, is logged once while the portal keeps one owner.
class DesktopAccessibility : public QObject {
    Q_OBJECT

public:
    // A portal that is slow to answer (busy at login) answers within it. One that the bus
    // takes longer to start (a session bus may allow two minutes) is read when its name gets
    // an owner, and one that keeps its name without answering is read again after a pause.
    static constexpr int defaultTimeoutMilliseconds = 30000;
    // The pauses before a key that got no answer is read again.
    static constexpr Duration firstRetryDelay = std::chrono::seconds(5);
    static constexpr Duration longestRetryDelay = std::chrono::minutes(10);

    // Starts reading at once on the session bus.
    explicit DesktopAccessibility(AccessibilityOptions& options, QObject* parent = nullptr);
    // The same on the given bus, waiting between reads with `sleep` (sleepOrReturn when
    // empty); tests hand in a private bus and a sleep of their own.
    DesktopAccessibility(AccessibilityOptions& options, QDBusConnection bus,
                         int timeoutMilliseconds = defaultTimeoutMilliseconds, Sleep sleep = {},
                         QObject* parent = nullptr);
    ~DesktopAccessibility() override;

    const DesktopAccessibilityKeys& keys() const { return keys_; }
    // Whether a read of every key (at the start, or after the portal appeared) still waits
    // for an answer.
    bool isReading() const { return awaited_ > 0; }

Q_SIGNALS:
    // Every key of a read of every key has answered or failed, and the options follow them:
    // once after the start, and again each time a read that the portal's appearance, or a
    // pause after no answer, started completes. Never emitted without a bus: nothing is read
    // then.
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
        // The key's last read got no answer, and no read of it is under way.
        bool stalled = false;
    };

    void portalOwnerChanged(const QString& newOwner);
    // Starts a read of every key, or of the keys that got no answer.
    void readKeys(bool onlyStalled);
    void read(int keyIndex, bool readOne);
    void answered(int keyIndex, quint64 serial, bool readOne, const QDBusMessage& reply);
    void settle(int keyIndex);
    // The portal answered for a key, or reported a change of it.
    void heardFromPortal(int keyIndex);
    void scheduleRetry();
    void cancelRetry();
    static QCoro::Task<void> retryAfter(QPointer<DesktopAccessibility> self, Sleep sleep,
                                        Duration delay, std::stop_token stop);
    bool anyStalled() const;
    // Whether any key holds a value the desktop gave.
    bool holdsDesktopValues() const;
    void apply();
    // "reduce motion: on, increased contrast: no preference"
    QString describedPreferences() const;
    void logPreferences() const;
    // Logs a failure once for each kind while the portal keeps one owner; a failed read of
    // the key at `keyIndex` says whether that key keeps a value the desktop gave.
    void logFailure(const QString& kind, const QString& what, int keyIndex = -1);

    AccessibilityOptions& options_;
    QDBusConnection bus_;
    int timeoutMilliseconds_;
    Sleep sleep_;
    DesktopAccessibilityKeys keys_;
    std::array<KeyState, followedKeyCount> states_{};
    int awaited_ = 0;
    // Whether the portal itself answered during the current read of every key, so that what
    // is applied at its end came from the desktop rather than from a failed read.
    bool portalAnswered_ = false;
    // The portal's name was seen to lose its owner and has not got one since.
    bool portalGone_ = false;
    // The pause before the next read again, and the pending one's stop source.
    Duration retryDelay_ = firstRetryDelay;
    std::optional<std::stop_source> retry_;
    QSet<QString> loggedFailures_;
};

} // namespace pellans
