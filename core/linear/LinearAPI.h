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

} // namespace LinearAPI

} // namespace pellans
