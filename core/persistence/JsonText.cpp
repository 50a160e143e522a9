/*
 * Writes and reads JSON text directly, without a QJsonDocument in between. The writer appends to
 * one byte buffer and tracks three things: the nesting depth, whether the innermost container has
 * a member yet, and whether a key is waiting for its value. Each key or value writes its own
 * separator and indent, except a value that follows a key. The reading functions wrap simdjson's
 * On Demand calls, and any error or unexpected input becomes JsonTextRefused through refuse() or
 * take(). value() builds a QJsonValue, and skip() reads a value to its end and drops it. A
 * Document checks the whole text when it starts, root() gives the top value, and finish() refuses
 * trailing text.
 */
#include "core/persistence/JsonText.h"

#include "core/persistence/JsonTextReading.h"

#include <QCborValue>
#include <QJsonArray>
#include <QLocale>

#include <limits>

namespace pellans {

// ---- Writing ----

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// UTF-16 code units D800 to DBFF are high surrogates; the upper bound is exclusive.
bool isHighSurrogate(char16_t u) {
    return u >= 0xd800 && u < 0xdc00;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xdc00 && u < 0xe000;
}

} // namespace

// The top-level "{\n" is already written and depth starts at 1, so callers write the top object's
// members directly. The buffer reserves 64 KiB up front because the whole file passes through it.
JsonTextWriter::JsonTextWriter() {
    out_.reserve(1 << 16);
    out_.append("{\n");
}

void JsonTextWriter::indent() {
    out_.append(qsizetype(4) * depth_, ' ');
}

// A value after a key stays on the key's line after ": ", so it gets no separator. Any other value
// gets ",\n" after an earlier sibling, then its indent. For example, the second element of an
// array at depth 2 gets ",\n" and 8 spaces.
void JsonTextWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!empty_)
        out_.append(",\n");
    indent();
    empty_ = false;
}

// The bracket sits where a value would. Members then start one level deeper with empty_ set, so
// the first member gets no comma.
void JsonTextWriter::open(const char* bracket) {
    beforeValue();
    out_.append(bracket);
    out_.append('\n');
    ++depth_;
    empty_ = true;
}

// An empty container gets no extra newline, so it comes out as the bracket, a newline, and the
// closing bracket at the opener's indent. Setting empty_ afterwards marks the closed container as
// a member of its parent.
void JsonTextWriter::close(char bracket) {
    if (!empty_)
        out_.append('\n');
    --depth_;
    indent();
    out_.append(bracket);
    empty_ = false;
}

void JsonTextWriter::beginObject() {
    open("{");
}

void JsonTextWriter::endObject() {
    close('}');
}

void JsonTextWriter::beginArray() {
    open("[");
}

void JsonTextWriter::endArray() {
    close(']');
}

// This uses the same separator rule as beforeValue. afterKey_ then makes the following value skip
// its own separator and indent.
void JsonTextWriter::key(QStringView key) {
    if (!empty_)
        out_.append(",\n");
    indent();
    out_.append('"');
    escaped(key);
    out_.append("\": ");
    empty_ = false;
    afterKey_ = true;
}

// These bytes go out unescaped, so a quote or control character in such a key would break the
// text.
void JsonTextWriter::key(QLatin1StringView key) {
    if (!empty_)
        out_.append(",\n");
    indent();
    out_.append('"');
    // The keys of the stored types are plain ASCII names.
    out_.append(key.data(), key.size());
    out_.append("\": ");
    empty_ = false;
    afterKey_ = true;
}

void JsonTextWriter::string(QStringView text) {
    beforeValue();
    out_.append('"');
    escaped(text);
    out_.append('"');
}

void JsonTextWriter::integer(qint64 value) {
    beforeValue();
    out_.append(QByteArray::number(value));
}

void JsonTextWriter::boolean(bool value) {
    beforeValue();
    out_.append(value ? "true" : "false");
}

void JsonTextWriter::null() {
    beforeValue();
    out_.append("null");
}

// A number that QCborValue's conversion takes as an integer is written without a fraction. Others
// use the shortest form that reads back as the same double. NaN and infinity, which have no JSON
// form, become null, and so does an undefined value.
void JsonTextWriter::value(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        null();
        break;
    case QJsonValue::Bool:
        boolean(value.toBool());
        break;
    case QJsonValue::Double: {
        const QCborValue number = QCborValue::fromJsonValue(value);
        if (number.isInteger()) {
            integer(number.toInteger());
        } else {
            beforeValue();
            const double d = value.toDouble();
            out_.append(qIsFinite(d) ? QByteArray::number(d, 'g', QLocale::FloatingPointShortest)
                                     : QByteArray("null"));
        }
        break;
    }
    case QJsonValue::String:
        string(value.toString());
        break;
    case QJsonValue::Array: {
        beginArray();
        const QJsonArray array = value.toArray();
        for (const QJsonValue& element : array)
            this->value(element);
        endArray();
        break;
    }
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            key(it.key());
            this->value(it.value());
        }
        endObject();
        break;
    }
    }
}

