#pragma once

#include "core/support/Error.h"
#include "core/support/Http.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

class QNetworkAccessManager;

namespace pellans {

// The application's HTTP transport over QNetworkAccessManager.
//
// Any answer with an HTTP status is an answer, whatever the status: a 404 or a 502 comes
// back with its status, headers and body. Only a request that got no HTTP answer throws:
// TransportError for network failures (the kind says which), Cancelled when the stop token
// was triggered. Redirects are never followed, so a token never travels to another host;
// a 3xx is answered like any other status. Cookies are neither stored nor sent, so one
// send leaves nothing behind for the next. The request's time-out bounds the whole send,
// however steadily the answer trickles in; when it runs out the send throws TransportError
// (timedOut).
//
// One transport serves any number of concurrent sends. It may be destroyed while sends
// are in flight: they keep the network manager alive until they end.
class NetworkTransport final : public HTTPTransport {
public:
    NetworkTransport();
    ~NetworkTransport() override;

    NetworkTransport(const NetworkTransport&) = delete;
    NetworkTransport& operator=(const NetworkTransport&) = delete;

    QCoro::Task<HTTPResponse> send(HTTPRequest request, std::stop_token stop = {}) override;

    // The Qt request a send builds: its URL, headers, transfer time-out, redirect, cache
    // and cookie policy. Throws TransportError (badServerResponse) for a URL that is not
    // an absolute http or https address, and (other) for a header that would break the
    // header block.
    static QNetworkRequest networkRequest(const HTTPRequest& request);

    // What a reply that ended in `error` without an HTTP status means.
    static TransportError::Kind errorKind(QNetworkReply::NetworkError error);

private:
    std::shared_ptr<QNetworkAccessManager> manager_;
};

} // namespace pellans
