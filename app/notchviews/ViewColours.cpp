#include "app/notchviews/ViewColours.h"

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Fixed colours of this file, which always read.
QColor fixed(QStringView hex) {
    return colorFromHex(hex).value_or(QColor());
}

} // namespace

std::optional<QColor> colorFromHex(QStringView text) {
    if (text.size() != 7 || text.front() != u'#')
        return std::nullopt;
    const QStringView digits = text.sliced(1);
    if (!isHexColorText(digits))
        return std::nullopt;
    uint value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const uint digit = u <= u'9' ? uint(u - u'0') : (u | 0x20u) - u'a' + 10u;
        value = value * 16 + digit;
    }
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

QColor statusToneColor(StatusTone tone) {
    switch (tone) {
    case StatusTone::merged:
        return fixed(u"#ab7df8");
    case StatusTone::neutral:
        return fixed(u"#9198a1");
    case StatusTone::bad:
        return fixed(u"#f85149");
    case StatusTone::good:
        return fixed(u"#3fb950");
    case StatusTone::waiting:
        return fixed(u"#d29922");
    }
    return fixed(u"#9198a1");
}

QColor ciColor(CiStatus status) {
    switch (status) {
    case CiStatus::passing:
        return fixed(u"#3fb950");
    case CiStatus::failing:
        return fixed(u"#f85149");
    case CiStatus::pending:
        return fixed(u"#d29922");
    }
    return fixed(u"#d29922");
}

const QColor& linkColor() {
    static const QColor colour = fixed(u"#4493f8");
    return colour;
}

QColor failureColor() {
    return fixed(u"#f85149");
}

QColor successColor() {
    return fixed(u"#3fb950");
}

QColor unseenFinishedColor() {
    return fixed(u"#ab7df8");
}

QColor statusDotColor(const RowStatus& status) {
    if (status.color) {
        if (const std::optional<QColor> own = colorFromHex(*status.color))
            return *own;
    }
    return statusToneColor(status.tone);
}

} // namespace pellans
