#include "core/persistence/JsonText.h"

#include <QCborValue>
#include <QJsonArray>
#include <QLocale>
#include <QStringDecoder>

#include <limits>

namespace pellans {

// ---- Writing ----

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

bool isHighSurrogate(char16_t u) {
    return u >= 0xd800 && u < 0xdc00;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xdc00 && u < 0xe000;
}

} // namespace

JsonTextWriter::JsonTextWriter() {
    out_.reserve(1 << 16);
    out_.append("{\n");
}

void JsonTextWriter::indent() {
    out_.append(qsizetype(4) * depth_, ' ');
}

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

void JsonTextWriter::open(const char* bracket) {
    beforeValue();
    out_.append(bracket);
    out_.append('\n');
    ++depth_;
    empty_ = true;
}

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

QByteArray JsonTextWriter::finish() {
    if (!empty_)
        out_.append('\n');
    out_.append("}\n");
    return std::move(out_);
}

// As toJson escapes: the quote, the backslash and control characters; other text as UTF-8,
// and a surrogate without its partner as \uXXXX.
void JsonTextWriter::escaped(QStringView text) {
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
            const char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (*src++ - 0xdc00);
            out_.append(char(0xf0 | (c >> 18)));
            out_.append(char(0x80 | ((c >> 12) & 0x3f)));
            out_.append(char(0x80 | ((c >> 6) & 0x3f)));
            out_.append(char(0x80 | (c & 0x3f)));
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            out_.append("\\u");
            out_.append(hexDigits[u >> 12]);
            out_.append(hexDigits[(u >> 8) & 0xf]);
            out_.append(hexDigits[(u >> 4) & 0xf]);
            out_.append(hexDigits[u & 0xf]);
        } else {
            out_.append(char(0xe0 | (u >> 12)));
            out_.append(char(0x80 | ((u >> 6) & 0x3f)));
            out_.append(char(0x80 | (u & 0x3f)));
        }
    }
}

// ---- Reading ----

namespace {

// Values nested deeper than this inside what value() and skipValue() read are left to the
// ordinary reader: QJsonDocument refuses documents nested deeper than 1024 levels, so a
// file this reader took could otherwise be one the ordinary reader refuses, and a file
// nested deep enough would run this reader's recursion off the end of the stack.
constexpr int maxNesting = 256;

} // namespace

JsonTextReader::JsonTextReader(QByteArrayView text)
    : at_(text.data())
    , end_(text.data() + text.size()) {}

void JsonTextReader::refuse() {
    throw JsonTextRefused();
}

void JsonTextReader::skipSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
        ++at_;
}

char JsonTextReader::peek() {
    skipSpace();
    if (at_ == end_)
        refuse();
    return *at_;
}

void JsonTextReader::expect(char c) {
    if (peek() != c)
        refuse();
    ++at_;
}

void JsonTextReader::beginObject() {
    expect('{');
    first_ = true;
}

bool JsonTextReader::nextKey(QByteArrayView& key) {
    const char c = peek();
    if (c == '}') {
        ++at_;
        first_ = false;
        return false;
    }
    if (!first_) {
        if (c != ',')
            refuse();
        ++at_;
    }
    first_ = false;
    bool plain = false;
    key = rawString(plain);
    // Keys read here are names; anything else is left to the ordinary reader.
    if (!plain)
        refuse();
    expect(':');
    return true;
}

void JsonTextReader::beginArray() {
    expect('[');
    first_ = true;
}

bool JsonTextReader::nextElement() {
    const char c = peek();
    if (c == ']') {
        ++at_;
        first_ = false;
        return false;
    }
    if (!first_) {
        if (c != ',')
            refuse();
        ++at_;
    }
    first_ = false;
    return true;
}

bool JsonTextReader::skipNull() {
    if (peek() != 'n')
        return false;
    if (end_ - at_ < 4 || QByteArrayView(at_, 4) != QByteArrayView("null"))
        refuse();
    at_ += 4;
    return true;
}

bool JsonTextReader::boolean() {
    const char c = peek();
    if (c == 't' && end_ - at_ >= 4 && QByteArrayView(at_, 4) == QByteArrayView("true")) {
        at_ += 4;
        return true;
    }
    if (c == 'f' && end_ - at_ >= 5 && QByteArrayView(at_, 5) == QByteArrayView("false")) {
        at_ += 5;
        return false;
    }
    refuse();
}

