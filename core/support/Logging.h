#pragma once

#include "core/support/Url.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringView>

#include <exception>

namespace pellans {

// The application's bundle identifier: the prefix of log categories, secret-store
// services and the URL scheme of the Linear sign-in callback.
inline constexpr char bundleIdentifier[] = "org.pellans.Pellans";

// The text of a failure for the log: an Error's message (which never holds a secret),
// another exception's what(), or "unknown error".
QString failureText(std::exception_ptr error);

// A URL as the log shows it: scheme, host, port and path, without the user information,
// the query or the fragment.
QString loggedUrl(const Url& url);

// Logs that a request did not give what it was sent for, as
// "<purpose> failed (<failure>): <method> <URL without query> <what happened>", at warning
// level. Nothing of the request's headers or body is written.
void logFailedRequest(const QLoggingCategory& category, const QString& purpose, QStringView failure,
                      const QByteArray& method, const Url& url, const QString& what);

} // namespace pellans

// Declares and defines a log category named "org.pellans.Pellans.<component>".
#define PELLANS_DECLARE_LOG(name) Q_DECLARE_LOGGING_CATEGORY(name)
#define PELLANS_LOG(name, component) Q_LOGGING_CATEGORY(name, "org.pellans.Pellans." component)

// The categories of the core's stores and sources. A failure that one of them turns into a
// result (a source failure, an empty list, a kept old value) or swallows is logged once,
// where that happens, in its component's category, and never with a token.
PELLANS_DECLARE_LOG(pellansStoreLog)  // "store": the stored file and the token stores
PELLANS_DECLARE_LOG(pellansGitHubLog) // "github": the GitHub source and sign-in
PELLANS_DECLARE_LOG(pellansLinearLog) // "linear": the Linear source and sign-in
