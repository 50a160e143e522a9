/*
 * Reads the JSON answers of the device-code request, the access-token poll and the account query
 * into plain structs, and builds the requests that go out: a form-encoded POST and the account
 * query sent through GitHubAPI::graphQLRequest. Each reader first parses the body with objectOf.
 * It then turns any DecodeError raised while reading members into an empty result, so a caller
 * gets nothing rather than an exception. formEncode percent-encodes every UTF-8 byte of a code
 * point that staysUnencoded rejects, and formRequest joins the encoded pairs with '&'.
 */
#include "core/github/DeviceFlowMessages.h"

#include "core/github/GitHubAPI.h"
#include "core/support/Json.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace pellans::DeviceFlow {

namespace {

// Nothing when the body is not JSON or is JSON of another shape, such as an array, so the readers
// below reject those bodies before any member is read.
std::optional<JsonObjectReader> objectOf(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return JsonObjectReader(document.object());
}

// Judged per code point, not per byte: the four unreserved ASCII marks and letters, marks and
// digits of any script pass through, so "é" goes out as its two raw UTF-8 bytes rather than as
// "%C3%A9".
bool staysUnencoded(char32_t c) {
    if (c == U'-' || c == U'.' || c == U'_' || c == U'~')
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QByteArray formEncode(const QString& text) {
    QByteArray encoded;
    // toUcs4 yields whole code points, so a character outside the basic plane is encoded as one
    // four-byte UTF-8 sequence rather than as two surrogate halves.
    for (const char32_t c : text.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        if (staysUnencoded(c)) {
            encoded += bytes;
            continue;
        }
        for (const char byte : bytes) {
            encoded += '%';
            // Two upper-case hex digits per byte. A space (byte 32, hex 20) becomes "%20", not
            // "+". A newline (byte 10) is padded from "a" to "%0A".
            encoded += QByteArray::number(uchar(byte), 16).rightJustified(2, '0').toUpper();
        }
    }
    return encoded;
}

// Every member is read as optional, so any object, even {}, gives a response; only a DecodeError
// from the reader makes the result nothing.
std::optional<DeviceCodeResponse> DeviceCodeResponse::read(const QByteArray& body) {
    const auto reader = objectOf(body);
    if (!reader)
        return std::nullopt;
    try {
        return DeviceCodeResponse{
            reader->optional<QString>("device_code"_L1), reader->optional<QString>("user_code"_L1),
            reader->optional<Url>("verification_uri"_L1), reader->optional<qint64>("expires_in"_L1),
            reader->optional<qint64>("interval"_L1)};
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<AccessTokenResponse> AccessTokenResponse::read(const QByteArray& body) {
    const auto reader = objectOf(body);
    if (!reader)
        return std::nullopt;
    try {
        // An empty token would be saved and then refused on every request.
        const QString token = reader->optional<QString>("access_token"_L1).value_or(QString());
        // An absent access_token and an empty one both end as no token, so {"access_token": "",
        // "error": "authorization_pending"} reads as the error alone.
        AccessTokenResponse response{token.isEmpty() ? std::nullopt : std::optional<QString>(token),
                                     reader->optional<QString>("error"_L1),
                                     reader->optional<qint64>("interval"_L1)};
        return response;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<Viewer> Viewer::read(const QByteArray& body) {
    const auto reader = objectOf(body);
    if (!reader)
        return std::nullopt;
    try {
        // A body without data, such as a GraphQL answer that carries only errors, is no viewer
        // rather than a decode failure.
        if (!reader->has("data"_L1))
            return std::nullopt;
        const JsonObjectReader data(reader->value("data"_L1), reader->pathOf("data"_L1));
        if (!data.has("viewer"_L1))
            return std::nullopt;
        const JsonObjectReader viewer(data.value("viewer"_L1), data.pathOf("viewer"_L1));
        // login is required, so a viewer object without it throws and ends as nothing through the
        // catch below; avatarUrl may be missing.
        return Viewer{viewer.required<QString>("login"_L1), viewer.optional<Url>("avatarUrl"_L1)};
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

HTTPRequest formRequest(const Url& url, const QMap<QString, QString>& fields) {
    HTTPRequest request;
    request.url = url;
    request.method = QByteArrayLiteral("POST");
    request.setHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    request.setHeader(QByteArrayLiteral("Content-Type"),
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A QMap iterates its names in ascending order.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // The separator goes before every pair but the first, so fields {a: 1, b: 2} give
        // "a=1&b=2", and no fields give an empty body.
        if (!request.body.isEmpty())
            request.body += '&';
        request.body += formEncode(it.key()) + '=' + formEncode(it.value());
    }
    return request;
}

HTTPRequest viewerRequest(const QString& token, const GitHubHosts& hosts) {
    const GitHubAPI::Body body{QString::fromLatin1(viewerQuery), std::nullopt};
    // Endpoint and headers come from graphQLRequest, which uses the lower-case "bearer" scheme.
    return GitHubAPI::graphQLRequest(hosts, token, body);
}

bool isUsableToken(const QString& token) {
    for (const char32_t c : token.toUcs4()) {
        // Only Unicode control characters (category Cc) are refused, such as CR and LF, which
        // would break a header line; spaces pass, and an empty token counts as usable.
        if (QChar::category(c) == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace pellans::DeviceFlow
