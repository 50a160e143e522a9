/*
 * Holds the parts every Linear GraphQL call shares: the POST request to the fixed endpoint, a
 * strict parse of answer bodies, ISO 8601 dates read from answer objects, and the spotting of
 * authentication errors in an answer's errors list. requiredDate and optionalDate both go through
 * the local date reader. That reader throws DecodeError on text it cannot read, so one bad date
 * fails the whole answer.
 */
#include "core/linear/LinearAPI.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace LinearAPI {

const Url& endpoint() {
    static const Url url(u"https://api.linear.app/graphql"_s);
    return url;
}

HTTPRequest request(const QString& authorization, const Body& body) {
    HTTPRequest request;
    request.url = endpoint();
    request.method = QByteArrayLiteral("POST");
    request.timeout = std::chrono::seconds(60);
    request.setHeader(QByteArrayLiteral("Authorization"), authorization.toUtf8());
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    request.body = body.encoded();
    return request;
}

QJsonValue parse(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throwDataCorrupted(JsonPath(), u"The given data was not valid JSON."_s);
    // Any document that is not an array is returned as its object.
    if (document.isArray())
        return document.array();
    return document.object();
}

namespace {

QDateTime date(const QJsonValue& json, const JsonPath& path) {
    const QString text = JsonCodec<QString>::decode(json, path);
    // The fractional reader also takes the form without a fraction.
    if (auto date = parseIsoDateWithFraction(text))
        return *date;
    throwDataCorrupted(path, u"Not ISO 8601: "_s + text);
}

} // namespace

QDateTime requiredDate(const JsonObjectReader& reader, QLatin1StringView key) {
    return date(reader.requiredValue(key), reader.pathOf(key));
}

// A key that has() denies gives none. A key that is present must still hold readable date text, or
// the read throws.
std::optional<QDateTime> optionalDate(const JsonObjectReader& reader, QLatin1StringView key) {
    if (!reader.has(key))
        return std::nullopt;
    return date(reader.value(key), reader.pathOf(key));
}

bool isAuthenticationError(const QJsonValue& extensions) {
    // Extensions that are not an object read as an empty object, so both comparisons fail.
    const QJsonObject object = extensions.toObject();
    return object.value("code"_L1).toString() == "AUTHENTICATION_ERROR"_L1 ||
           object.value("type"_L1).toString() == "authentication error"_L1;
}

bool namesAuthenticationError(const QByteArray& body) {
    // A body that is not JSON, has no errors key, or has a non-array errors value yields an empty
    // array here, so the answer is false rather than a thrown error.
    const QJsonArray errors = QJsonDocument::fromJson(body).object().value("errors"_L1).toArray();
    return std::any_of(errors.begin(), errors.end(), [](const QJsonValue& error) {
        return isAuthenticationError(error.toObject().value("extensions"_L1));
    });
}

} // namespace LinearAPI

} // namespace pellans
