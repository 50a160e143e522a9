#include "core/support/NetworkTransport.h"
#include "core/support/Error.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/HttpServer.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace networktransporttest {

using pellans::test::PrintTo;

HTTPRequest get(Url url) {
    HTTPRequest request;
    request.url = std::move(url);
    return request;
}

template <typename E>
E thrownBy(QCoro::Task<HTTPResponse> task) {
    try {
        run(std::move(task));
    } catch (const E& error) {
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "another error: " << error.what();
        throw;
    }
    ADD_FAILURE() << "nothing was thrown";
    throw std::runtime_error("nothing was thrown");
}

struct StatusCase {
    const char* name;
    int status;
    HTTPHeaders headers;
    QByteArray body;
};

class AnswersWithStatus : public ::testing::TestWithParam<StatusCase> {};

// A status is an answer whatever it is; judging it is the caller's work.
TEST_P(AnswersWithStatus, StatusHeadersAndBodyComeBackUnchanged) {
    const StatusCase& c = GetParam();
    HttpServer server;
    server.route("GET", "/thing", ServerReply{c.status, c.headers, c.body});
    NetworkTransport transport;

    const HTTPResponse response = run(transport.send(get(server.url(u"/thing"))));

    EXPECT_EQ(response.statusCode, c.status);
    EXPECT_EQ(response.body, c.body);
    for (const auto& [name, value] : c.headers)
        EXPECT_EQ(response.header(name), value) << name.constData();
    EXPECT_EQ(server.requestCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, AnswersWithStatus,
    ::testing::Values(
        StatusCase{"ok", 200, {{"Content-Type", "application/json"}}, R"([{"id":"1"}])"},
        StatusCase{"noContent", 204, {}, {}},
        StatusCase{"badRequest", 400, {}, R"({"message":"Bad"})"},
        StatusCase{"unauthorizedWithChallenge",
                   401,
                   {{"WWW-Authenticate", "Bearer realm=\"GitHub\""}},
                   R"({"message":"Bad credentials"})"},
        StatusCase{"forbiddenRateLimit",
                   403,
                   {{"X-RateLimit-Remaining", "0"}, {"X-RateLimit-Reset", "1714560000"}},
                   R"({"message":"API rate limit exceeded"})"},
        StatusCase{"notFound", 404, {}, "missing"},
        StatusCase{"tooMany", 429, {{"Retry-After", "30"}}, {}},
        StatusCase{"serverError", 500, {}, "oops"},
        StatusCase{"badGateway", 502, {}, "<html>bad gateway</html>"},
        StatusCase{"unavailable", 503, {}, "later"}, StatusCase{"gatewayTimeout", 504, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkTransport, FindsResponseHeadersWithoutRegardToCase) {
    HttpServer server;
    server.route("GET", "/h",
                 ServerReply::json(200, "{}",
                                   {{"X-RateLimit-Remaining", "12"},
                                    {"x-poll-interval", "60"},
                                    {"LINK", R"(<https://x/?page=2>; rel="next")"}}));
    NetworkTransport transport;

    const HTTPResponse response = run(transport.send(get(server.url(u"/h"))));

    EXPECT_EQ(response.header("x-ratelimit-remaining"), "12");
    EXPECT_EQ(response.header("X-Poll-Interval"), "60");
    EXPECT_EQ(response.header("link"), R"(<https://x/?page=2>; rel="next")");
    EXPECT_EQ(response.header("retry-after"), std::nullopt);
}

// Method, target, headers and body reach the server exactly as given, including a
// percent-encoded slash in a path segment and bytes that are not text.
TEST(NetworkTransport, SendsTheRequestIntact) {
    HttpServer server;
    server.setHandler([](const ReceivedRequest&) { return ServerReply{204, {}, {}}; });
    NetworkTransport transport;
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));

    struct Sent {
        QByteArray method;
        QString target;
        QByteArray body;
        QByteArray contentType;
    };
    const QList<Sent> sent{
        {"PUT", u"/notifications/threads/a%2Fb/subscription"_s, R"({"ignored":true})",
         "application/json"},
        {"POST", u"/login/oauth/access_token"_s,
         "client_id=abc&device_code=d%2B1&grant_type=urn%3Aietf",
         "application/x-www-form-urlencoded"},
        {"POST", u"/binary"_s, binary, "application/octet-stream"},
        {"PATCH", u"/notifications/threads/123"_s, {}, {}},
        {"DELETE", u"/notifications/threads/123"_s, {}, {}},
        {"GET", u"/notifications?all=true&per_page=50&page=2"_s, {}, {}},
    };
    for (const Sent& s : sent) {
        HTTPRequest request = get(server.url(s.target));
        request.method = s.method;
        request.body = s.body;
        request.setHeader("Authorization", "Bearer t0ken");
        if (!s.contentType.isEmpty())
            request.setHeader("Content-Type", s.contentType);
        EXPECT_EQ(run(transport.send(request)).statusCode, 204);
    }

    ASSERT_EQ(server.requestCount(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const ReceivedRequest& received = server.requests().at(i);
        SCOPED_TRACE(received.target.toStdString());
        EXPECT_EQ(received.method, sent.at(i).method);
        EXPECT_EQ(received.target, sent.at(i).target.toUtf8());
        EXPECT_EQ(received.body, sent.at(i).body);
        EXPECT_EQ(received.header("authorization"), "Bearer t0ken");
        if (!sent.at(i).contentType.isEmpty()) {
            EXPECT_EQ(received.header("content-type"), sent.at(i).contentType);
        }
        // GitHub refuses requests that do not name their agent.
        EXPECT_TRUE(received.header("User-Agent").has_value());
    }
    // One kept-alive connection served the requests one after the other.
    EXPECT_EQ(server.closedConnections(), 0);
}

TEST(NetworkTransport, DoesNotFollowARedirect) {
    HttpServer server;
    server.route("GET", "/old",
                 ServerReply{302, {{"Location", server.origin().toUtf8() + "/new"}}, "moved"});
    server.route("GET", "/new", ServerReply::text(200, "followed"));
    NetworkTransport transport;

    HTTPRequest request = get(server.url(u"/old"));
    request.setHeader("Authorization", "Bearer secret");
    const HTTPResponse response = run(transport.send(request));

    EXPECT_EQ(response.statusCode, 302);
    EXPECT_EQ(response.body, "moved");
    EXPECT_EQ(response.header("location"), server.origin().toUtf8() + "/new");
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).target, "/old");
}

