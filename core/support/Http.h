#pragma once

#include "core/support/Url.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>
#include <utility>

namespace pellans {

using HTTPHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The value of a header, looked up without regard to the case of its name.
std::optional<QByteArray> findHeader(const HTTPHeaders& headers, QByteArrayView name);

// One complete request. The transport adds nothing to it.
struct HTTPRequest {
    Url url;
    QByteArray method = QByteArrayLiteral("GET");
    HTTPHeaders headers;
    QByteArray body;
    std::chrono::milliseconds timeout{60'000};
    // The most bytes the answer's body may hold; a longer body ends the send with a
    // TransportError instead of being read whole. None leaves the body unbounded.
    std::optional<qint64> maxBodySize;

    // Sets a header, replacing any header of the same name (in any case).
    void setHeader(const QByteArray& name, const QByteArray& value);
    std::optional<QByteArray> header(QByteArrayView name) const {
        return findHeader(headers, name);
    }

    friend bool operator==(const HTTPRequest&, const HTTPRequest&) = default;
};

// The answer to a request, whatever its status.
struct HTTPResponse {
    int statusCode = 0;
    HTTPHeaders headers;
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const {
        return findHeader(headers, name);
    }

    friend bool operator==(const HTTPResponse&, const HTTPResponse&) = default;
};

// Sends requests. Implementations are safe to share between concurrent sends and keep
// nothing from one send for the next.
class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;

    // Answers the response with any status code. Throws TransportError when no HTTP
    // answer arrived, and Cancelled when `stop` was triggered before the answer.
    virtual QCoro::Task<HTTPResponse> send(HTTPRequest request, std::stop_token stop = {}) = 0;
};

// Percent-encodes every character but the unreserved ones (letters, digits, "-", ".",
// "_", "~"); "+", "/", "=", "&" and the blank are all encoded.
QByteArray percentEncode(const QString& text);

// "name=value&name=value" in the given order, every name and value percent-encoded.
QByteArray formEncode(const QList<std::pair<QString, QString>>& fields);

} // namespace pellans
