#include "core/model/LinearUrl.h"

#include "core/model/WebHosts.h"

using namespace Qt::StringLiterals;

namespace pellans {

bool isLinearURL(const Url& url) {
    if (!url.isValid())
        return false;
    // QUrl lower-cases the scheme, so the exact scheme is read from the text itself.
    if (!url.text().startsWith(u"https:"_s))
        return false;
    const QUrl parsed = url.toQUrl();
    if (!parsed.userName().isEmpty() || !parsed.password().isEmpty() || parsed.port() != -1)
        return false;
    const QString host = parsed.host().toLower();
    if (host.isEmpty())
        return false;
    const QString domain = WebHosts::linearWeb();
    return host == domain || host.endsWith(u'.' + domain);
}

} // namespace pellans
