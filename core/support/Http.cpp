/*
 * Header lookup and replacement that ignore the case of names, and form bodies built as
 * percent-encoded "name=value" pairs joined by "&".
 */
#include "core/support/Http.h"

#include <QUrl>

namespace pellans {

std::optional<QByteArray> findHeader(const HTTPHeaders& headers, QByteArrayView name) {
    // When a name appears more than once, the first match in list order wins.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void HTTPRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    // Drops every header of that name in any case, so "content-type" is replaced by
    // "Content-Type"; the new one goes last.
    headers.removeIf(
        [&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

QByteArray percentEncode(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

QByteArray formEncode(const QList<std::pair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += percentEncode(name);
        body += '=';
        body += percentEncode(value);
    }
    return body;
}

} // namespace pellans
