#include "app/platform/DesktopAccessibility.h"

#include "app/platform/AccessibilityOptions.h"
#include "core/support/Detached.h"
#include "core/support/Error.h"
#include "core/support/Logging.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace Qt::StringLiterals;

PELLANS_LOG(lcDesktopAccessibility, "accessibility")

namespace pellans {

namespace desktopportal {
namespace {

constexpr auto service = "org.freedesktop.portal.Desktop"_L1;
constexpr auto objectPath = "/org/freedesktop/portal/desktop"_L1;
constexpr auto settingsInterface = "org.freedesktop.portal.Settings"_L1;
// The error of a key the portal does not have: an ordinary answer of older portals.
constexpr auto notFoundError = "org.freedesktop.portal.Error.NotFound"_L1;

// A read that got no answer in time: the portal is there but has stalled, or is still being
// started.
bool isNoAnswer(const QString& errorName) {
    return errorName == QDBusError::errorString(QDBusError::NoReply) ||
           errorName == QDBusError::errorString(QDBusError::Timeout);
}

struct Key {
    QLatin1StringView group;
    QLatin1StringView name;
    QVariant DesktopAccessibilityKeys::*answer;
};

constexpr Key followedKeys[] = {
    {"org.freedesktop.appearance"_L1, "reduced-motion"_L1,
     &DesktopAccessibilityKeys::reducedMotion},
    {"org.freedesktop.appearance"_L1, "contrast"_L1, &DesktopAccessibilityKeys::contrast},
    {"org.gnome.desktop.interface"_L1, "enable-animations"_L1,
     &DesktopAccessibilityKeys::enableAnimations},
    {"org.gnome.desktop.a11y.interface"_L1, "high-contrast"_L1,
     &DesktopAccessibilityKeys::highContrast},
    {"org.kde.kdeglobals.KDE"_L1, "AnimationDurationFactor"_L1,
     &DesktopAccessibilityKeys::animationDurationFactor},
};

// Older portals' Read wraps the value in one more variant than ReadOne does.
QVariant unwrapped(QVariant value) {
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// A standard key (u): 0 asks for nothing, 1 for the option.
std::optional<bool> standardFlag(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    switch (value.toUInt()) {
    case 0:
        return false;
    case 1:
        return true;
    default:
        return std::nullopt;
    }
}

std::optional<bool> boolean(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return value.toBool();
}

// KDE's portal passes the entries of kdeglobals through as the text they are stored as; a
// number is taken either way.
std::optional<bool> noAnimationsFactor(const QVariant& value) {
    double factor = 0;
    if (value.metaType() == QMetaType::fromType<double>()) {
        factor = value.toDouble();
    } else if (value.metaType() == QMetaType::fromType<QString>()) {
        bool ok = false;
        factor = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(factor) || factor < 0)
        return std::nullopt;
    return factor == 0;
}

QString describe(const std::optional<bool>& preference) {
    return preference ? (*preference ? u"on"_s : u"off"_s) : u"no preference"_s;
}

} // namespace
} // namespace desktopportal

DesktopPreferences desktopPreferences(const DesktopAccessibilityKeys& keys) {
    using namespace desktopportal;
    DesktopPreferences preferences;
    preferences.reduceMotion = standardFlag(keys.reducedMotion);
    if (!preferences.reduceMotion) {
        if (const std::optional<bool> animations = boolean(keys.enableAnimations))
            preferences.reduceMotion = !*animations;
        else
            preferences.reduceMotion = noAnimationsFactor(keys.animationDurationFactor);
    }
    preferences.increasedContrast = standardFlag(keys.contrast);
    if (!preferences.increasedContrast)
        preferences.increasedContrast = boolean(keys.highContrast);
    return preferences;
}

DesktopAccessibility::DesktopAccessibility(AccessibilityOptions& options, QObject* parent)
    : DesktopAccessibility(options, QDBusConnection::sessionBus(), defaultTimeoutMilliseconds, {},
                           parent) {}

DesktopAccessibility::DesktopAccessibility(AccessibilityOptions& options, QDBusConnection bus,
                                           int timeoutMilliseconds, Sleep sleep, QObject* parent)
    : QObject(parent)
    , options_(options)
    , bus_(std::move(bus))
    , timeoutMilliseconds_(timeoutMilliseconds)
    , sleep_(sleep ? std::move(sleep) : Sleep(&sleepOrReturn)) {
    using namespace desktopportal;
    static_assert(std::size(followedKeys) == std::size_t(followedKeyCount));
    if (!bus_.isConnected()) {
        logFailure(u"bus"_s, u"there is no session bus ("_s + bus_.lastError().message() + u')');
        return;
    }
    // A portal that was not there for the first read (a slow start at login, beyond the
    // read's time-out) or that restarts with other values is read again as it appears.
    // Watched before the first read, so that no appearance falls between the two.
    auto* watcher =
        new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                portalOwnerChanged(newOwner);
            });
    // Bound to the portal's name, so that only the portal's own signal counts. Followed
    // before the first read, so that no change falls between the two.
    if (!bus_.connect(service, objectPath, settingsInterface, u"SettingChanged"_s, this,
                      SLOT(portalSettingChanged(QDBusMessage)))) {
        logFailure(u"signal"_s,
                   u"its changes cannot be followed ("_s + bus_.lastError().message() + u')');
    }
    readKeys(false);
}

