#include "core/support/IsoDate.h"

namespace pellans {

namespace {

// The code unit at `pos` of either kind of text.
char16_t unitAt(QStringView text, qsizetype pos) {
    return text[pos].unicode();
}
char16_t unitAt(QLatin1StringView text, qsizetype pos) {
    return char16_t(uchar(text[pos].toLatin1()));
}

// Reads `count` decimal digits at `pos`; -1 when any of them is not a digit.
template <typename Text>
int digits(Text text, qsizetype pos, int count) {
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = unitAt(text, pos + i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

template <typename Text>
bool charAt(Text text, qsizetype pos, char16_t expected) {
    return pos < text.size() && unitAt(text, pos) == expected;
}

template <typename Text>
std::optional<QDateTime> parse(Text text, bool allowFraction) {
    // YYYY-MM-DDTHH:MM:SS is 19 characters.
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    if (!charAt(text, 4, u'-') || !charAt(text, 7, u'-') || !charAt(text, 10, u'T') ||
        !charAt(text, 13, u':') || !charAt(text, 16, u':'))
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;

    qsizetype pos = 19;
    int milliseconds = 0;
    if (charAt(text, pos, u'.')) {
        if (!allowFraction)
            return std::nullopt;
        ++pos;
        int count = 0;
        int scale = 100;
        while (pos < text.size() && unitAt(text, pos) >= u'0' && unitAt(text, pos) <= u'9') {
            milliseconds += (unitAt(text, pos) - u'0') * scale;
            scale /= 10;
            ++pos;
            ++count;
        }
        if (count == 0 || count > 9)
            return std::nullopt;
    }

    int offsetSeconds = 0;
    if (charAt(text, pos, u'Z')) {
        ++pos;
    } else if (charAt(text, pos, u'+') || charAt(text, pos, u'-')) {
        const int sign = unitAt(text, pos) == u'+' ? 1 : -1;
        const int offsetHours = digits(text, pos + 1, 2);
        const int offsetMinutes = digits(text, pos + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || !charAt(text, pos + 3, u':'))
            return std::nullopt;
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    QDateTime utc(date, QTime(hour, minute, second, milliseconds), Qt::UTC);
    return utc.addSecs(-offsetSeconds);
}

} // namespace

std::optional<QDateTime> parseIsoDate(QStringView text) {
    return parse(text, false);
}

std::optional<QDateTime> parseIsoDate(QLatin1StringView text) {
    return parse(text, false);
}

std::optional<QDateTime> parseIsoDateWithFraction(QStringView text) {
    return parse(text, true);
}

namespace {

void putDigits(char16_t*& out, int value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out += count;
}

// Written by hand: QDateTime::toString with a format is slow enough to show in the
// time it takes to save a large store.
// The first and last instants the four-digit form can write.
const QDateTime& earliestWritable() {
    static const QDateTime date(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

const QDateTime& latestWritable() {
    static const QDateTime date(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    return date;
}

QString format(const QDateTime& date, bool withFraction) {
    // Whatever is written must read back: a file with one unreadable date is unreadable as a
    // whole. An invalid date (none of ours should be) is written as the start of 1970, and
    // dates beyond the four-digit years are held at their ends.
    QDateTime utc = date.isValid() ? date.toUTC() : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    if (utc < earliestWritable())
        utc = earliestWritable();
    else if (utc > latestWritable())
        utc = latestWritable();
    const QDate day = utc.date();
    const QTime time = utc.time();
    QString text(withFraction ? 24 : 20, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    putDigits(out, day.year(), 4);
    *out++ = u'-';
    putDigits(out, day.month(), 2);
    *out++ = u'-';
    putDigits(out, day.day(), 2);
    *out++ = u'T';
    putDigits(out, time.hour(), 2);
    *out++ = u':';
    putDigits(out, time.minute(), 2);
    *out++ = u':';
    putDigits(out, time.second(), 2);
    if (withFraction) {
        *out++ = u'.';
        putDigits(out, time.msec(), 3);
    }
    *out++ = u'Z';
    return text;
}

} // namespace

QString formatIsoDate(const QDateTime& date) {
    return format(date, false);
}

QString formatIsoDateWithFraction(const QDateTime& date) {
    return format(date, true);
}

} // namespace pellans
