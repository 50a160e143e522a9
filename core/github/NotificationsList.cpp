/*
 * Builds the notifications list's page addresses and reads paging and timing from a response. The
 * first page asks for all threads, 50 a page, and later pages add "&page=n". The Link header's
 * next page is taken only under the list's own prefix. X-Poll-Interval gives the wait, with 60
 * seconds when it cannot be used.
 */
#include "core/github/GitHubAPI.h"
#include "core/github/NotificationsPolling.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace pellans {

Url NotificationsPolling::firstPageURL(const GitHubHosts& hosts) {
    return hosts.apiUrl(u"/notifications?all=true&per_page=50"_s);
}

Url NotificationsPolling::pageURL(qint64 page, const GitHubHosts& hosts) {
    return Url(firstPageURL(hosts).text() + u"&page="_s + QString::number(page));
}

QString NotificationsPolling::listPrefix(const GitHubHosts& hosts) {
    return hosts.api.text() + u"/notifications?"_s;
}

std::optional<Url> NotificationsPolling::nextPageURL(const HTTPResponse& response,
                                                     const GitHubHosts& hosts) {
    // The capture cannot cross a ">", so for <a>; rel="prev", <b>; rel="next" it takes b rather
    // than a.
    static const QRegularExpression next(uR"(<([^>]+)>;\s*rel="next")"_s);
    const QString link = QString::fromUtf8(response.header("Link").value_or(QByteArray()));
    const QRegularExpressionMatch match = next.match(link);
    if (!match.hasMatch())
        return std::nullopt;
    const QString address = match.captured(1);
    // Only pages of the list itself: a token must not follow a link anywhere else.
    if (!address.startsWith(listPrefix(hosts)))
        return std::nullopt;
    return Url::parse(address);
}

std::chrono::seconds NotificationsPolling::pollInterval(const HTTPResponse& response) {
    if (const auto header = response.header("X-Poll-Interval")) {
        if (const auto seconds = GitHubAPI::readInteger(*header); seconds && *seconds > 0)
            return std::chrono::seconds(*seconds);
    }
    return std::chrono::seconds(60);
}

} // namespace pellans
