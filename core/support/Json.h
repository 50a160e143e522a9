#pragma once

// Strict reading and plain writing of the project's JSON forms.
//
// Every value with a JSON form specialises JsonCodec<T>:
//
//     template <> struct JsonCodec<Author> {
//         static QJsonValue encode(const Author& value);
//         static Author decode(const QJsonValue& json, const JsonPath& path);
//     };
//
// Reading is strict: a required key that is missing or null, a value of the wrong JSON
// type, an unusable URL or date, or an enumeration text that is none of its stored
// texts throws DecodeError with the path of the failing value. Unknown keys are
// ignored. Optional fields are left out when absent, never written as null, and read
// as absent when missing or null.

#include "core/support/Error.h"
#include "core/support/IsoDate.h"
#include "core/support/Url.h"

#include <QAnyStringView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace pellans {

// Where a value sits inside a document, for error messages: "pellanStates.issues.items[2].url".
class JsonPath {
public:
    JsonPath() = default;
    explicit JsonPath(QString text)
        : text_(std::move(text)) {}

    JsonPath key(QAnyStringView key) const;
    JsonPath index(qsizetype index) const;
    const QString& text() const noexcept { return text_; }

private:
    QString text_;
};

[[noreturn]] void throwTypeMismatch(const JsonPath& path, const QString& expected,
                                    const QJsonValue& found);
[[noreturn]] void throwDataCorrupted(const JsonPath& path, const QString& description);

// The name of a JSON value's type, for error descriptions.
QString jsonTypeName(const QJsonValue& value);

template <typename T>
struct JsonCodec;

// Stored texts of an enumeration: specialise with a table of (case, text) pairs.
//
//     template <> struct EnumTexts<ItemState> {
//         static constexpr std::array<std::pair<ItemState, std::u16string_view>, 4> table{{...}};
//     };
template <typename E>
struct EnumTexts;

template <typename E>
concept HasEnumTexts = requires {
    EnumTexts<E>::table;
};

template <HasEnumTexts E>
QString enumText(E value) {
    for (const auto& [entry, text] : EnumTexts<E>::table) {
        if (entry == value)
            return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                        qsizetype(text.size()));
    }
    return {};
}

// The case whose stored text equals `text` exactly; nothing for any other text.
template <HasEnumTexts E>
std::optional<E> enumFromText(QStringView text) {
    for (const auto& [entry, stored] : EnumTexts<E>::table) {
        if (text == QStringView(stored.data(), qsizetype(stored.size())))
            return entry;
    }
    return std::nullopt;
}

// The same for a text of single bytes, read as Latin-1.
template <HasEnumTexts E>
std::optional<E> enumFromText(QLatin1StringView text) {
    for (const auto& [entry, stored] : EnumTexts<E>::table) {
        if (qsizetype(stored.size()) != text.size())
            continue;
        qsizetype i = 0;
        while (i < text.size() && stored[std::size_t(i)] == char16_t(uchar(text[i].toLatin1())))
            ++i;
        if (i == text.size())
            return entry;
    }
    return std::nullopt;
}

// Every case in declaration order.
template <HasEnumTexts E>
auto enumCases() {
    std::array<E, EnumTexts<E>::table.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = EnumTexts<E>::table[i].first;
    return cases;
}

template <typename T>
QJsonValue toJson(const T& value) {
    return JsonCodec<T>::encode(value);
}

template <typename T>
T fromJson(const QJsonValue& json, const JsonPath& path = {}) {
    return JsonCodec<T>::decode(json, path);
}

// ---- Codecs of the basic types ----

