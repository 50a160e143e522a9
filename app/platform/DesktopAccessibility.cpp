#include "app/platform/DesktopAccessibility.h"

#include "app/platform/AccessibilityOptions.h"
#include "core/support/Logging.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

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
    : DesktopAccessibility(options, QDBusConnection::sessionBus(), defaultTimeoutMilliseconds,
                           parent) {}

DesktopAccessibility::DesktopAccessibility(AccessibilityOptions& options, QDBusConnection bus,
                                           int timeoutMilliseconds, QObject* parent)
    : QObject(parent)
    , options_(options)
    , bus_(std::move(bus))
    , timeoutMilliseconds_(timeoutMilliseconds) {
    using namespace desktopportal;
    if (!bus_.isConnected()) {
        logFailureOnce(u"there is no session bus ("_s + bus_.lastError().message() + u')');
        return;
    }
    // Bound to the portal's name, so that only the portal's own signal counts. Followed
    // before the first read, so that no change falls between the two.
    if (!bus_.connect(service, objectPath, settingsInterface, u"SettingChanged"_s, this,
                      SLOT(portalSettingChanged(QDBusMessage)))) {
        logFailureOnce(u"its changes cannot be followed ("_s + bus_.lastError().message() + u')');
    }
    for (int index = 0; index < int(std::size(followedKeys)); ++index)
        read(index, true);
}

DesktopAccessibility::~DesktopAccessibility() = default;

void DesktopAccessibility::read(int keyIndex, bool readOne) {
    using namespace desktopportal;
    const Key& key = followedKeys[keyIndex];
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, settingsInterface,
                                                       readOne ? u"ReadOne"_s : u"Read"_s);
    call << QString(key.group) << QString(key.name);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMilliseconds_), this);
    ++pending_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, keyIndex, readOne](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                answered(keyIndex, readOne, finished->reply());
            });
}

void DesktopAccessibility::answered(int keyIndex, bool readOne, const QDBusMessage& reply) {
    using namespace desktopportal;
    const Key& key = followedKeys[keyIndex];
    if (reply.type() == QDBusMessage::ReplyMessage) {
        if (!reply.arguments().isEmpty())
            keys_.*key.answer = unwrapped(reply.arguments().constFirst());
    } else if (readOne && reply.errorName() == QDBusError::errorString(QDBusError::UnknownMethod)) {
        // Portals before ReadOne offer only Read.
        read(keyIndex, false);
    } else if (reply.errorName() != notFoundError) {
        logFailureOnce(reply.errorName() + u": "_s + reply.errorMessage());
    }
    finishOne();
}

void DesktopAccessibility::finishOne() {
    if (--pending_ > 0)
        return;
    apply();
    const DesktopPreferences preferences = desktopPreferences(keys_);
    qCDebug(lcDesktopAccessibility).noquote()
        << "The desktop asks for reduce motion:"
        << desktopportal::describe(preferences.reduceMotion)
        << "increased contrast:" << desktopportal::describe(preferences.increasedContrast);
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
    for (const Key& followed : followedKeys) {
        if (followed.group == group && followed.name == key) {
            keys_.*followed.answer = unwrapped(arguments[2]);
            // During the first read the options wait for all of its answers.
            if (!isReading())
                apply();
            Q_EMIT changeHeard();
            return;
        }
    }
}

void DesktopAccessibility::apply() {
    const DesktopPreferences preferences = desktopPreferences(keys_);
    AccessibilitySettings next = options_.settings();
    next.reduceMotion = preferences.reduceMotion.value_or(false);
    next.increasedContrast = preferences.increasedContrast.value_or(false);
    options_.setSettings(next);
}

void DesktopAccessibility::logFailureOnce(const QString& what) {
    if (failureLogged_)
        return;
    failureLogged_ = true;
    qCInfo(lcDesktopAccessibility).noquote()
        << "Could not read the desktop's accessibility preferences from its portal; what was"
        << "not read gives no preference:" << what;
}

} // namespace pellans
