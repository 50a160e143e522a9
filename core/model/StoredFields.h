#pragma once

// The stored fields of a value, listed once.
//
// A type that specialises StoredFields lists its JSON members in one place, in ascending key
// order (the order of the stored file, whose objects keep their members sorted):
//
//     template <> struct StoredFields<Label> {
//         static constexpr bool defined = true;
//         template <typename Visit, typename Value> static void visit(Visit&& visit, Value& v) {
//             visit("color"_L1, v.color);
//             visit("name"_L1, v.name);
//         }
//     };
//
// A member of type std::optional<T> is optional (left out when absent, absent when missing
// or null); any other member is required. Its JsonCodec is then encodeFields/decodeFields,
// and the stored file's fast reader and writer use the same list.

#include "core/support/Json.h"

#include <QLatin1StringView>

#include <optional>

namespace pellans {

template <typename T>
struct StoredFields;

template <typename T>
concept HasStoredFields = requires {
    StoredFields<T>::defined;
};

namespace detail {

struct FieldsToJson {
    JsonObjectWriter& writer;
    template <typename T>
    void operator()(QLatin1StringView key, const T& value) const {
        writer.set(key, value);
    }
    template <typename T>
    void operator()(QLatin1StringView key, const std::optional<T>& value) const {
        writer.setIfPresent(key, value);
    }
};

struct FieldsFromJson {
    const JsonObjectReader& reader;
    template <typename T>
    void operator()(QLatin1StringView key, T& value) const {
        value = reader.required<T>(key);
    }
    template <typename T>
    void operator()(QLatin1StringView key, std::optional<T>& value) const {
        value = reader.optional<T>(key);
    }
};

} // namespace detail

template <HasStoredFields T>
QJsonValue encodeFields(const T& value) {
    JsonObjectWriter writer;
    StoredFields<T>::visit(detail::FieldsToJson{writer}, value);
    return writer.object();
}

template <HasStoredFields T>
T decodeFields(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    T value{};
    StoredFields<T>::visit(detail::FieldsFromJson{reader}, value);
    return value;
}

} // namespace pellans