DesktopAccessibility::~DesktopAccessibility() {
    cancelRetry();
}

void DesktopAccessibility::portalOwnerChanged(const QString& newOwner) {
    // Another portal, or none: what the one before failed at is worth saying again, and the
    // pauses after its stalled reads end.
    loggedFailures_.clear();
    cancelRetry();
    retryDelay_ = firstRetryDelay;
    for (KeyState& state : states_)
        state.stalled = false;
    portalGone_ = newOwner.isEmpty();
    if (!portalGone_) {
        readKeys(false);
        return;
    }
    if (holdsDesktopValues()) {
        qCInfo(lcDesktopAccessibility).noquote()
            << "The desktop's portal went away; Pellans keeps what the desktop said last:"
            << describedPreferences();
    }
}

void DesktopAccessibility::readKeys(bool onlyStalled) {
    // A read of every key that starts while another still waits takes over its keys; the
    // answers already in from the earlier one stay among what it will apply.
    if (awaited_ == 0)
        portalAnswered_ = false;
    for (int index = 0; index < followedKeyCount; ++index) {
        KeyState& state = states_[index];
        if (onlyStalled && !state.stalled)
            continue;
        state.stalled = false;
        if (!state.awaited) {
            state.awaited = true;
            ++awaited_;
        }
        read(index, true);
    }
}

void DesktopAccessibility::read(int keyIndex, bool readOne) {
    using namespace desktopportal;
    const Key& key = followedKeys[keyIndex];
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, settingsInterface,
                                                       readOne ? u"ReadOne"_s : u"Read"_s);
    call << QString(key.group) << QString(key.name);
    const quint64 serial = ++states_[keyIndex].serial;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMilliseconds_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, keyIndex, serial, readOne](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                answered(keyIndex, serial, readOne, finished->reply());
            });
}

void DesktopAccessibility::answered(int keyIndex, quint64 serial, bool readOne,
                                    const QDBusMessage& reply) {
    using namespace desktopportal;
    // A change heard or a newer read sent since this read went out: the key already holds, or
    // will hold, something newer than this answer.
    if (states_[keyIndex].serial != serial)
        return;
    const Key& key = followedKeys[keyIndex];
    bool noAnswer = false;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        portalAnswered_ = true;
        if (!reply.arguments().isEmpty())
            keys_.*key.answer = unwrapped(reply.arguments().constFirst());
    } else if (readOne && reply.errorName() == QDBusError::errorString(QDBusError::UnknownMethod)) {
        // Portals before ReadOne offer only Read. The key stays awaited by the new read.
        read(keyIndex, false);
        return;
    } else if (reply.errorName() == notFoundError) {
        // A portal that appeared anew may lack a key that the one before had.
        portalAnswered_ = true;
        keys_.*key.answer = QVariant();
    } else {
        noAnswer = isNoAnswer(reply.errorName());
        logFailure(reply.errorName(), reply.errorName() + u": "_s + reply.errorMessage(), keyIndex);
    }
    states_[keyIndex].stalled = noAnswer;
    if (reply.type() == QDBusMessage::ReplyMessage || reply.errorName() == notFoundError)
        heardFromPortal(keyIndex);
    settle(keyIndex);
}

void DesktopAccessibility::heardFromPortal(int keyIndex) {
    states_[keyIndex].stalled = false;
    // The portal answers again: the pauses start over, and what is still unanswered is read
    // now rather than after the pause.
    retryDelay_ = firstRetryDelay;
    if (retry_) {
        cancelRetry();
        readKeys(true);
    }
}

void DesktopAccessibility::scheduleRetry() {
    // Once the portal has left, its appearance reads every key.
    if (retry_ || portalGone_ || !anyStalled())
        return;
    const Duration delay = retryDelay_;
    retryDelay_ = std::min(retryDelay_ * 2, longestRetryDelay);
    retry_.emplace();
    startDetached(retryAfter(QPointer(this), sleep_, delay, retry_->get_token()),
                  lcDesktopAccessibility(), u"Reading the desktop's portal again"_s);
}

