#include "tests/e2e/LocalHosts.h"

#include "core/support/Error.h"
#include "core/support/NetworkTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {

RefusingPort::RefusingPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname() then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (socket_ < 0 ||
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // On failure port_ stays 0, so origin() names port 0.
        ADD_FAILURE() << "no port on 127.0.0.1 could be reserved";
        return;
    }
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() {
    if (socket_ >= 0)
        ::close(socket_);
}

QString RefusingPort::origin() const {
    return u"http://127.0.0.1:"_s + QString::number(port_);
}

LocalHosts::LocalHosts()
    : network_(std::make_shared<NetworkTransport>()) {}

LocalHosts::~LocalHosts() = default;

void LocalHosts::map(const QString& publicOrigin, const QString& localOrigin) {
    origins_.insert(publicOrigin, localOrigin);
}

QCoro::Task<HTTPResponse> LocalHosts::send(HTTPRequest request, std::stop_token stop) {
    const QString text = request.url.text();
    sent_.append(text);
    QString local;
    for (auto it = origins_.constBegin(); it != origins_.constEnd(); ++it) {
        const QString& origin = it.key();
        if (text == origin || text.startsWith(origin + u'/') || text.startsWith(origin + u'?')) {
            local = it.value() + text.mid(origin.size());
            break;
        }
    }
    if (local.isEmpty() && text.startsWith(u"http://127.0.0.1:"_s))
        local = text;
    if (local.isEmpty()) {
        refused_.append(text);
        throw TransportError(TransportError::Kind::notConnected,
                             u"the end-to-end tests keep every request on this computer"_s);
    }
    request.url = Url(local);
    // The shared transport outlives this send even when the application drops this object.
    const std::shared_ptr<HTTPTransport> network = network_;
    HTTPResponse response = co_await network->send(std::move(request), std::move(stop));
    co_return response;
}

} // namespace pellans::test
