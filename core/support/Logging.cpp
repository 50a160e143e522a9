/*
 * Defines the store, GitHub and Linear log categories and the helpers that turn failures and URLs
 * into log text. logFailedRequest builds its warning from loggedUrl, which drops user information,
 * query and fragment.
 */
#include "core/support/Logging.h"

#include "core/support/Error.h"

#include <QUrl>

using namespace Qt::StringLiterals;

PELLANS_LOG(pellansStoreLog, "store")
PELLANS_LOG(pellansGitHubLog, "github")
PELLANS_LOG(pellansLinearLog, "linear")

namespace pellans {

QString failureText(std::exception_ptr error) {
    if (!error)
        return u"no error"_s;
    try {
        // Rethrowing is the only way to learn the stored exception's type; the catch clauses try
        // Error first.
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return u"unknown error"_s;
}

QString loggedUrl(const Url& url) {
    const QUrl parsed = url.toQUrl();
    if (url.isValid() && parsed.isValid())
        return parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString(QUrl::FullyEncoded);
    // Not an address: everything up to a query or fragment, without user information.
    QString text = url.text();
    // Cuts at the first '?' or '#', whichever comes first: "x#a?b" becomes "x".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'?' || text.at(i) == u'#') {
            text.truncate(i);
            break;
        }
    }
    const qsizetype authority = text.indexOf(u"://"_s);
    if (authority >= 0) {
        const qsizetype start = authority + 3;
        const qsizetype slash = text.indexOf(u'/', start);
        const qsizetype at = text.lastIndexOf(u'@', slash < 0 ? -1 : slash);
        if (at >= start)
            text.remove(start, at + 1 - start);
    }
    return text;
}

void logFailedRequest(const QLoggingCategory& category, const QString& purpose, QStringView failure,
                      const QByteArray& method, const Url& url, const QString& what) {
    // noquote and nospace print the strings bare, so the only separators are the explicit ones.
    qCWarning(category).noquote().nospace()
        << purpose << " failed (" << failure << "): " << QString::fromLatin1(method) << ' '
        << loggedUrl(url) << ' ' << what;
}

} // namespace pellans
