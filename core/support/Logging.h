#pragma once

#include <QLoggingCategory>

namespace pellans {

// The application's bundle identifier: the prefix of log categories, secret-store
// services and the URL scheme of the Linear sign-in callback.
inline constexpr char bundleIdentifier[] = "org.pellans.Pellans";

} // namespace pellans

// Declares and defines a log category named "org.pellans.Pellans.<component>".
#define PELLANS_DECLARE_LOG(name) Q_DECLARE_LOGGING_CATEGORY(name)
#define PELLANS_LOG(name, component) Q_LOGGING_CATEGORY(name, "org.pellans.Pellans." component)
