#pragma once

// Writing and reading stored values straight to and from JSON text, for the values the
// stored file holds thousands of (items, notification threads). They use the same field
// lists as the values' JSON codecs (StoredFields), and produce and accept exactly what the
// codecs do; anything unexpected is refused (JsonTextRefused) and left to the codecs.
// Reading goes through simdjson's On Demand parser (JsonTextReading).

#include "core/model/StoredFields.h"
#include "core/persistence/JsonText.h"
#include "core/persistence/JsonTextReading.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace pellans::storedtext {

// ---- Writing ----

inline void write(JsonTextWriter& w, const QString& value) {
    w.string(value);
}
inline void write(JsonTextWriter& w, bool value) {
    w.boolean(value);
}
inline void write(JsonTextWriter& w, qint64 value) {
    w.integer(value);
}
inline void write(JsonTextWriter& w, const QDateTime& value) {
    w.string(formatIsoDate(value));
}
inline void write(JsonTextWriter& w, const Url& value) {
    w.string(value.text());
}
template <HasEnumTexts E>
void write(JsonTextWriter& w, E value) {
    w.string(enumText(value));
}
template <typename T>
void write(JsonTextWriter& w, const QList<T>& values);
template <typename T>
void write(JsonTextWriter& w, const QMap<QString, T>& values);
template <HasStoredFields T>
void write(JsonTextWriter& w, const T& value);
// Values without a field list go through their codec.
template <typename T>
requires(!HasStoredFields<T> && !HasEnumTexts<T>) void write(JsonTextWriter& w, const T& value) {
    w.value(JsonCodec<T>::encode(value));
}

template <typename T>
void write(JsonTextWriter& w, const QList<T>& values) {
    w.beginArray();
    for (const T& value : values)
        write(w, value);
    w.endArray();
}

// A map's keys are in the order of a JSON object's members: by their UTF-16 code units.
template <typename T>
void write(JsonTextWriter& w, const QMap<QString, T>& values) {
    w.beginObject();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        w.key(it.key());
        write(w, it.value());
    }
    w.endObject();
}

struct FieldWriter {
    JsonTextWriter& w;
    template <typename T>
    void operator()(QLatin1StringView key, const T& value) const {
        w.key(key);
        write(w, value);
    }
    template <typename T>
    void operator()(QLatin1StringView key, const std::optional<T>& value) const {
        if (value) {
            w.key(key);
            write(w, *value);
        }
    }
};

template <HasStoredFields T>
void write(JsonTextWriter& w, const T& value) {
    w.beginObject();
    StoredFields<T>::visit(FieldWriter{w}, value);
    w.endObject();
}

// ---- Reading ----

using jsontext::Value;

inline void read(Value v, QString& value) {
    value = jsontext::string(v);
}
inline void read(Value v, bool& value) {
    value = jsontext::boolean(v);
}
inline void read(Value v, qint64& value) {
    value = jsontext::integer(v);
}
inline void read(Value v, QDateTime& value) {
    // A date is ASCII; any other text is no date.
    const std::string_view text = jsontext::utf8(v);
    if (!jsontext::isAscii(text))
        throw JsonTextRefused();
    auto date = parseIsoDate(QLatin1StringView(text.data(), qsizetype(text.size())));
    if (!date)
        throw JsonTextRefused();
    value = std::move(*date);
}
inline void read(Value v, Url& value) {
    value = Url(jsontext::string(v));
    if (!value.isValid())
        throw JsonTextRefused();
}
template <HasEnumTexts E>
void read(Value v, E& value) {
    // The stored texts are ASCII; any other text matches none of them.
    const std::string_view text = jsontext::utf8(v);
    if (!jsontext::isAscii(text))
        throw JsonTextRefused();
    const auto found = enumFromText<E>(QLatin1StringView(text.data(), qsizetype(text.size())));
    if (!found)
        throw JsonTextRefused();
    value = *found;
}
template <typename T>
void read(Value v, QMap<QString, T>& values);
template <typename T>
void read(Value v, QList<T>& values);
template <HasStoredFields T>
void read(Value v, T& value);
template <typename T>
requires(!HasStoredFields<T> && !HasEnumTexts<T>) void read(Value v, T& value) {
    try {
        value = JsonCodec<T>::decode(jsontext::value(v), JsonPath());
    } catch (const DecodeError&) {
        throw JsonTextRefused();
    }
}

template <typename T>
void read(Value v, QMap<QString, T>& values) {
    values.clear();
    jsontext::forEachMember(v, [&](std::string_view key, Value member) {
        QString name = jsontext::text(key);
        // A repeated key is left to the codecs, which decide which one counts.
        if (values.contains(name))
            throw JsonTextRefused();
        read(member, values[std::move(name)]);
    });
}

template <typename T>
void read(Value v, QList<T>& values) {
    values.clear();
    jsontext::forEachElement(
        v, [&](std::size_t count) { values.reserve(qsizetype(count)); },
        [&](Value element) { read(element, values.emplaceBack()); });
}

// A member: null is refused for a required one (the codec reports it) and absent for an
// optional one.
template <typename T>
void readMember(Value v, T& value) {
    if (jsontext::skipNull(v))
        throw JsonTextRefused();
    read(v, value);
}
template <typename T>
void readMember(Value v, std::optional<T>& value) {
    if (jsontext::skipNull(v)) {
        value.reset();
        return;
    }
    read(v, value.emplace());
}

// The keys of a field list, in order, and which of them are required.
template <HasStoredFields T>
struct FieldTable {
    std::array<QLatin1StringView, 64> keys{};
    int count = 0;
    std::uint64_t required = 0;

    FieldTable() {
        T probe{};
        StoredFields<T>::visit(
            [this](QLatin1StringView key, const auto& member) {
                keys[std::size_t(count)] = key;
                if (!isOptional(member))
                    required |= std::uint64_t(1) << count;
                ++count;
            },
            probe);
    }

    template <typename M>
    static bool isOptional(const std::optional<M>&) {
        return true;
    }
    template <typename M>
    static bool isOptional(const M&) {
        return false;
    }

    // The field with that key (the keys are in ascending order); -1 for none.
    int indexOf(std::string_view key) const {
        int low = 0;
        int high = count - 1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            const std::string_view candidate(keys[std::size_t(middle)].data(),
                                             std::size_t(keys[std::size_t(middle)].size()));
            const int order = candidate.compare(key);
            if (order == 0)
                return middle;
            if (order < 0)
                low = middle + 1;
            else
                high = middle - 1;
        }
        return -1;
    }
};

// Reads into a value that holds its defaults.
template <HasStoredFields T>
void read(Value v, T& value) {
    static const FieldTable<T> table;
    std::uint64_t seen = 0;
    jsontext::forEachMember(v, [&](std::string_view key, Value member) {
        const int index = table.indexOf(key);
        if (index < 0) {
            jsontext::skip(member);
            return;
        }
        const std::uint64_t bit = std::uint64_t(1) << index;
        if (seen & bit)
            throw JsonTextRefused();
        seen |= bit;
        int position = 0;
        StoredFields<T>::visit(
            [&](QLatin1StringView, auto& field) {
                if (position++ == index)
                    readMember(member, field);
            },
            value);
    });
    if ((seen & table.required) != table.required)
        throw JsonTextRefused();
}

} // namespace pellans::storedtext
