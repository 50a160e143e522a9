#include "core/github/GitHubHosts.h"

namespace pellans {

bool GitHubHosts::isOn(const QString& text, const Url& origin) {
    const Url url(text);
    if (!url.isValid())
        return false;
    const QUrl parsed = url.toQUrl();
    const QUrl expected = origin.toQUrl();
    // QUrl lower-cases the scheme; the scheme must match as written.
    const QString scheme = text.left(text.indexOf(QLatin1Char(':')));
    return scheme == expected.scheme() && parsed.host() == expected.host() &&
           parsed.port(-1) == expected.port(-1);
}

} // namespace pellans