// The buffer is moved out, so the writer must not be used after this call.
QByteArray JsonTextWriter::finish() {
    if (!empty_)
        out_.append('\n');
    out_.append("}\n");
    return std::move(out_);
}

// As toJson escapes: the quote, the backslash and control characters; other text as UTF-8,
// and a surrogate without its partner as \uXXXX.
void JsonTextWriter::escaped(QStringView text) {
    // This walks UTF-16 code units and encodes UTF-8 by hand. For example, U+00E9 becomes 0xc3
    // 0xa9: 0xc0|(0xe9>>6) and 0x80|(0xe9&0x3f).
    const char16_t* src = text.utf16();
    const char16_t* const end = src + text.size();
    while (src != end) {
        const char16_t u = *src++;
        if (u < 0x80) {
            if (u >= 0x20 && u != 0x22 && u != 0x5c) {
                out_.append(char(u));
                continue;
            }
            out_.append('\\');
            switch (u) {
            case 0x22:
                out_.append('"');
                break;
            case 0x5c:
                out_.append('\\');
                break;
            case 0x08:
                out_.append('b');
                break;
            case 0x0c:
                out_.append('f');
                break;
            case 0x0a:
                out_.append('n');
                break;
            case 0x0d:
                out_.append('r');
                break;
            case 0x09:
                out_.append('t');
                break;
            default:
                out_.append("u00");
                out_.append(hexDigits[u >> 4]);
                out_.append(hexDigits[u & 0xf]);
            }
        } else if (u < 0x800) {
            out_.append(char(0xc0 | (u >> 6)));
            out_.append(char(0x80 | (u & 0x3f)));
        } else if (isHighSurrogate(u) && src != end && isLowSurrogate(*src)) {
            // A valid pair combines into one code point. For example, D83D DE00 gives 0x10000 +
            // (0x3d<<10) + 0x200 = 0x1F600, written as four bytes.
            const char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (*src++ - 0xdc00);
            out_.append(char(0xf0 | (c >> 18)));
            out_.append(char(0x80 | ((c >> 12) & 0x3f)));
            out_.append(char(0x80 | ((c >> 6) & 0x3f)));
            out_.append(char(0x80 | (c & 0x3f)));
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            // A lone surrogate has no UTF-8 form, so it is written as an escape of its own code
            // unit.
            out_.append("\\u");
            out_.append(hexDigits[u >> 12]);
            out_.append(hexDigits[(u >> 8) & 0xf]);
            out_.append(hexDigits[(u >> 4) & 0xf]);
            out_.append(hexDigits[u & 0xf]);
        } else {
            // The rest of the Basic Multilingual Plane takes three bytes.
            out_.append(char(0xe0 | (u >> 12)));
            out_.append(char(0x80 | ((u >> 6) & 0x3f)));
            out_.append(char(0x80 | (u & 0x3f)));
        }
    }
}

// ---- Reading ----

