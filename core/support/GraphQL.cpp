/*
 * JSON codecs for GraphQL request bodies. A body encodes to an object with "query" and, only when
 * present, "variables", whose values are bare strings or integers. encoded() renders that object
 * as compact JSON text.
 */
#include "core/support/GraphQL.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace pellans {

QByteArray GraphQLRequestBody::encoded() const {
    return QJsonDocument(JsonCodec<GraphQLRequestBody>::encode(*this).toObject())
        .toJson(QJsonDocument::Compact);
}

QJsonValue JsonCodec<GraphQLVariable>::encode(const GraphQLVariable& value) {
    if (const auto* text = std::get_if<QString>(&value.value))
        return *text;
    // The variant holds only QString or qint64, so a value that is not a string is an integer.
    return std::get<qint64>(value.value);
}

GraphQLVariable JsonCodec<GraphQLVariable>::decode(const QJsonValue& json, const JsonPath& path) {
    if (json.isString())
        return GraphQLVariable::string(json.toString());
    // A JSON number goes through the integer codec, so 1.5 fails with dataCorrupted rather than
    // reading as a variable.
    if (json.isDouble())
        return GraphQLVariable::integer(JsonCodec<qint64>::decode(json, path));
    throwTypeMismatch(path, u"a string or an integer"_s, json);
}

QJsonValue JsonCodec<GraphQLRequestBody>::encode(const GraphQLRequestBody& value) {
    return JsonObjectWriter()
        .set("query"_L1, value.query)
        .setIfPresent("variables"_L1, value.variables)
        .object();
}

GraphQLRequestBody JsonCodec<GraphQLRequestBody>::decode(const QJsonValue& json,
                                                         const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return GraphQLRequestBody{reader.required<QString>("query"_L1),
                              reader.optional<QMap<QString, GraphQLVariable>>("variables"_L1)};
}

} // namespace pellans