TEST(NetworkTransport, StoppingAWaitingRequestAbortsItAndThrowsCancelled) {
    HttpServer server;
    server.route("GET", "/hang", ServerReply::held());
    NetworkTransport transport;
    std::stop_source stop;

    auto scenario = [](HttpServer& server, NetworkTransport& transport,
                       std::stop_source& stop) -> QCoro::Task<HTTPResponse> {
        auto sending = transport.send(get(server.url(u"/hang")), stop.get_token());
        std::function<bool()> oneHeld = [&server] { return server.heldCount() == 1; };
        co_await server.waitUntil(std::move(oneHeld));
        stop.request_stop();
        co_return co_await std::move(sending);
    };
    thrownBy<Cancelled>(scenario(server, transport, stop));

    // The connection was dropped rather than left waiting for an answer.
    run(server.waitUntil([&server] { return server.closedConnections() == 1; }));
    EXPECT_EQ(server.heldCount(), 0);
}

TEST(NetworkTransport, AStopBeforeSendingSendsNothing) {
    HttpServer server;
    NetworkTransport transport;
    std::stop_source stop;
    stop.request_stop();

    thrownBy<Cancelled>(transport.send(get(server.url(u"/x")), stop.get_token()));
    settle();
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(NetworkTransport, SendsOutliveTheTransportAndRunSideBySide) {
    HttpServer server;
    server.route("GET", "/slow", ServerReply::held());
    auto transport = std::make_unique<NetworkTransport>();

    auto first = transport->send(get(server.url(u"/slow")));
    auto second = transport->send(get(server.url(u"/slow")));
    run(server.waitUntil([&server] { return server.heldCount() == 2; }));
    transport.reset();
    server.answerHeld(ServerReply::text(200, "one"));
    server.answerHeld(ServerReply::text(201, "two"));

    const HTTPResponse a = run(std::move(first));
    const HTTPResponse b = run(std::move(second));
    EXPECT_EQ(a.statusCode + b.statusCode, 401);
    EXPECT_EQ(a.body + b.body, a.statusCode == 200 ? "onetwo" : "twoone");
}

struct AddressCase {
    const char* name;
    const char16_t* url;
};

class RefusesNonHttpAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RefusesNonHttpAddresses, WithBadServerResponse) {
    NetworkTransport transport;
    const auto error =
        thrownBy<TransportError>(transport.send(get(Url(QString::fromUtf16(GetParam().url)))));
    EXPECT_EQ(error.kind(), TransportError::Kind::badServerResponse);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RefusesNonHttpAddresses,
    ::testing::Values(AddressCase{"file", u"file:///etc/hosts"},
                      AddressCase{"ftp", u"ftp://127.0.0.1/x"},
                      AddressCase{"customScheme", u"org.pellans.pellans://linear"},
                      AddressCase{"relative", u"/notifications"}, AddressCase{"empty", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkTransport, ARefusedConnectionIsNotConnected) {
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    NetworkTransport transport;
    const auto error = thrownBy<TransportError>(
        transport.send(get(Url(u"http://127.0.0.1:"_s + QString::number(port) + u"/x"_s))));
    EXPECT_EQ(error.kind(), TransportError::Kind::notConnected);
}

TEST(NetworkTransport, AnAnswerThatIsNotHttpThrows) {
    HttpServer server;
    server.route("GET", "/garbage", ServerReply::raw("SSH-2.0-OpenSSH\r\n\r\n"));
    NetworkTransport transport;
    const auto error = thrownBy<TransportError>(transport.send(get(server.url(u"/garbage"))));
    EXPECT_NE(error.kind(), TransportError::Kind::timedOut);
}

TEST(NetworkTransport, AHeaderWithALineBreakIsNeverSent) {
    HttpServer server;
    NetworkTransport transport;
    HTTPRequest request = get(server.url(u"/x"));
    request.setHeader("Authorization", "Bearer abc\r\nX-Injected: 1");

    const auto error = thrownBy<TransportError>(transport.send(request));
    EXPECT_EQ(error.kind(), TransportError::Kind::other);
    settle();
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(NetworkTransport, BuildsRequestsWithTheTimeOutAndWithoutRedirects) {
    HTTPRequest request = get(Url(u"https://api.github.com/notifications?all=true"_s));
    request.setHeader("Accept", "application/vnd.github+json");
    const QNetworkRequest built = NetworkTransport::networkRequest(request);

    EXPECT_EQ(built.transferTimeout(), 60'000);
    EXPECT_EQ(built.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::ManualRedirectPolicy));
    EXPECT_EQ(built.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
              int(QNetworkRequest::AlwaysNetwork));
    EXPECT_EQ(built.rawHeader("Accept"), "application/vnd.github+json");
    EXPECT_EQ(built.url().toString(QUrl::FullyEncoded),
              u"https://api.github.com/notifications?all=true"_s);
}

// A server that sends its answer a byte at a time, each well within the time-out, still
// cannot hold the send past it: the time-out bounds the whole request.
TEST(NetworkTransport, ATricklingAnswerTimesOutWithTheWholeRequest) {
    using namespace std::chrono_literals;
    constexpr auto timeout = 600ms;
    HttpServer server;
    // Fifteen seconds of trickling in all.
    server.route("GET", "/trickle",
                 ServerReply::trickled(ServerReply::text(200, QByteArray(100, 'x')), 150ms));
    NetworkTransport transport;
    HTTPRequest request = get(server.url(u"/trickle"));
    request.timeout = timeout;

    QElapsedTimer elapsed;
    elapsed.start();
    const auto error = thrownBy<TransportError>(transport.send(request));

    EXPECT_EQ(error.kind(), TransportError::Kind::timedOut);
    EXPECT_GE(elapsed.elapsed(), std::chrono::milliseconds(timeout).count() - 50);
    EXPECT_LT(elapsed.elapsed(), std::chrono::milliseconds(timeout + 1s).count());
    // The connection was dropped, not left trickling.
    run(server.waitUntil([&server] { return server.closedConnections() == 1; }));
}

TEST(NetworkTransport, NamesFailuresWithoutAnAnswer) {
    using E = QNetworkReply::NetworkError;
    using K = TransportError::Kind;
    EXPECT_EQ(NetworkTransport::errorKind(E::HostNotFoundError), K::notConnected);
    EXPECT_EQ(NetworkTransport::errorKind(E::ConnectionRefusedError), K::notConnected);
    EXPECT_EQ(NetworkTransport::errorKind(E::TemporaryNetworkFailureError), K::notConnected);
    EXPECT_EQ(NetworkTransport::errorKind(E::TimeoutError), K::timedOut);
    EXPECT_EQ(NetworkTransport::errorKind(E::OperationCanceledError), K::timedOut);
    EXPECT_EQ(NetworkTransport::errorKind(E::ProtocolFailure), K::badServerResponse);
    EXPECT_EQ(NetworkTransport::errorKind(E::SslHandshakeFailedError), K::other);
}

} // namespace networktransporttest
