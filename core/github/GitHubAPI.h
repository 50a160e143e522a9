#pragma once

#include "core/github/GitHubHosts.h"
#include "core/model/SourceResults.h"
#include "core/support/Http.h"
#include "core/support/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace pellans {

// How a GitHub REST request failed: a source failure, with the time to try again when
// GitHub's rate limit refused it.
struct GitHubRefusal {
    SourceFailure failure = SourceFailure::other;
    // Present only with rateLimited.
    std::optional<QDateTime> retryAt;

    // When GitHub may be asked again after a rate-limit refusal: "retry-after" seconds
    // after `now`; else, with "x-ratelimit-remaining" 0, the "x-ratelimit-reset" instant;
    // else 60 seconds after `now`.
    static QDateTime retryDate(const HTTPResponse& response, const QDateTime& now);

    friend bool operator==(const GitHubRefusal&, const GitHubRefusal&) = default;
};

// One GraphQL variable value: a string or a 64-bit integer, written as the bare JSON value.
struct GraphQLVariable {
    std::variant<QString, qint64> value;

    static GraphQLVariable string(QString text) { return {std::move(text)}; }
    static GraphQLVariable integer(qint64 number) { return {number}; }

    friend bool operator==(const GraphQLVariable&, const GraphQLVariable&) = default;
};

namespace GitHubAPI {

// The body of every GraphQL request. Without variables the member is left out entirely.
struct Body {
    QString query;
    std::optional<QMap<QString, GraphQLVariable>> variables;

    // The compact JSON text sent as the request body.
    QByteArray encoded() const;

    friend bool operator==(const Body&, const Body&) = default;
};

// A POST of the body to the GraphQL endpoint with the token. GraphQL takes the lower-case
// scheme name "bearer", unlike the REST requests.
HTTPRequest graphQLRequest(const GitHubHosts& hosts, const QString& token, const Body& body);

// A REST request's outcome: the accepted (2xx) answer, or why it was refused.
using Answer = std::variant<HTTPResponse, GitHubRefusal>;

// Sends a REST request with the token, GitHub's media type and API version (replacing
// any header of the same name), and sorts the outcome: a thrown error (cancellation
// included) is offline, 401 needs sign-in, a rate-limit refusal carries its retry time
// computed from `now`, any other non-2xx is other. Never throws; logs nothing.
QCoro::Task<Answer> send(HTTPRequest request, QString token,
                         std::shared_ptr<HTTPTransport> transport, QDateTime now,
                         std::stop_token stop = {});

// Whether a 403 or 429 answer is GitHub's rate limit: "x-ratelimit-remaining" is 0,
// "retry-after" is present, or the error message speaks of a rate limit.
bool isRateLimited(const HTTPResponse& response);

// A header value as a whole number: an optional sign and ASCII digits only, within the
// signed 64-bit range. Anything else (blanks, a fraction, a date, nothing) reads as none.
std::optional<qint64> readInteger(QByteArrayView text);

} // namespace GitHubAPI

template <>
struct JsonCodec<GraphQLVariable> {
    static QJsonValue encode(const GraphQLVariable& value);
    static GraphQLVariable decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<GitHubAPI::Body> {
    static QJsonValue encode(const GitHubAPI::Body& value);
    static GitHubAPI::Body decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
