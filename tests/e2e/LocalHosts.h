#pragma once

// The network as the end-to-end tests give it to the application: the real transport, with
// the origins of GitHub and Linear answered by stand-ins on 127.0.0.1. Nothing else leaves
// the machine: a request to any other origin fails as a network failure would, and is noted.

#include "core/support/Http.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace pellans::test {

// A port on 127.0.0.1 that is bound but never listens: every connection to it is refused,
// and no other server can take it while this object lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    quint16 port() const { return port_; }
    QString origin() const;

private:
    int socket_ = -1;
    quint16 port_ = 0;
};

// Sends every request through the application's NetworkTransport, after putting a local
// origin ("http://127.0.0.1:<port>") in place of the mapped public one. The mapping can be
// changed at any time (a stand-in that goes away, and comes back).
class LocalHosts final : public HTTPTransport {
public:
    LocalHosts();
    ~LocalHosts() override;

    // Requests to `publicOrigin` ("https://api.github.com") go to `localOrigin`.
    void map(const QString& publicOrigin, const QString& localOrigin);

    QCoro::Task<HTTPResponse> send(HTTPRequest request, std::stop_token stop = {}) override;

    // Every address the application asked for, as it asked.
    const QList<QString>& sent() const { return sent_; }
    // The addresses of requests that would have left the machine.
    const QList<QString>& refused() const { return refused_; }

private:
    std::shared_ptr<HTTPTransport> network_;
    QMap<QString, QString> origins_;
    QList<QString> sent_;
    QList<QString> refused_;
};

} // namespace pellans::test
