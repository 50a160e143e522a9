/*
 * Serves scripted HTTP/1.1 replies on a loopback port for tests. accept creates a Connection for
 * each socket. readFrom appends incoming bytes to that connection's buffer, lets parseOne cut off
 * one complete request at a time, chooses a reply with replyFor and sends it through write. A held
 * reply or a trickled body blocks the requests queued behind it on that connection until
 * answerHeld or the trickle timer finishes and calls readFrom again. Each recorded request or
 * closed connection wakes the coroutines parked in waitUntil on a later event loop turn.
 */
#include "tests/testsupport/HttpServer.h"

#include "core/support/EventLoop.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <coroutine>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {

// For the target "/items?page=2" the path is "/items" and the query is "page=2". A target without
// '?' is all path, with an empty query.
QByteArray ReceivedRequest::path() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray ReceivedRequest::query() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

ServerReply ServerReply::json(int status, QByteArray body, HTTPHeaders headers) {
    // Appended after the caller's headers, the same as in text below.
    headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    return ServerReply{status, std::move(headers), std::move(body)};
}

ServerReply ServerReply::text(int status, QByteArray body, HTTPHeaders headers) {
    headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain")});
    return ServerReply{status, std::move(headers), std::move(body)};
}

// Only hold is set; the connection waits until answerHeld supplies the real reply.
ServerReply ServerReply::held() {
    ServerReply reply;
    reply.hold = true;
    return reply;
}

// Sent exactly as given, with no status line or headers added, and the connection is then closed.
ServerReply ServerReply::raw(QByteArray bytes) {
    ServerReply reply;
    reply.sendsRaw = true;
    reply.rawText = std::move(bytes);
    return reply;
}

// Keeps the reply and only sets the interval; write then sends the body one byte per tick.
ServerReply ServerReply::trickled(ServerReply reply, std::chrono::milliseconds interval) {
    reply.trickleEvery = interval;
    return reply;
}

struct HttpServer::Connection {
    // QPointer goes null once the socket is deleted, and every user checks it.
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    // A request kept waiting blocks the requests behind it on the same connection.
    bool holding = false;
    // Records whether the held request asked for Connection: close; answerHeld applies it when it
    // writes.
    bool closeAfterHeld = false;
    // Set on disconnect or on a bad request line; after that nothing more is read or written.
    bool closed = false;
    // The bytes of a trickled answer still to go; they too block the requests behind.
    QByteArray trickling;
};