namespace jsontext {

// This is the one throw point: take() and every check refuse through it.
void refuse() {
    throw JsonTextRefused();
}

QString text(std::string_view utf8) {
    // QJsonDocument drops a byte-order mark that opens a text; such text is left to it.
    if (utf8.starts_with("\xEF\xBB\xBF"))
        refuse();
    // simdjson has checked that the document is UTF-8 and that escapes form no lone
    // surrogate.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string_view utf8(Value value) {
    // The raw token can carry whitespace after the closing quote, so that is trimmed before the
    // quotes are checked.
    std::string_view raw = value.raw_json_token();
    while (!raw.empty() &&
           (raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\r' || raw.back() == '\t'))
        raw.remove_suffix(1);
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        const std::string_view inside = raw.substr(1, raw.size() - 2);
        // Nothing to unescape: the value is only stepped over. It must be consumed all the
        // same: On Demand passes over a value left unread leniently (a string followed by a
        // colon counts as a key there), which would let a broken document through.
        if (inside.find('\\') == std::string_view::npos) {
            take(value.get_raw_json_string());
            return inside;
        }
    }
    // Escaped text is unescaped and checked by simdjson.
    return take(value.get_string());
}

QString string(Value value) {
    return text(utf8(value));
}

bool isAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

qint64 integer(Value value) {
    // Fractions, exponents and numbers that may not fit are left to the ordinary reader.
    const std::string_view raw = value.raw_json_token();
    // Only digits after an optional minus are counted. Eighteen digits always fit in qint64. "-12"
    // gives 2 digits. "1.5" passes the count, then get_int64 fails on it and take() refuses.
    std::size_t at = raw.starts_with('-') ? 1 : 0;
    const std::size_t first = at;
    while (at < raw.size() && raw[at] >= '0' && raw[at] <= '9')
        ++at;
    if (at == first || at - first > 18)
        refuse();
    return take(value.get_int64());
}

bool boolean(Value value) {
    return take(value.get_bool());
}

// This takes a reference because is_null consumes the value it tests.
bool skipNull(Value& value) {
    return take(value.is_null());
}

// Every number goes through integer(), so one fraction anywhere sends the whole document to the
// ordinary reader. depth counts containers from where reading started.
QJsonValue value(Value json, int depth) {
    switch (take(json.type())) {
    case simdjson::ondemand::json_type::object: {
        if (depth >= maxNesting)
            refuse();
        QJsonObject object;
        forEachMember(json, [&](std::string_view key, Value member) {
            // Keys also pass through text(), so a key that opens with a byte-order mark is refused
            // like a string value.
            const QString name = text(key);
            const QJsonValue read = value(member, depth + 1);
            object.insert(name, read);
        });
        return object;
    }
    case simdjson::ondemand::json_type::array: {
        if (depth >= maxNesting)
            refuse();
        QJsonArray array;
        forEachElement(json, [&](Value element) { array.append(value(element, depth + 1)); });
        return array;
    }
    case simdjson::ondemand::json_type::string:
        return string(json);
    case simdjson::ondemand::json_type::number:
        return QJsonValue(integer(json));
    case simdjson::ondemand::json_type::boolean:
        return boolean(json);
    case simdjson::ondemand::json_type::null:
        if (!skipNull(json))
            refuse();
        return QJsonValue(QJsonValue::Null);
    }
    // A type outside the cases above is refused.
    refuse();
}

// This mirrors value() without building anything. Every scalar is still read and checked, with the
// same refusals, so a skipped part cannot let through what value() would refuse.
void skip(Value json, int depth) {
    switch (take(json.type())) {
    case simdjson::ondemand::json_type::object:
        if (depth >= maxNesting)
            refuse();
        forEachMember(json, [&](std::string_view key, Value member) {
            if (key.starts_with("\xEF\xBB\xBF"))
                refuse();
            skip(member, depth + 1);
        });
        return;
    case simdjson::ondemand::json_type::array:
        if (depth >= maxNesting)
            refuse();
        forEachElement(json, [&](Value element) { skip(element, depth + 1); });
        return;
    case simdjson::ondemand::json_type::string:
        // Only a text that opens with a byte-order mark would read otherwise.
        if (utf8(json).starts_with("\xEF\xBB\xBF"))
            refuse();
        return;
    case simdjson::ondemand::json_type::number:
        integer(json);
        return;
    case simdjson::ondemand::json_type::boolean:
        boolean(json);
        return;
    case simdjson::ondemand::json_type::null:
        if (!skipNull(json))
            refuse();
        return;
    }
    refuse();
}

// The padded copy adds the padding simdjson reads past the end. A copy left with no buffer is
// refused instead of iterated.
Document::Document(QByteArrayView text)
    : copy_(text.data(), std::size_t(text.size())) {
    if (!copy_.data())
        refuse();
    start(copy_);
}

Document::Document(simdjson::padded_string_view text) {
    start(text);
}

void Document::start(simdjson::padded_string_view text) {
    // A byte-order mark before the document is left to the ordinary reader.
    if (text.starts_with("\xEF\xBB\xBF"))
        refuse();
    // The whole text is checked here: UTF-8, unescaped control characters, unclosed strings.
    if (parser_.iterate(text).get(document_) != simdjson::SUCCESS)
        refuse();
}

Value Document::root() {
    return take(document_.get_value());
}

void Document::finish() {
    // Past the last value there is no location left; anything else is trailing text.
    const char* at = nullptr;
    if (document_.current_location().get(at) != simdjson::OUT_OF_BOUNDS)
        refuse();
}

} // namespace jsontext

// This wraps jsontext::Document so that JsonText.h does not need simdjson's header.
struct JsonTextReader::Document {
    explicit Document(QByteArrayView text)
        : document(text) {}
    jsontext::Document document;
};

JsonTextReader::JsonTextReader(QByteArrayView text)
    : d_(std::make_unique<Document>(text)) {}

JsonTextReader::~JsonTextReader() = default;

// Reading starts at depth 0 from the root, so the nesting limit counts from the top-level value.
QJsonValue JsonTextReader::value() {
    return jsontext::value(d_->document.root());
}

void JsonTextReader::finish() {
    d_->document.finish();
}

} // namespace pellans