template <>
struct JsonCodec<QString> {
    static QJsonValue encode(const QString& value) { return value; }
    static QString decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<bool> {
    static QJsonValue encode(bool value) { return value; }
    static bool decode(const QJsonValue& json, const JsonPath& path);
};

// Integers must be whole JSON numbers within range; 1.5 does not read as an integer.
template <>
struct JsonCodec<qint64> {
    static QJsonValue encode(qint64 value) { return value; }
    static qint64 decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<int> {
    static QJsonValue encode(int value) { return value; }
    static int decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<double> {
    static QJsonValue encode(double value) { return value; }
    static double decode(const QJsonValue& json, const JsonPath& path);
};

// A URL is its absolute text.
template <>
struct JsonCodec<Url> {
    static QJsonValue encode(const Url& value) { return value.text(); }
    static Url decode(const QJsonValue& json, const JsonPath& path);
};

// A date is ISO 8601 text in UTC with whole seconds and "Z" (the stored file's form).
template <>
struct JsonCodec<QDateTime> {
    static QJsonValue encode(const QDateTime& value) { return formatIsoDate(value); }
    static QDateTime decode(const QJsonValue& json, const JsonPath& path);
};

template <HasEnumTexts E>
struct JsonCodec<E> {
    static QJsonValue encode(E value) { return enumText(value); }
    static E decode(const QJsonValue& json, const JsonPath& path) {
        const QString text = JsonCodec<QString>::decode(json, path);
        if (const auto value = enumFromText<E>(text))
            return *value;
        throwDataCorrupted(path, QStringLiteral("Cannot initialize from invalid value ") + text);
    }
};

template <typename T>
struct JsonCodec<QList<T>> {
    static QJsonValue encode(const QList<T>& values) {
        QJsonArray array;
        for (const T& value : values)
            array.append(JsonCodec<T>::encode(value));
        return array;
    }
    static QList<T> decode(const QJsonValue& json, const JsonPath& path) {
        if (!json.isArray())
            throwTypeMismatch(path, QStringLiteral("an array"), json);
        const QJsonArray array = json.toArray();
        QList<T> values;
        values.reserve(array.size());
        qsizetype i = 0;
        for (const QJsonValue& element : array) {
            values.append(JsonCodec<T>::decode(element, path.index(i)));
            ++i;
        }
        return values;
    }
};

// A map with text keys is a JSON object.
template <typename T>
struct JsonCodec<QMap<QString, T>> {
    static QJsonValue encode(const QMap<QString, T>& values) {
        QJsonObject object;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            object.insert(it.key(), JsonCodec<T>::encode(it.value()));
        return object;
    }
    static QMap<QString, T> decode(const QJsonValue& json, const JsonPath& path) {
        if (!json.isObject())
            throwTypeMismatch(path, QStringLiteral("an object"), json);
        const QJsonObject object = json.toObject();
        QMap<QString, T> values;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            values.insert(it.key(), JsonCodec<T>::decode(it.value(), path.key(it.key())));
        return values;
    }
};

// A map with URL keys is a JSON object whose member names are the URLs' texts; a
// member name that is not an absolute URL fails.
template <typename T>
struct JsonCodec<QMap<Url, T>> {
    static QJsonValue encode(const QMap<Url, T>& values) {
        QJsonObject object;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            object.insert(it.key().text(), JsonCodec<T>::encode(it.value()));
        return object;
    }
    static QMap<Url, T> decode(const QJsonValue& json, const JsonPath& path) {
        if (!json.isObject())
            throwTypeMismatch(path, QStringLiteral("an object"), json);
        const QJsonObject object = json.toObject();
        QMap<Url, T> values;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            Url url(it.key());
            if (!url.isValid())
                throwDataCorrupted(path.key(it.key()), QStringLiteral("Invalid URL string."));
            values.insert(std::move(url), JsonCodec<T>::decode(it.value(), path.key(it.key())));
        }
        return values;
    }
};

// ---- Objects ----

// Reads the members of one JSON object. Construction fails unless the value is an object.
class JsonObjectReader {
public:
    JsonObjectReader(const QJsonValue& json, JsonPath path);
    explicit JsonObjectReader(QJsonObject object, JsonPath path = {});

    const QJsonObject& object() const noexcept { return object_; }
    const JsonPath& path() const noexcept { return path_; }
    JsonPath pathOf(QAnyStringView key) const { return path_.key(key); }

    // The member as it stands (undefined when missing).
    QJsonValue value(QLatin1StringView key) const { return object_.value(key); }
    // The member is there and not null.
    bool has(QLatin1StringView key) const;

    // A required member: missing gives keyNotFound, null gives valueNotFound.
    template <typename T>
    T required(QLatin1StringView key) const {
        return JsonCodec<T>::decode(requiredValue(key), pathOf(key));
    }

    // An optional member: missing or null gives nothing; any other value must decode.
    template <typename T>
    std::optional<T> optional(QLatin1StringView key) const {
        const QJsonValue json = object_.value(key);
        if (json.isUndefined() || json.isNull())
            return std::nullopt;
        return JsonCodec<T>::decode(json, pathOf(key));
    }

    // An optional member with a value for missing or null.
    template <typename T>
    T optional(QLatin1StringView key, T fallback) const {
        auto value = optional<T>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

    // The member's value, failing like required() when missing or null.
    QJsonValue requiredValue(QLatin1StringView key) const;

private:
    QJsonObject object_;
    JsonPath path_;
};

// Builds one JSON object.
class JsonObjectWriter {
public:
    template <typename T>
    JsonObjectWriter& set(QLatin1StringView key, const T& value) {
        object_.insert(key, JsonCodec<T>::encode(value));
        return *this;
    }

    // Writes the member only when the value is present.
    template <typename T>
    JsonObjectWriter& setIfPresent(QLatin1StringView key, const std::optional<T>& value) {
        if (value)
            object_.insert(key, JsonCodec<T>::encode(*value));
        return *this;
    }

    JsonObjectWriter& setJson(QLatin1StringView key, QJsonValue value) {
        object_.insert(key, std::move(value));
        return *this;
    }

    QJsonObject object() const { return object_; }

private:
    QJsonObject object_;
};

} // namespace pellans
