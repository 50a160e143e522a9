#include "core/support/NetworkTransport.h"

#include "core/support/Error.h"
#include "core/support/EventLoop.h"
#include "core/support/Logging.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <coroutine>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Replies are deleted on a later turn: the coroutine goes on while Qt may still be
// inside the reply's own notifications.
struct DeleteLater {
    void operator()(QNetworkReply* reply) const {
        if (reply)
            reply->deleteLater();
    }
};

using ReplyPointer = std::unique_ptr<QNetworkReply, DeleteLater>;

// Suspends until the reply has finished; goes on on a later turn of the event loop, never
// inside the reply's finished() emission.
struct ReplyFinished {
    QNetworkReply* reply;

    bool await_ready() const { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        QObject::connect(
            reply, &QNetworkReply::finished, reply,
            [handle] { postToEventLoop([handle] { handle.resume(); }); }, Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};

// The errors with which Qt reports a reply that does carry an HTTP answer (a status
// outside 2xx, an authentication challenge, ...). Everything else means the exchange broke
// off, even when a status line had already arrived.
bool carriesAnswer(QNetworkReply::NetworkError error) {
    using E = QNetworkReply::NetworkError;
    return error == E::NoError || error == E::ProtocolInvalidOperationError ||
           (error >= E::ContentAccessDenied && error <= E::UnknownContentError) ||
           (error >= E::InternalServerError && error <= E::UnknownServerError);
}

bool isSafeHeaderText(const QByteArray& text) {
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

// Qt's message for a reply that broke off, with the address as the log may show it: Qt
// names the whole address in some messages, query included.
QString replyMessage(const QNetworkReply& reply, const Url& url) {
    QString message = reply.errorString();
    const QString shown = loggedUrl(url);
    const QUrl sent = reply.url();
    for (const QString& form :
         {url.text(), sent.toString(), sent.toString(QUrl::FullyEncoded), sent.toDisplayString()}) {
        if (!form.isEmpty() && form != shown)
            message.replace(form, shown);
    }
    return message;
}

struct SendState {
    bool aborted = false;
    // The request's time-out ran out before the answer was complete.
    bool timedOut = false;
    // The body grew past the request's limit and the reply was aborted for it.
    bool tooLarge = false;
};

QCoro::Task<HTTPResponse> sendThrough(std::shared_ptr<QNetworkAccessManager> manager,
                                      HTTPRequest request, std::stop_token stop) {
    if (stop.stop_requested())
        throw Cancelled();
    const QNetworkRequest networkRequest = NetworkTransport::networkRequest(request);
    ReplyPointer reply(manager->sendCustomRequest(networkRequest, request.method, request.body));

    auto state = std::make_shared<SendState>();
    const QPointer<QNetworkReply> guarded(reply.get());
    // request_stop() may come at any moment; the reply is aborted on a later turn, so the
    // stopping caller never runs this coroutine's continuation inside its own call.
    const std::stop_callback onStop(stop, [guarded, state] {
        postToEventLoop([guarded, state] {
            if (guarded && !guarded->isFinished()) {
                state->aborted = true;
                guarded->abort();
            }
        });
    });

    if (request.maxBodySize) {
        // Stop reading as soon as the announced or received size passes the limit, so an
        // oversized answer is never held whole in memory.
        const qint64 limit = *request.maxBodySize;
        QNetworkReply* watched = reply.get();
        QObject::connect(watched, &QNetworkReply::downloadProgress, watched,
                         [watched, state, limit](qint64 received, qint64 total) {
                             if (state->tooLarge || (received <= limit && total <= limit))
                                 return;
                             state->tooLarge = true;
                             watched->abort();
                         });
    }

    // The time-out bounds the whole send, from the request to the answer's last byte: Qt's
    // transfer time-out counts only time without data, so a server trickling its answer a
    // byte at a time would otherwise hold the send (and all work queued behind it) for as
    // long as it likes.
    QTimer deadline;
    if (request.timeout.count() > 0) {
        deadline.setSingleShot(true);
        QNetworkReply* timed = reply.get();
        QObject::connect(&deadline, &QTimer::timeout, timed, [timed, state] {
            if (timed->isFinished())
                return;
            state->timedOut = true;
            timed->abort();
        });
        deadline.start(request.timeout);
    }

    ReplyFinished finished{reply.get()};
    co_await finished;
    deadline.stop();

    if (state->tooLarge || (request.maxBodySize && reply->bytesAvailable() > *request.maxBodySize))
        throw TransportError(
            TransportError::Kind::other,
            u"The answer's body is larger than %1 bytes: "_s.arg(*request.maxBodySize) +
                loggedUrl(request.url));

    if (state->timedOut)
        throw TransportError(
            TransportError::Kind::timedOut,
            u"No complete answer within %1 s: "_s.arg(request.timeout.count() / 1000.0) +
                loggedUrl(request.url));

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!state->aborted && status.isValid() && carriesAnswer(error)) {
        HTTPResponse response;
        response.statusCode = status.toInt();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            response.headers.append({name, value});
        response.body = reply->readAll();
        co_return response;
    }
    if (state->aborted || stop.stop_requested())
        throw Cancelled();
    throw TransportError(NetworkTransport::errorKind(error), replyMessage(*reply, request.url));
}

} // namespace

NetworkTransport::NetworkTransport()
    : manager_(std::make_shared<QNetworkAccessManager>()) {}

NetworkTransport::~NetworkTransport() = default;

QCoro::Task<HTTPResponse> NetworkTransport::send(HTTPRequest request, std::stop_token stop) {
    return sendThrough(manager_, std::move(request), std::move(stop));
}

QNetworkRequest NetworkTransport::networkRequest(const HTTPRequest& request) {
    const QUrl url(request.url.text(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!request.url.isValid() || !url.isValid() || url.host().isEmpty() ||
        (scheme != u"http"_s && scheme != u"https"_s))
        throw TransportError(TransportError::Kind::badServerResponse,
                             u"Not an HTTP address: "_s + loggedUrl(request.url));

    QNetworkRequest networkRequest(url);
    bool hasUserAgent = false;
    for (const auto& [name, value] : request.headers) {
        if (name.isEmpty() || !isSafeHeaderText(name) || !isSafeHeaderText(value))
            throw TransportError(TransportError::Kind::other,
                                 u"A request header holds a line break or a null character"_s);
        if (name.compare("User-Agent", Qt::CaseInsensitive) == 0)
            hasUserAgent = true;
        networkRequest.setRawHeader(name, value);
    }
    // GitHub refuses requests without an agent; name the application as browsers do.
    if (!hasUserAgent)
        networkRequest.setRawHeader(QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Pellans"));

    networkRequest.setTransferTimeout(int(request.timeout.count()));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                                QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                                QNetworkRequest::Manual);
    return networkRequest;
}

TransportError::Kind NetworkTransport::errorKind(QNetworkReply::NetworkError error) {
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::RemoteHostClosedError:
    case E::HostNotFoundError:
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::UnknownNetworkError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
        return TransportError::Kind::notConnected;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
    // Qt ends a request whose transfer time-out ran out by aborting it; an abort we did
    // not ask for is that time-out.
    case E::OperationCanceledError:
        return TransportError::Kind::timedOut;
    case E::ProtocolUnknownError:
    case E::ProtocolFailure:
        return TransportError::Kind::badServerResponse;
    default:
        return TransportError::Kind::other;
    }
}

} // namespace pellans