void DesktopAccessibility::cancelRetry() {
    if (!retry_)
        return;
    retry_->request_stop();
    retry_.reset();
}

QCoro::Task<void> DesktopAccessibility::retryAfter(QPointer<DesktopAccessibility> self, Sleep sleep,
                                                   Duration delay, std::stop_token stop) {
    try {
        co_await sleep(delay, stop);
    } catch (const Cancelled&) {
        co_return;
    }
    if (stop.stop_requested() || !self)
        co_return;
    self->retry_.reset();
    self->readKeys(true);
}

bool DesktopAccessibility::anyStalled() const {
    return std::any_of(states_.cbegin(), states_.cend(),
                       [](const KeyState& state) { return state.stalled; });
}

bool DesktopAccessibility::holdsDesktopValues() const {
    using namespace desktopportal;
    return std::any_of(std::cbegin(followedKeys), std::cend(followedKeys),
                       [this](const Key& key) { return (keys_.*key.answer).isValid(); });
}

void DesktopAccessibility::settle(int keyIndex) {
    KeyState& state = states_[keyIndex];
    if (!state.awaited)
        return;
    state.awaited = false;
    if (--awaited_ > 0)
        return;
    apply();
    // A read that reached no portal changes nothing the desktop said; its failure is logged.
    if (portalAnswered_)
        logPreferences();
    // Once the whole read is in, the keys that got no answer are read again after a pause.
    scheduleRetry();
    Q_EMIT readFinished();
}

void DesktopAccessibility::portalSettingChanged(const QDBusMessage& signal) {
    using namespace desktopportal;
    // (namespace s, key s, value v); a signal of any other shape is not the portal's.
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() != 3 || arguments[0].metaType() != QMetaType::fromType<QString>() ||
        arguments[1].metaType() != QMetaType::fromType<QString>() ||
        arguments[2].metaType() != QMetaType::fromType<QDBusVariant>())
        return;
    const QString group = arguments[0].toString();
    const QString key = arguments[1].toString();
    for (int index = 0; index < followedKeyCount; ++index) {
        const Key& followed = followedKeys[index];
        if (followed.group != group || followed.name != key)
            continue;
        // Whatever a read sent before this answers is older than the change.
        ++states_[index].serial;
        keys_.*followed.answer = unwrapped(arguments[2]);
        if (states_[index].awaited) {
            portalAnswered_ = true;
            settle(index);
        } else if (!isReading()) {
            apply();
            logPreferences();
        }
        // Otherwise a read of every key still waits for other keys, and applies them all.
        heardFromPortal(index);
        Q_EMIT changeHeard();
        return;
    }
}

void DesktopAccessibility::apply() {
    const DesktopPreferences preferences = desktopPreferences(keys_);
    AccessibilitySettings next = options_.settings();
    next.reduceMotion = preferences.reduceMotion.value_or(false);
    next.increasedContrast = preferences.increasedContrast.value_or(false);
    options_.setSettings(next);
}

QString DesktopAccessibility::describedPreferences() const {
    const DesktopPreferences preferences = desktopPreferences(keys_);
    return u"reduce motion: "_s + desktopportal::describe(preferences.reduceMotion) +
           u", increased contrast: "_s + desktopportal::describe(preferences.increasedContrast);
}

void DesktopAccessibility::logPreferences() const {
    qCInfo(lcDesktopAccessibility).noquote() << "The desktop asks for" << describedPreferences();
}

void DesktopAccessibility::logFailure(const QString& kind, const QString& what, int keyIndex) {
    using namespace desktopportal;
    if (loggedFailures_.contains(kind))
        return;
    loggedFailures_.insert(kind);
    // A key's failure keeps what that key said, if it said anything.
    const bool holds =
        keyIndex >= 0 ? (keys_.*followedKeys[keyIndex].answer).isValid() : holdsDesktopValues();
    const auto kept = holds ? "Pellans keeps what the desktop said last"_L1
                            : "what was not read gives no preference"_L1;
    // Once the portal has left, its return reads every key instead.
    const auto again = isNoAnswer(kind) && !portalGone_ ? "; it is read again after a pause"_L1
                                                        : QLatin1StringView();
    qCInfo(lcDesktopAccessibility).noquote().nospace()
        << "Could not read the desktop's accessibility preferences from its portal; " << kept
        << again << ": " << what;
}

} // namespace pellans
