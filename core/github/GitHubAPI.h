#pragma once

#include "core/github/GitHubHosts.h"
#include "core/model/SourceResults.h"
#include "core/support/GraphQL.h"
#include "core/support/Http.h"
#include "core/support/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <chrono>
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

    // The longest GitHub makes anyone wait: GitHub's rate-limit window. It bounds a
    // refusal's retry date and the next poll of the notifications list alike.
    static constexpr std::chrono::seconds longestWait{3600};

    // When GitHub may be asked again after a rate-limit refusal: "retry-after" seconds
    // after `now`; else, with "x-ratelimit-remaining" 0, the "x-ratelimit-reset" instant;
    // else 60 seconds after `now`. A date further ahead than `longestWait` counts as
    // `longestWait` after `now`; a header that gives no valid date counts as absent.
    static QDateTime retryDate(const HTTPResponse& response, const QDateTime& now);

    friend bool operator==(const GitHubRefusal&, const GitHubRefusal&) = default;
};

namespace GitHubAPI {

// The body of every GraphQL request.
using Body = GraphQLRequestBody;

// A POST of the body to the GraphQL endpoint with the token. GraphQL takes the lower-case
// scheme name "bearer", unlike the REST requests.
HTTPRequest graphQLRequest(const GitHubHosts& hosts, const QString& token, const Body& body);

// A REST request's outcome: the accepted (2xx) answer, or why it was refused.
using Answer = std::variant<HTTPResponse, GitHubRefusal>;

// Sends a REST request with the token, GitHub's media type and API version (replacing
// any header of the same name), and sorts the outcome: a thrown error (cancellation
// included) is offline, 401 needs sign-in, a rate-limit refusal carries its retry time
// computed from `now`, any other non-2xx is other. Never throws. A refusal is logged once,
// with the method, the address without its query and the status or error.
QCoro::Task<Answer> send(HTTPRequest request, QString token,
                         std::shared_ptr<HTTPTransport> transport, QDateTime now,
                         std::stop_token stop = {});
// The same, with what the request was for named in the log ("Marking thread 12 read").
QCoro::Task<Answer> send(QString purpose, HTTPRequest request, QString token,
                         std::shared_ptr<HTTPTransport> transport, QDateTime now,
                         std::stop_token stop = {});

// Whether a 403 or 429 answer is GitHub's rate limit: "x-ratelimit-remaining" is 0,
// "retry-after" is present, or the error message speaks of a rate limit.
bool isRateLimited(const HTTPResponse& response);

// A header value as a whole number: an optional sign and ASCII digits only, within the
// signed 64-bit range. Anything else (blanks, a fraction, a date, nothing) reads as none.
std::optional<qint64> readInteger(QByteArrayView text);

} // namespace GitHubAPI

} // namespace pellans
