/*
 * Holds the non-template parts of the JSON layer: error paths, JSON type names, raising
 * DecodeError of the right kind, the strict decoders of scalars, URLs and dates, and the object
 * reader's member checks. Each decoder checks the JSON type first and throws with the value's
 * path, so a failure names the key or index that caused it.
 */
#include "core/support/Json.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace pellans {

JsonPath JsonPath::key(QAnyStringView key) const {
    // At the top level the key starts the path with no dot: an empty path then "items" gives
    // "items", and "items" then "url" gives "items.url".
    if (text_.isEmpty())
        return JsonPath(key.toString());
    return JsonPath(text_ % u'.' % key.toString());
}

JsonPath JsonPath::index(qsizetype index) const {
    // An index attaches without a dot: "items" and 2 give "items[2]".
    return JsonPath(text_ % u'[' % QString::number(index) % u']');
}

QString jsonTypeName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return u"a boolean"_s;
    case QJsonValue::Double:
        return u"a number"_s;
    case QJsonValue::String:
        return u"a string"_s;
    case QJsonValue::Array:
        return u"an array"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    // Undefined is what a missing object member reads as.
    case QJsonValue::Undefined:
        break;
    }
    return u"nothing"_s;
}

void throwTypeMismatch(const JsonPath& path, const QString& expected, const QJsonValue& found) {
    // Null and undefined raise valueNotFound rather than typeMismatch, matching what required()
    // reports for a null member.
    if (found.isNull() || found.isUndefined())
        throw DecodeError(DecodeError::Kind::valueNotFound, path.text(),
                          u"Expected "_s % expected % u" but found null instead."_s);
    throw DecodeError(DecodeError::Kind::typeMismatch, path.text(),
                      u"Expected "_s % expected % u" but found "_s % jsonTypeName(found) %
                          u" instead."_s);
}

void throwDataCorrupted(const JsonPath& path, const QString& description) {
    throw DecodeError(DecodeError::Kind::dataCorrupted, path.text(), description);
}

QString JsonCodec<QString>::decode(const QJsonValue& json, const JsonPath& path) {
    if (!json.isString())
        throwTypeMismatch(path, u"a string"_s, json);
    return json.toString();
}

bool JsonCodec<bool>::decode(const QJsonValue& json, const JsonPath& path) {
    if (!json.isBool())
        throwTypeMismatch(path, u"a boolean"_s, json);
    return json.toBool();
}

qint64 JsonCodec<qint64>::decode(const QJsonValue& json, const JsonPath& path) {
    if (!json.isDouble())
        throwTypeMismatch(path, u"an integer"_s, json);
    // QJsonValue keeps integers that fit in 64 bits exactly; toInteger() checks that.
    const double number = json.toDouble();
    // NaN, infinities and fractions fail before conversion, e.g. 1.5.
    if (!std::isfinite(number) || std::trunc(number) != number)
        throwDataCorrupted(path, u"Parsed JSON number <"_s % QString::number(number) %
                                     u"> does not fit in an integer."_s);
    // toInteger() answers the fallback when the number is not a whole value that fits in 64 bits;
    // using the minimum as the fallback lets the one number equal to it be told apart by its
    // double value.
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 value = json.toInteger(sentinel);
    if (value == sentinel && number != double(sentinel))
        throwDataCorrupted(path, u"Parsed JSON number <"_s % QString::number(number) %
                                     u"> does not fit in an integer."_s);
    return value;
}

int JsonCodec<int>::decode(const QJsonValue& json, const JsonPath& path) {
    const qint64 value = JsonCodec<qint64>::decode(json, path);
    // Narrows the 64-bit result: 3000000000 is whole but above the int maximum, so it fails as
    // dataCorrupted.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throwDataCorrupted(path, u"Parsed JSON number <"_s % QString::number(value) %
                                     u"> does not fit in an integer."_s);
    return int(value);
}

double JsonCodec<double>::decode(const QJsonValue& json, const JsonPath& path) {
    if (!json.isDouble())
        throwTypeMismatch(path, u"a number"_s, json);
    return json.toDouble();
}

Url JsonCodec<Url>::decode(const QJsonValue& json, const JsonPath& path) {
    Url url(JsonCodec<QString>::decode(json, path));
    // Text that Url rejects is dataCorrupted, not typeMismatch, since the JSON type was right.
    if (!url.isValid())
        throwDataCorrupted(path, u"Invalid URL string."_s);
    return url;
}

QDateTime JsonCodec<QDateTime>::decode(const QJsonValue& json, const JsonPath& path) {
    const QString text = JsonCodec<QString>::decode(json, path);
    // Only the whole-seconds form reads here: "...:00.250Z" fails as dataCorrupted.
    if (auto date = parseIsoDate(text))
        return *date;
    throwDataCorrupted(path, u"Expected date string to be ISO8601-formatted."_s);
}

JsonObjectReader::JsonObjectReader(const QJsonValue& json, JsonPath path)
    : path_(std::move(path)) {
    // path_ is already set here, so the mismatch error names this object's location.
    if (!json.isObject())
        throwTypeMismatch(path_, u"an object"_s, json);
    object_ = json.toObject();
}

JsonObjectReader::JsonObjectReader(QJsonObject object, JsonPath path)
    : object_(std::move(object))
    , path_(std::move(path)) {}

bool JsonObjectReader::has(QLatin1StringView key) const {
    const QJsonValue json = object_.value(key);
    // A null member counts as absent, as optional() treats it.
    return !json.isUndefined() && !json.isNull();
}

QJsonValue JsonObjectReader::requiredValue(QLatin1StringView key) const {
    const QJsonValue json = object_.value(key);
    // A missing key is keyNotFound and a null one valueNotFound, both with the member's path, e.g.
    // "items.url".
    if (json.isUndefined())
        throw DecodeError(DecodeError::Kind::keyNotFound, pathOf(key).text(),
                          u"No value associated with key \""_s % key % u"\"."_s);
    if (json.isNull())
        throw DecodeError(DecodeError::Kind::valueNotFound, pathOf(key).text(),
                          u"Expected a value for key \""_s % key % u"\" but found null instead."_s);
    return json;
}

} // namespace pellans
