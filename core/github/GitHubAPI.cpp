/*
 * Wraps GitHub REST calls. send adds the authorization, media-type and API-version headers, awaits
 * the transport, and sorts the outcome into an accepted response or a GitHubRefusal, logging each
 * refusal once. Rate-limit detection and the retry time read header numbers with readInteger, and
 * withinTheWindow clamps the resulting dates to GitHubRefusal::longestWait. graphQLRequest builds
 * the POST for the GraphQL endpoint with its own headers.
 */
#include "core/github/GitHubAPI.h"

#include "core/support/Logging.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace pellans {

namespace GitHubAPI {

std::optional<qint64> readInteger(QByteArrayView text) {
    qsizetype pos = 0;
    bool negative = false;
    // A lone sign with no digits, such as "-", and the empty text both reach pos == size and read
    // as none.
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        pos = 1;
    }
    if (pos == text.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range is the larger one.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; pos < text.size(); ++pos) {
        const char c = text.at(pos);
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // The bound is checked before multiplying: value * 10 - digit stays at or above lowest
        // exactly when value >= (lowest + digit) / 10, because the division rounds toward zero. So
        // "-9223372036854775808" fits, and one more digit does not.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // "9223372036854775808" stops here: its negative fits exactly, but its positive is one past
    // the maximum.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

bool isRateLimited(const HTTPResponse& response) {
    if (response.statusCode != 403 && response.statusCode != 429)
        return false;
    // Only the exact value "0" counts; "00" or " 0" do not match here.
    if (response.header("x-ratelimit-remaining") == QByteArray("0"))
        return true;
    if (response.header("retry-after"))
        return true;
    // GitHub's secondary limits say so only in the error message.
    QString message;
    // A body that is not a JSON object, or whose message is not a string, leaves message empty, so
    // the answer is not a rate limit.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (document.isObject()) {
        const QJsonValue value = document.object().value("message"_L1);
        if (value.isString())
            message = value.toString();
    }
    return message.contains(u"rate limit"_s, Qt::CaseInsensitive);
}

QCoro::Task<Answer> send(QString purpose, HTTPRequest request, QString token,
                         std::shared_ptr<HTTPTransport> transport, QDateTime now,
                         std::stop_token stop) {
    request.setHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    request.setHeader(QByteArrayLiteral("Accept"),
                      QByteArrayLiteral("application/vnd.github+json"));
    request.setHeader(QByteArrayLiteral("X-GitHub-Api-Version"), QByteArrayLiteral("2022-11-28"));
    // Copied now because the request is moved into the transport below, and the logging lambda
    // still needs them afterwards.
    const QByteArray method = request.method;
    const Url url = request.url;
    const auto refused = [&](SourceFailure failure, const QString& what) {
        logFailedRequest(pellansGitHubLog(), purpose, enumText(failure), method, url, what);
    };
    std::optional<HTTPResponse> response;
    std::exception_ptr error;
    try {
        response = co_await transport->send(std::move(request), std::move(stop));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        refused(SourceFailure::offline, u"got no answer: "_s + failureText(error));
        co_return GitHubRefusal{SourceFailure::offline, std::nullopt};
    }
    const QString status = u"answered "_s + QString::number(response->statusCode);
    if (response->statusCode == 401) {
        refused(SourceFailure::needsSignIn, status);
        co_return GitHubRefusal{SourceFailure::needsSignIn, std::nullopt};
    }
    // Only 403 and 429 can match, so a 403 that is not a rate limit falls through to other below.
    if (isRateLimited(*response)) {
        const QDateTime retryAt = GitHubRefusal::retryDate(*response, now);
        refused(SourceFailure::rateLimited,
                status + u", to be asked again at "_s + retryAt.toString(Qt::ISODate));
        co_return GitHubRefusal{SourceFailure::rateLimited, retryAt};
    }
    // 3xx answers land here too and count as other.
    if (response->statusCode < 200 || response->statusCode > 299) {
        refused(SourceFailure::other, status);
        co_return GitHubRefusal{SourceFailure::other, std::nullopt};
    }
    co_return std::move(*response);
}

QCoro::Task<Answer> send(HTTPRequest request, QString token,
                         std::shared_ptr<HTTPTransport> transport, QDateTime now,
                         std::stop_token stop) {
    return send(u"A GitHub request"_s, std::move(request), std::move(token), std::move(transport),
                std::move(now), std::move(stop));
}

HTTPRequest graphQLRequest(const GitHubHosts& hosts, const QString& token, const Body& body) {
    HTTPRequest request;
    request.url = hosts.graphQLEndpoint();
    request.method = QByteArrayLiteral("POST");
    request.setHeader(QByteArrayLiteral("Authorization"), "bearer " + token.toUtf8());
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    request.body = body.encoded();
    return request;
}

} // namespace GitHubAPI

namespace {

// A retry date read from a header, as far ahead as GitHub's rate-limit window at most, so an
// absurd value cannot pause work for years; none when the value gives no valid date.
std::optional<QDateTime> withinTheWindow(const QDateTime& date, const QDateTime& now) {
    if (!date.isValid())
        return std::nullopt;
    // With longestWait at 3600 s and now at 12:00, a date at 15:00 becomes 13:00; an earlier date,
    // even one already past, passes unchanged.
    return std::min(date, now.addSecs(GitHubRefusal::longestWait.count()));
}

} // namespace

QDateTime GitHubRefusal::retryDate(const HTTPResponse& response, const QDateTime& now) {
    // Used whenever no header yields a date: 60 s after now.
    const QDateTime fallback = now.addSecs(60);
    if (const auto retryAfter = response.header("retry-after")) {
        // Negative seconds are skipped, and retry-after 0 gives now itself; only the seconds form
        // is read, so a date-valued header falls back to 60 s.
        if (const auto seconds = GitHubAPI::readInteger(*retryAfter); seconds && *seconds >= 0) {
            if (const auto date = withinTheWindow(now.addSecs(*seconds), now))
                return *date;
        }
    }
    const auto remaining = response.header("x-ratelimit-remaining");
    // Unless remaining is exactly "0", reset is not consulted, so a limit known only from the
    // error message waits 60 s.
    if (!remaining || *remaining != "0")
        return fallback;
    if (const auto reset = response.header("x-ratelimit-reset")) {
        // reset is read as epoch seconds in UTC, and zero or a negative value is skipped. A reset
        // 90 s ahead is used as is, and one two hours ahead is cut to one hour.
        if (const auto seconds = GitHubAPI::readInteger(*reset); seconds && *seconds > 0) {
            if (const auto date =
                    withinTheWindow(QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC), now))
                return *date;
        }
    }
    return fallback;
}

} // namespace pellans