qint64 JsonTextReader::integer() {
    skipSpace();
    bool negative = false;
    if (at_ != end_ && *at_ == '-') {
        negative = true;
        ++at_;
    }
    const char* digits = at_;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9')
        ++at_;
    const qsizetype count = at_ - digits;
    // Whole numbers only, without leading zeros; fractions and exponents are left to the
    // ordinary reader.
    if (count == 0 || (count > 1 && *digits == '0') || count > 18)
        refuse();
    if (at_ != end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E'))
        refuse();
    qint64 value = 0;
    for (const char* p = digits; p != at_; ++p)
        value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

// The bytes between the quotes; `plain` when they hold neither escapes nor non-ASCII bytes.
QByteArrayView JsonTextReader::rawString(bool& plain) {
    expect('"');
    const char* begin = at_;
    plain = true;
    while (true) {
        if (at_ == end_)
            refuse();
        const unsigned char c = static_cast<unsigned char>(*at_);
        if (c == '"')
            break;
        if (c < 0x20)
            refuse();
        if (c == '\\') {
            plain = false;
            ++at_;
            if (at_ == end_)
                refuse();
        } else if (c >= 0x80) {
            plain = false;
        }
        ++at_;
    }
    const QByteArrayView raw(begin, at_ - begin);
    ++at_;
    return raw;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hexadecimal digits at `p`; -1 when they are not.
int hex4(const char* p, const char* end) {
    if (end - p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

QString fromUtf8Strictly(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw JsonTextRefused();
    return text;
}

} // namespace

QString JsonTextReader::string() {
    bool plain = false;
    const QByteArrayView raw = rawString(plain);
    if (plain)
        return QString::fromLatin1(raw);
    // QJsonDocument drops a byte-order mark that opens a string; such text is left to it.
    if (raw.startsWith("\xEF\xBB\xBF"))
        refuse();
    if (!raw.contains('\\'))
        return fromUtf8Strictly(raw);
    QString text;
    text.reserve(raw.size());
    const char* p = raw.data();
    const char* const end = p + raw.size();
    while (p != end) {
        const char* run = p;
        while (p != end && *p != '\\')
            ++p;
        if (p != run)
            text += fromUtf8Strictly(QByteArrayView(run, p - run));
        if (p == end)
            break;
        ++p; // the backslash
        const char e = *p++;
        switch (e) {
        case '"':
            text += u'"';
            break;
        case '\\':
            text += u'\\';
            break;
        case '/':
            text += u'/';
            break;
        case 'b':
            text += u'\b';
            break;
        case 'f':
            text += u'\f';
            break;
        case 'n':
            text += u'\n';
            break;
        case 'r':
            text += u'\r';
            break;
        case 't':
            text += u'\t';
            break;
        case 'u': {
            const int unit = hex4(p, end);
            if (unit < 0)
                refuse();
            p += 4;
            if (isHighSurrogate(char16_t(unit))) {
                // Only a complete pair; a lone half is left to the ordinary reader.
                if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
                    refuse();
                const int low = hex4(p + 2, end);
                if (low < 0 || !isLowSurrogate(char16_t(low)))
                    refuse();
                p += 6;
                text += QChar(char16_t(unit));
                text += QChar(char16_t(low));
            } else if (isLowSurrogate(char16_t(unit))) {
                refuse();
            } else {
                text += QChar(char16_t(unit));
            }
            break;
        }
        default:
            refuse();
        }
    }
    return text;
}

QJsonValue JsonTextReader::value() {
    switch (peek()) {
    case '{': {
        if (++nesting_ > maxNesting)
            refuse();
        beginObject();
        QJsonObject object;
        while (true) {
            const char c = peek();
            if (c == '}') {
                ++at_;
                break;
            }
            if (!first_) {
                if (c != ',')
                    refuse();
                ++at_;
            }
            first_ = false;
            const QString name = string();
            expect(':');
            QJsonValue member = value();
            object.insert(name, member);
        }
        first_ = false;
        --nesting_;
        return object;
    }
    case '[': {
        if (++nesting_ > maxNesting)
            refuse();
        beginArray();
        QJsonArray array;
        while (nextElement())
            array.append(value());
        --nesting_;
        return array;
    }
    case '"':
        return string();
    case 't':
    case 'f':
        return boolean();
    case 'n':
        skipNull();
        return QJsonValue(QJsonValue::Null);
    default:
        return QJsonValue(integer());
    }
}

void JsonTextReader::skipValue() {
    switch (peek()) {
    case '{': {
        if (++nesting_ > maxNesting)
            refuse();
        beginObject();
        while (true) {
            const char c = peek();
            if (c == '}') {
                ++at_;
                break;
            }
            if (!first_) {
                if (c != ',')
                    refuse();
                ++at_;
            }
            first_ = false;
            string();
            expect(':');
            skipValue();
        }
        first_ = false;
        --nesting_;
        return;
    }
    case '[':
        if (++nesting_ > maxNesting)
            refuse();
        beginArray();
        while (nextElement())
            skipValue();
        --nesting_;
        return;
    case '"':
        string();
        return;
    case 't':
    case 'f':
        boolean();
        return;
    case 'n':
        skipNull();
        return;
    default:
        integer();
        return;
    }
}

void JsonTextReader::finish() {
    skipSpace();
    if (at_ != end_)
        refuse();
}

} // namespace pellans
