#include "core/support/IsoDate.h"
#include "core/support/Url.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRandomGenerator>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace urldatetest {

using pellans::test::PrintTo;

struct UrlCase {
    const char* name;
    const char16_t* text;
    bool valid;
};

class UrlValidity : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlValidity, AcceptsOnlyAbsoluteUrls) {
    const Url url(QString::fromUtf16(GetParam().text));
    EXPECT_EQ(url.isValid(), GetParam().valid);
    EXPECT_EQ(Url::parse(url.text()).has_value(), GetParam().valid);
    EXPECT_EQ(url.text(), QString::fromUtf16(GetParam().text)); // the text is kept whatever it is
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UrlValidity,
    ::testing::Values(UrlCase{"https", u"https://github.com/a/b/pull/1", true},
                      UrlCase{"customScheme", u"org.pellans.pellans://linear?code=1", true},
                      UrlCase{"relative", u"/a/b", false}, UrlCase{"bareWord", u"github", false},
                      UrlCase{"empty", u"", false}, UrlCase{"blank", u"https://a b.com/", false},
                      UrlCase{"leadingBlank", u" https://github.com/", false},
                      UrlCase{"controlCharacter", u"https://github.com/\n", false},
                      UrlCase{"badPort", u"https://github.com:99999999/", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Url, KeepsItsTextWhereQUrlWouldNormalise) {
    const Url url(u"HTTPS://GitHub.com/%7Euser"_s);
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.text(), u"HTTPS://GitHub.com/%7Euser"_s);
    EXPECT_NE(url, Url(u"https://github.com/~user"_s));
    EXPECT_EQ(url.toQUrl().host(), u"github.com"_s);

    QHash<Url, int> byUrl;
    byUrl.insert(url, 1);
    byUrl.insert(Url(u"https://github.com/~user"_s), 2);
    EXPECT_EQ(byUrl.size(), 2);
    EXPECT_EQ(byUrl.value(Url(u"HTTPS://GitHub.com/%7Euser"_s)), 1);
}

// Validity as QUrl alone decides it: the quick check for plain web addresses must never
// accept what this refuses, nor refuse what it accepts.
bool validForQUrl(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.scheme().isEmpty();
}

TEST(Url, PlainWebAddressesAreValidExactlyWhenQUrlSaysSo) {
    const QList<QString> edges{
        u"https://github.com"_s,
        u"https://github.com/"_s,
        u"http://a.b/c?d=e&f#g"_s,
        u"https://-github.com/"_s,
        u"https://github-.com/"_s,
        u"https://git--hub.com/"_s,
        u"https://xn--bcher-kva.example/"_s,
        u"https://xn--zz.example/"_s,
        u"https://a..b/"_s,
        u"https://.a.b/"_s,
        u"https://a.b./"_s,
        u"https://1.2.3.4/"_s,
        u"https://1.2.3.4.5/"_s,
        u"https://999.1.1.1/"_s,
        u"https://123/"_s,
        u"https://a.123/"_s,
        u"https://Git.com/"_s,
        u"https://github.com:443/"_s,
        u"https://u@github.com/"_s,
        u"https://github.com/%zz"_s,
        u"https://github.com/%4"_s,
        u"https://github.com/%41"_s,
        u"https://github.com/a b"_s,
        u"https://github.com/é"_s,
        u"https://github.com/[x]"_s,
        u"https://github.com/a#b#c"_s,
        u"https://github.com/a?b?c"_s,
        u"https://github.com/a\\b"_s,
        u"https://github.com/a|b"_s,
        u"https://github.com/a^b"_s,
        u"https://github.com/a`b"_s,
        u"https://github.com/{x}"_s,
        u"https://" + QString(64, u'a') + u".com/"_s,
        u"https://" + QString(63, u'a') + u".com/"_s,
        u"https://"_s + QString(300, u'a') + u".com/"_s,
    };
    for (const QString& text : edges)
        EXPECT_EQ(Url(text).isValid(), validForQUrl(text)) << text.toStdString();

    // Random addresses made of the characters where the two could part.
    const QString hostCharacters = u"ab09-.Z_:@%"_s;
    const QString pathCharacters = u"az09-._~!$&'()*+,;=:@/?#%Fg \\|é[]"_s;
    const QList<QString> starts{u"https://"_s, u"http://"_s, u"HTTP://"_s, u"ftp://"_s,
                                u"https:/"_s};
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        QString text = starts.at(random.bounded(int(starts.size())));
        for (int n = random.bounded(12); n > 0; --n)
            text += hostCharacters.at(random.bounded(int(hostCharacters.size())));
        if (random.bounded(2))
            text += u"ab.cd"_s;
        for (int n = random.bounded(10); n > 0; --n)
            text += pathCharacters.at(random.bounded(int(pathCharacters.size())));
        ASSERT_EQ(Url(text).isValid(), validForQUrl(text)) << text.toStdString();
    }
}

