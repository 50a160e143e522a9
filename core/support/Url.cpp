#include "core/support/Url.h"

#include <utility>

namespace pellans {

namespace {

bool isLowerAlphanumeric(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A character that a path, query or fragment holds as it is: unreserved, a sub-delimiter,
// ":", "@" or "/".
bool isPlainPathCharacter(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u'-':
    case u'.':
    case u'_':
    case u'~':
    case u'!':
    case u'$':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u';':
    case u'=':
    case u':':
    case u'@':
    case u'/':
        return true;
    default:
        return false;
    }
}

// Whether the text is of the plain form most stored addresses have, which QUrl certainly
// reads strictly as absolute: "http://" or "https://", a host of dot-separated labels of
// lower-case letters, digits and inner hyphens (not an IDN label, the last one holding a
// letter), then a path, query and fragment of characters that need no escaping or of valid
// percent escapes. Answering false says nothing: QUrl then decides. Parsing with QUrl costs
// about half a microsecond, which adds up over the thousands of addresses of a stored file.
bool isPlainWebAddress(QStringView text) {
    qsizetype pos = 0;
    if (text.startsWith(u"https://"))
        pos = 8;
    else if (text.startsWith(u"http://"))
        pos = 7;
    else
        return false;
    const qsizetype hostStart = pos;
    qsizetype labelStart = pos;
    bool lastLabelHasLetter = false;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u'.') {
            if (pos == labelStart || text[pos - 1] == u'-')
                return false;
            labelStart = pos + 1;
            lastLabelHasLetter = false;
            continue;
        }
        if (c == u'-') {
            // No leading hyphen, and no "--" at the third place ("xn--" and the like).
            if (pos == labelStart || pos == labelStart + 2)
                return false;
        } else if (!isLowerAlphanumeric(c)) {
            return false;
        }
        if (c >= u'a' && c <= u'z')
            lastLabelHasLetter = true;
        if (pos - labelStart >= 63)
            return false;
    }
    if (pos == labelStart || text[pos - 1] == u'-' || !lastLabelHasLetter || pos - hostStart > 253)
        return false;
    bool inFragment = false;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (isPlainPathCharacter(c) || c == u'?')
            continue;
        if (c == u'#' && !inFragment) {
            inFragment = true;
            continue;
        }
        if (c == u'%' && pos + 2 < text.size() && isHexDigit(text[pos + 1].unicode()) &&
            isHexDigit(text[pos + 2].unicode())) {
            pos += 2;
            continue;
        }
        return false;
    }
    return true;
}

bool isAbsoluteUrl(const QString& text) {
    if (text.isEmpty())
        return false;
    if (isPlainWebAddress(text))
        return true;
    // QUrl accepts leading and trailing blanks and control characters in tolerant
    // places; an address with them is not one we would send anywhere.
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.scheme().isEmpty();
}

} // namespace

Url::Url(QString text)
    : text_(std::move(text))
    , valid_(isAbsoluteUrl(text_)) {}

std::optional<Url> Url::parse(const QString& text) {
    Url url(text);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace pellans
