#pragma once

#include "core/support/Http.h"
#include "core/support/Url.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace pellans::test {

// One request as the server received it.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target;   // path and query exactly as sent: "/notifications?all=true&page=2"
    HTTPHeaders headers; // in the order and letter case sent
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const {
        return findHeader(headers, name);
    }
    QByteArray path() const;  // the target up to "?"
    QByteArray query() const; // the target after "?", empty when there is none
};

// What the server answers to one request.
struct ServerReply {
    ServerReply(int status = 200, HTTPHeaders headers = {}, QByteArray body = {})
        : status(status)
        , headers(std::move(headers))
        , body(std::move(body)) {}

    int status = 200;
    HTTPHeaders headers; // sent as given; Content-Length is added unless given
    QByteArray body;
    bool hold = false; // answer nothing until answerHeld()
    // With `sendsRaw`, these bytes are sent as they are and the connection closes. (A plain
    // member: GCC's optimiser wrongly warns of an uninitialised optional when a reply is
    // copied.)
    bool sendsRaw = false;
    QByteArray rawText;
    // Above zero: the status line and headers go out at once, then the body one byte at a
    // time, this far apart, as from a server that trickles its answer.
    std::chrono::milliseconds trickleEvery{0};

    static ServerReply json(int status, QByteArray body, HTTPHeaders headers = {});
    static ServerReply text(int status, QByteArray body, HTTPHeaders headers = {});
    // Keeps the request waiting.
    static ServerReply held();
    // Writes bytes that need not be HTTP at all, then closes the connection.
    static ServerReply raw(QByteArray bytes);
    // The reply, its body sent one byte every `interval`.
    static ServerReply trickled(ServerReply reply, std::chrono::milliseconds interval);
};

// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port, for testing code that talks
// to the network through the real transport. It runs on the test's event loop (the test
// awaits its client's sends with test::run), records every request, answers from routes
// or a handler, can keep a request waiting, and keeps connections open between requests
// as QNetworkAccessManager expects.
//
//     HttpServer server;
//     server.route("GET", "/notifications?all=true", ServerReply::json(200, "[]"));
//     ... transport.send({.url = server.url(u"/notifications?all=true")}) ...
//     EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer t");
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<ServerReply(const ReceivedRequest&)>;

    // Starts listening at once; fails the current test when no port can be had.
    HttpServer();
    ~HttpServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>", the origin to put in place of a real host.
    QString origin() const;
    // The origin followed by the path (and query), which must begin with "/".
    Url url(QStringView pathAndQuery) const;

    // Answers requests with this method and exact target. Several replies for one route
    // are used in order; the last one keeps answering.
    void route(QByteArray method, QByteArray target, ServerReply reply);
    // Answers every request that no route takes. Without a handler such a request gets a
    // 404 whose body says that no route matched.
    void setHandler(Handler handler);

    const QList<ReceivedRequest>& requests() const { return requests_; }
    qsizetype requestCount() const { return requests_.size(); }

    // Requests kept waiting whose client is still connected.
    int heldCount() const;
    // Answers the oldest waiting request; false when none waits.
    bool answerHeld(ServerReply reply);
    // Connections the clients closed so far.
    int closedConnections() const { return closedConnections_; }

    // Runs until the condition holds; it is checked now and after every request and
    // every closed connection.
    QCoro::Task<void> waitUntil(std::function<bool()> condition);

private:
    struct Connection;

    void accept();
    void readFrom(const std::shared_ptr<Connection>& connection);
    bool parseOne(Connection& connection, ReceivedRequest& request);
    ServerReply replyFor(const ReceivedRequest& request);
    void write(const std::shared_ptr<Connection>& connection, const ServerReply& reply,
               bool closeAfter);
    void trickle(const std::shared_ptr<Connection>& connection, std::chrono::milliseconds interval,
                 bool closeAfter);
    void notifyChanged();

    QTcpServer* server_ = nullptr;
    QList<ReceivedRequest> requests_;
    QMap<std::pair<QByteArray, QByteArray>, std::deque<ServerReply>> routes_;
    Handler handler_;
    QList<std::shared_ptr<Connection>> connections_;
    int closedConnections_ = 0;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace pellans::test