HttpServer::HttpServer()
    : server_(new QTcpServer(this)) {
    // Port 0 lets the system choose a free port. A failure to listen records a test failure
    // instead of throwing.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        ADD_FAILURE() << "the test HTTP server cannot listen: "
                      << server_->errorString().toStdString();
    connect(server_, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer() {
    for (const auto& connection : connections_) {
        if (connection->socket) {
            // The lambdas are disconnected first, so aborting cannot run readFrom or the
            // disconnect handler on a server that is being destroyed.
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
    }
}

quint16 HttpServer::port() const {
    return server_->serverPort();
}

QString HttpServer::origin() const {
    return u"http://127.0.0.1:"_s + QString::number(port());
}

Url HttpServer::url(QStringView pathAndQuery) const {
    return Url(origin() + pathAndQuery);
}

void HttpServer::route(QByteArray method, QByteArray target, ServerReply reply) {
    // Keyed by method and full target, including the query. Repeated calls queue replies in order.
    routes_[{std::move(method), std::move(target)}].push_back(std::move(reply));
}

void HttpServer::setHandler(Handler handler) {
    handler_ = std::move(handler);
}

int HttpServer::heldCount() const {
    int count = 0;
    for (const auto& connection : connections_) {
        if (connection->holding && !connection->closed)
            ++count;
    }
    return count;
}

bool HttpServer::answerHeld(ServerReply reply) {
    // Picks the earliest accepted connection that is holding; returns false when there is none.
    for (const auto& connection : connections_) {
        if (!connection->holding || connection->closed)
            continue;
        connection->holding = false;
        write(connection, reply, connection->closeAfterHeld);
        // Requests that arrived behind the held one are answered now.
        readFrom(connection);
        return true;
    }
    return false;
}

namespace {

struct NextChange {
    // Points at the server's list, from which notifyChanged resumes the handle.
    std::vector<std::coroutine_handle<>>* waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { waiters->push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<void> HttpServer::waitUntil(std::function<bool()> condition) {
    // Rechecked after every change, so a coroutine may park many times before its condition holds.
    while (!condition()) {
        NextChange change{&waiters_};
        co_await change;
    }
}

void HttpServer::notifyChanged() {
    // Waiters go on on a later turn, never inside the socket's notifications.
    for (const auto handle : std::exchange(waiters_, {}))
        postToEventLoop([handle] { handle.resume(); });
}

void HttpServer::accept() {
    // Drains every pending connection, since one newConnection signal may cover several.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        // Parented to the server, so a socket that is still open is deleted along with it.
        socket->setParent(this);
        connections_.append(connection);
        // The lambdas hold only a weak reference and skip their work once the record is gone.
        const std::weak_ptr<Connection> weak = connection;
        connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
            if (auto connection = weak.lock())
                readFrom(connection);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, weak] {
            // A connection already marked closed, for example by a bad request line, is neither
            // counted nor notified again.
            if (auto connection = weak.lock(); connection && !connection->closed) {
                connection->closed = true;
                ++closedConnections_;
                if (connection->socket)
                    connection->socket->deleteLater();
                notifyChanged();
            }
        });
        // Without this, bytes that arrived before readyRead was connected would wait for more data
        // to come in.
        if (socket->bytesAvailable() > 0)
            readFrom(connection);
    }
}

void HttpServer::readFrom(const std::shared_ptr<Connection>& connection) {
    if (!connection->socket || connection->closed)
        return;
    // Bytes are buffered even while the connection is held or trickling, and they are parsed once
    // it is released.
    connection->buffer += connection->socket->readAll();
    while (!connection->holding && connection->trickling.isEmpty() && !connection->closed) {
        ReceivedRequest request;
        // An incomplete request stays in the buffer; the next readyRead retries it.
        if (!parseOne(*connection, request))
            return;
        requests_.append(request);
        // A Connection: close request header, in any letter case, makes the reply close the
        // connection.
        const bool closeAfter = request.header("Connection")
                                    .value_or(QByteArray())
                                    .compare("close", Qt::CaseInsensitive) == 0;
        const ServerReply reply = replyFor(request);
        if (reply.hold) {
            connection->holding = true;
            connection->closeAfterHeld = closeAfter;
        } else {
            write(connection, reply, closeAfter);
        }
        // Each recorded request lets the waitUntil conditions be rechecked.
        notifyChanged();
    }
}

bool HttpServer::parseOne(Connection& connection, ReceivedRequest& request) {
    // Nothing is consumed until the blank line ending the head has arrived.
    const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Split on LF and then trimmed, which also drops each CR.
    const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // Expects exactly a method, a target and a version, as in "GET /items HTTP/1.1".
    if (requestLine.size() != 3) {
        ADD_FAILURE() << "the test HTTP server got a bad request line: "
                      << lines.value(0).toStdString();
        connection.closed = true;
        connection.socket->abort();
        return false;
    }
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are ignored; header names keep their case.
        if (colon > 0)
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    if (request.header("Transfer-Encoding").has_value())
        ADD_FAILURE() << "the test HTTP server reads bodies with a Content-Length only";
    // A missing or unreadable Content-Length counts as 0, which gives an empty body.
    const qsizetype length = request.header("Content-Length").value_or("0").toLongLong();
    const qsizetype bodyStart = headEnd + 4;
    // If the head ends at 40 and the length is 5, the body starts at 44 and 49 buffered bytes are
    // needed. Until then nothing is removed. Afterwards those 49 bytes go, and any pipelined
    // request behind them stays.
    if (connection.buffer.size() < bodyStart + length)
        return false;
    request.body = connection.buffer.mid(bodyStart, length);
    connection.buffer.remove(0, bodyStart + length);
    return true;
}

ServerReply HttpServer::replyFor(const ReceivedRequest& request) {
    const auto found = routes_.find({request.method, request.target});
    if (found != routes_.end() && !found->empty()) {
        // The last queued reply is kept and repeats for every later request: routing A and then B
        // answers A, B, B, B.
        ServerReply reply = found->front();
        if (found->size() > 1)
            found->pop_front();
        return reply;
    }
    if (handler_)
        return handler_(request);
    // With neither a route nor a handler, the reply is a plain-text 404 naming the method and the
    // target.
    return ServerReply::text(404, "no route for " + request.method + ' ' + request.target);
}

void HttpServer::write(const std::shared_ptr<Connection>& connection, const ServerReply& reply,
                       bool closeAfter) {
    QTcpSocket* socket = connection->socket;
    if (!socket || connection->closed)
        return;
    if (reply.sendsRaw) {
        // A raw reply always closes the connection, whatever closeAfter says.
        socket->write(reply.rawText);
        socket->disconnectFromHost();
        return;
    }
    // Every status gets the same fixed reason phrase.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // A Content-Length set in the reply is sent as given, instead of the body's size.
    if (!findHeader(reply.headers, "Content-Length"))
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (closeAfter)
        head += "Connection: close\r\n";
    head += "\r\n";
    // An empty body or a zero interval sends everything at once, even for a trickled reply.
    if (reply.trickleEvery.count() > 0 && !reply.body.isEmpty()) {
        socket->write(head);
        // While trickling is not empty, readFrom stops parsing the requests behind this one.
        connection->trickling = reply.body;
        trickle(connection, reply.trickleEvery, closeAfter);
        return;
    }
    socket->write(head + reply.body);
    if (closeAfter)
        socket->disconnectFromHost();
}

void HttpServer::trickle(const std::shared_ptr<Connection>& connection,
                         std::chrono::milliseconds interval, bool closeAfter) {
    // The timer goes with the socket when the client drops the connection.
    auto* timer = new QTimer(connection->socket);
    const std::weak_ptr<Connection> weak = connection;
    connect(timer, &QTimer::timeout, this, [this, weak, timer, closeAfter] {
        const auto connection = weak.lock();
        // A closed or deleted connection stops the timer; the timer itself goes with its parent
        // socket.
        if (!connection || connection->closed || !connection->socket) {
            timer->stop();
            return;
        }
        // One byte per tick: a 10-byte body at 50 ms takes ten ticks, about half a second.
        connection->socket->write(connection->trickling.left(1));
        connection->trickling.remove(0, 1);
        if (!connection->trickling.isEmpty())
            return;
        timer->stop();
        timer->deleteLater();
        // After the last byte the server either closes the connection or goes back to the requests
        // buffered behind this reply.
        if (closeAfter)
            connection->socket->disconnectFromHost();
        else
            readFrom(connection);
    });
    timer->start(interval);
}

} // namespace pellans::test
