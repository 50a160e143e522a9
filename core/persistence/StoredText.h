#pragma once

// Writing and reading stored values straight to and from JSON text, for the values the
// stored file holds thousands of (items, notification threads). They use the same field
// lists as the values' JSON codecs (StoredFields), and produce and accept exactly what the
// codecs do; anything unexpected is refused (JsonTextRefused) and left to the codecs.

#include "core/model/StoredFields.h"
#include "core/persistence/JsonText.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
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

inline void read(JsonTextReader& r, QString& value) {
    value = r.string();
}
inline void read(JsonTextReader& r, bool& value) {
    value = r.boolean();
}
inline void read(JsonTextReader& r, qint64& value) {
    value = r.integer();
}
inline void read(JsonTextReader& r, QDateTime& value) {
    auto date = parseIsoDate(r.string());
    if (!date)
        throw JsonTextRefused();
    value = std::move(*date);
}
inline void read(JsonTextReader& r, Url& value) {
    value = Url(r.string());
    if (!value.isValid())
        throw JsonTextRefused();
}
template <HasEnumTexts E>
void read(JsonTextReader& r, E& value) {
    const auto found = enumFromText<E>(r.string());
    if (!found)
        throw JsonTextRefused();
    value = *found;
}
template <typename T>
void read(JsonTextReader& r, QList<T>& values);
template <HasStoredFields T>
void read(JsonTextReader& r, T& value);
template <typename T>
requires(!HasStoredFields<T> && !HasEnumTexts<T>) void read(JsonTextReader& r, T& value) {
    try {
        value = JsonCodec<T>::decode(r.value(), JsonPath());
    } catch (const DecodeError&) {
        throw JsonTextRefused();
    }
}

template <typename T>
void read(JsonTextReader& r, QList<T>& values) {
    values.clear();
    r.beginArray();
    while (r.nextElement()) {
        T value{};
        read(r, value);
        values.append(std::move(value));
    }
}

// A member: null is refused for a required one (the codec reports it) and absent for an
// optional one.
template <typename T>
void readMember(JsonTextReader& r, T& value) {
    if (r.skipNull())
        throw JsonTextRefused();
    read(r, value);
}
template <typename T>
void readMember(JsonTextReader& r, std::optional<T>& value) {
    if (r.skipNull()) {
        value.reset();
        return;
    }
    T read_{};
    read(r, read_);
    value = std::move(read_);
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
    int indexOf(QByteArrayView key) const {
        int low = 0;
        int high = count - 1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            const QByteArrayView candidate(keys[std::size_t(middle)].data(),
                                           keys[std::size_t(middle)].size());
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

template <HasStoredFields T>
void read(JsonTextReader& r, T& value) {
    static const FieldTable<T> table;
    value = T{};
    std::uint64_t seen = 0;
    QByteArrayView key;
    r.beginObject();
    while (r.nextKey(key)) {
        const int index = table.indexOf(key);
        if (index < 0) {
            r.skipValue();
            continue;
        }
        const std::uint64_t bit = std::uint64_t(1) << index;
        if (seen & bit)
            throw JsonTextRefused();
        seen |= bit;
        int position = 0;
        StoredFields<T>::visit(
            [&](QLatin1StringView, auto& member) {
                if (position++ == index)
                    readMember(r, member);
            },
            value);
    }
    if ((seen & table.required) != table.required)
        throw JsonTextRefused();
}

} // namespace pellans::storedtext
