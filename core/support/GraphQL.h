#pragma once

#include "core/support/Json.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace pellans {

// One GraphQL variable value: a string or a 64-bit integer, written as the bare JSON value.
struct GraphQLVariable {
    std::variant<QString, qint64> value;

    static GraphQLVariable string(QString text) { return {std::move(text)}; }
    static GraphQLVariable integer(qint64 number) { return {number}; }

    friend bool operator==(const GraphQLVariable&, const GraphQLVariable&) = default;
};

// The body of every GraphQL request, to GitHub and to Linear alike. Without variables the
// member is left out entirely.
struct GraphQLRequestBody {
    QString query;
    std::optional<QMap<QString, GraphQLVariable>> variables;

    // The compact JSON text sent as the request body.
    QByteArray encoded() const;

    friend bool operator==(const GraphQLRequestBody&, const GraphQLRequestBody&) = default;
};

template <>
struct JsonCodec<GraphQLVariable> {
    static QJsonValue encode(const GraphQLVariable& value);
    static GraphQLVariable decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<GraphQLRequestBody> {
    static QJsonValue encode(const GraphQLRequestBody& value);
    static GraphQLRequestBody decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
