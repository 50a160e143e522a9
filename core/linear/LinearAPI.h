#pragma once

#include "core/support/GraphQL.h"
#include "core/support/Http.h"
#include "core/support/Json.h"
#include "core/support/Url.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

namespace pellans {

// What every request to Linear's GraphQL API shares: the endpoint, the request body and the
// reading of answers (strict JSON, dates with or without fractional seconds).
namespace LinearAPI {

// Linear's GraphQL endpoint.
const Url& endpoint();

// The body of every GraphQL request.
using Body = GraphQLRequestBody;

// A POST of the body to the endpoint with the given Authorization value exactly as it
// stands, a JSON content type and a 60-second time-out.
HTTPRequest request(const QString& authorization, const Body& body);

// The JSON document of an answer's body; text that is not JSON fails as a DecodeError.
QJsonValue parse(const QByteArray& body);

// A date of a Linear answer: ISO 8601 text with fractional seconds, or else without them.
// Anything else fails the whole answer.
QDateTime requiredDate(const JsonObjectReader& reader, QLatin1StringView key);
std::optional<QDateTime> optionalDate(const JsonObjectReader& reader, QLatin1StringView key);

// Whether the "extensions" of one GraphQL error say that the Authorization value was not
// accepted: the code "AUTHENTICATION_ERROR", or the type "authentication error", with which
// Linear answers an unknown API key (and the status 400, without a code). Extensions of any
// other shape say nothing.
bool isAuthenticationError(const QJsonValue& extensions);

// Whether any error of an answer's body is an authentication error. A body that is not JSON,
// or whose errors have another shape, names none.
bool namesAuthenticationError(const QByteArray& body);

} // namespace LinearAPI

} // namespace pellans