TEST(IsoDate, ReadsSingleByteTextAsItReadsText) {
    for (const QString& text :
         {u"2024-05-01T10:00:00Z"_s, u"2024-05-01T10:00:00+02:00"_s, u"2024-05-01T10:00:00"_s,
          u"2024-02-30T10:00:00Z"_s, u"2024-05-01T10:00:00.5Z"_s, u"2024-05-01 10:00:00Z"_s,
          u"2024-05-01T24:00:00Z"_s, u"2024-05-01T10:00:00Zx"_s, u""_s}) {
        EXPECT_EQ(parseIsoDate(QLatin1StringView(text.toLatin1())), parseIsoDate(text))
            << text.toStdString();
    }
}

struct DateCase {
    const char* name;
    const char16_t* text;
    const char16_t* utc; // empty: rejected
    bool withFractionOnly = false;
};

class StrictDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(StrictDates, ReadsOnlyInternetDateTimes) {
    const auto& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    const QString expected = QString::fromUtf16(c.utc);
    const auto whole = parseIsoDate(text);
    const auto fractional = parseIsoDateWithFraction(text);
    if (expected.isEmpty()) {
        EXPECT_FALSE(whole.has_value());
        EXPECT_FALSE(fractional.has_value());
        return;
    }
    ASSERT_TRUE(fractional.has_value());
    EXPECT_EQ(formatIsoDateWithFraction(*fractional), expected);
    EXPECT_EQ(whole.has_value(), !c.withFractionOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrictDates,
    ::testing::Values(
        DateCase{"utc", u"2024-05-01T09:30:00Z", u"2024-05-01T09:30:00.000Z"},
        DateCase{"offset", u"2024-05-01T11:30:00+02:00", u"2024-05-01T09:30:00.000Z"},
        DateCase{"negativeOffset", u"2024-04-30T23:30:00-10:00", u"2024-05-01T09:30:00.000Z"},
        DateCase{"milliseconds", u"2024-05-01T09:30:00.250Z", u"2024-05-01T09:30:00.250Z", true},
        DateCase{"microseconds", u"2024-05-01T09:30:00.123456Z", u"2024-05-01T09:30:00.123Z", true},
        DateCase{"bareDay", u"2024-05-01", u""}, DateCase{"noZone", u"2024-05-01T09:30:00", u""},
        DateCase{"offsetWithoutColon", u"2024-05-01T09:30:00+0200", u""},
        DateCase{"lowerCaseZ", u"2024-05-01T09:30:00z", u""},
        DateCase{"spaceForT", u"2024-05-01 09:30:00Z", u""},
        DateCase{"emptyFraction", u"2024-05-01T09:30:00.Z", u""},
        DateCase{"dayOutOfRange", u"2024-02-30T09:30:00Z", u""},
        DateCase{"hour24", u"2024-05-01T24:00:00Z", u""},
        DateCase{"trailingText", u"2024-05-01T09:30:00Zx", u""}, DateCase{"empty", u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsoDate, WritesWholeSecondsInUtc) {
    const auto date = parseIsoDateWithFraction(u"2024-05-01T11:30:05.999+02:00"_s);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(formatIsoDate(*date), u"2024-05-01T09:30:05Z"_s);
    EXPECT_EQ(parseIsoDate(formatIsoDate(*date)), date->addMSecs(-999));
}

TEST(IsoDate, WritesOnlyTextThatReadsBack) {
    EXPECT_EQ(formatIsoDate(QDateTime()), u"1970-01-01T00:00:00Z"_s);
    const QDateTime farFuture(QDate(12000, 6, 1), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(formatIsoDate(farFuture), u"9999-12-31T23:59:59Z"_s);
    const QDateTime farPast(QDate(-50, 6, 1), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(formatIsoDateWithFraction(farPast), u"0001-01-01T00:00:00.000Z"_s);
    for (const QDateTime& date : {QDateTime(), farFuture, farPast})
        EXPECT_TRUE(parseIsoDate(formatIsoDate(date)).has_value());
}

} // namespace urldatetest
