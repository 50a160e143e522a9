#pragma once

// Reading JSON text with simdjson's On Demand parser, for the stored file's fast path.
//
// On Demand checks only what it is asked to read and skips the rest unchecked, so every value
// is read to its end here, unknown ones included (skip()): a document read here is one that
// QJsonDocument reads alike. Whatever is not expected throws JsonTextRefused, and the caller
// leaves the bytes to the ordinary reader.

#include "core/persistence/JsonText.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <simdjson.h>

#include <string_view>
#include <utility>

namespace pellans::jsontext {

using Value = simdjson::ondemand::value;

// Containers nested deeper than this below where value() or skip() starts are left to the
// ordinary reader: QJsonDocument refuses documents nested deeper than 1024 levels, so a file
// read here could otherwise be one the ordinary reader refuses, and the recursion stays
// bounded.
inline constexpr int maxNesting = 256;

[[noreturn]] void refuse();

// The value of a simdjson result; refused on any error.
template <typename T>
T take(simdjson::simdjson_result<T>&& result) {
    T value{};
    if (std::move(result).get(value) != simdjson::SUCCESS)
        refuse();
    return value;
}

// A text as QJsonDocument reads it; one that opens with a byte-order mark (which
// QJsonDocument drops) is refused.
QString text(std::string_view utf8);
// The UTF-8 bytes of a string value. Text without escapes is taken as it stands in the
// document, which simdjson's first pass has checked (UTF-8, no control characters, closed);
// other text is unescaped, and checked, by simdjson.
std::string_view utf8(Value value);
QString string(Value value);
// Whether every byte is ASCII.
bool isAscii(std::string_view bytes);
// A whole number without fraction or exponent, of at most 18 digits.
qint64 integer(Value value);
bool boolean(Value value);
// Consumes a null and answers true when the value is null.
bool skipNull(Value& value);
// Any value, as QJsonDocument would read it.
QJsonValue value(Value value, int depth = 0);
// Reads any value to its end and drops it.
void skip(Value value, int depth = 0);

// The unescaped UTF-8 text of a member's key. A key without escapes is taken as it stands:
// every string of the document is closed (simdjson's first pass checked that), so the scan
// ends inside it.
inline std::string_view keyOf(simdjson::ondemand::field& field) {
    const char* const begin = field.key().raw();
    const char* at = begin;
    while (*at != '"' && *at != '\\')
        ++at;
    if (*at == '"')
        return std::string_view(begin, std::size_t(at - begin));
    return take(field.unescaped_key());
}

// Calls f(key, value) for every member of an object, in the text's order; the key is the
// unescaped UTF-8 text.
template <typename F>
void forEachMember(Value object, F&& f) {
    simdjson::ondemand::object members = take(object.get_object());
    for (auto member : members) {
        simdjson::ondemand::field field = take(std::move(member));
        const std::string_view key = keyOf(field);
        f(key, field.value());
    }
}

// Calls f(value) for every element of an array.
template <typename F>
void forEachElement(Value array, F&& f) {
    simdjson::ondemand::array elements = take(array.get_array());
    for (auto element : elements)
        f(take(std::move(element)));
}

// Calls f(value) for every element of an array, after telling `reserve` how many there
// are.
template <typename R, typename F>
void forEachElement(Value array, R&& reserve, F&& f) {
    simdjson::ondemand::array elements = take(array.get_array());
    reserve(take(elements.count_elements()));
    for (auto element : elements)
        f(take(std::move(element)));
}

// One document being read: the text with the padding simdjson reads beyond its end, the
// parser, and the iteration.
class Document {
public:
    // Reads a copy of the text.
    explicit Document(QByteArrayView text);
    // Reads the padded text in place; it must outlive the document.
    explicit Document(simdjson::padded_string_view text);

    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The top-level object or array.
    Value root();
    // Only whitespace is left after the top-level value.
    void finish();

private:
    void start(simdjson::padded_string_view text);

    simdjson::padded_string copy_;
    simdjson::ondemand::parser parser_;
    simdjson::ondemand::document document_;
};

} // namespace pellans::jsontext
