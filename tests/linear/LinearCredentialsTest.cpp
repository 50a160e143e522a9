/*
 * Tests how LinearCredentials are written to and read from JSON, saved and read through a
 * TokenStore, and turned into a connection kind and header value. TextStore is an in-memory
 * TokenStore that throws StorageError on both calls when fail is set.
 */
#include "core/linear/LinearCredentials.h"

#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::date;
using pellans::test::json;

namespace linearcredentialstest {

class TextStore : public TokenStore {
public:
    std::optional<QString> stored;
    // When true, token and setToken both throw before touching stored.
    bool fail = false;
    // Counts successful setToken calls only.
    int writes = 0;

    QCoro::Task<std::optional<QString>> token() override {
        if (fail)
            throw StorageError(u"locked"_s);
        co_return std::optional<QString>(stored);
    }
    QCoro::Task<void> setToken(std::optional<QString> token) override {
        if (fail)
            throw StorageError(u"locked"_s);
        ++writes;
        stored = std::move(token);
        co_return;
    }
};

// Builds OAuth credentials with fixed token texts, so tests vary only the expiry and the refused
// flag.
LinearCredentials tokens(QDateTime expiresAt, bool refused = false) {
    return LinearCredentials::oauth({u"access"_s, u"refresh"_s, std::move(expiresAt), refused});
}

// expiresAt is written as whole milliseconds since the epoch, including the 250 ms added here.
// refused appears only when true. Each form round-trips through encoded and decoded.
TEST(LinearCredentialsJson, WritesTheStoredForm) {
    EXPECT_EQ(compact(toJson(LinearCredentials::apiKey(u"lin_api_1"_s))),
              R"({"key":"lin_api_1","kind":"api-key"})");
    const QDateTime at = date("2024-05-01T12:00:00Z").addMSecs(250);
    EXPECT_EQ(
        compact(toJson(tokens(at))),
        R"({"accessToken":"access","expiresAt":1714564800250,"kind":"oauth","refreshToken":"refresh"})");
    EXPECT_EQ(
        compact(toJson(tokens(at, true))),
        R"({"accessToken":"access","expiresAt":1714564800250,"kind":"oauth","refreshToken":"refresh","refused":true})");
    for (const auto& credentials :
         {LinearCredentials::apiKey(u"k"_s), tokens(at), tokens(at, true)})
        EXPECT_EQ(LinearCredentials::decoded(credentials.encoded()), credentials);
}

// A null refused reads as not refused. A fractional expiresAt rounds to the nearest millisecond:
// .6 adds 1 ms and .4 adds none.
TEST(LinearCredentialsJson, ReadsMillisecondsAndTheRefusedFlag) {
    const QDateTime at = date("2024-05-01T12:00:00Z");
    EXPECT_EQ(
        fromJson<LinearCredentials>(json(
            R"({"kind":"oauth","accessToken":"access","refreshToken":"refresh","expiresAt":1714564800000,"refused":null})")),
        tokens(at));
    // A fraction of a millisecond goes to the nearest whole one.
    EXPECT_EQ(
        fromJson<LinearCredentials>(json(
            R"({"kind":"oauth","accessToken":"access","refreshToken":"refresh","expiresAt":1714564800000.6,"refused":true})")),
        tokens(at.addMSecs(1), true));
    EXPECT_EQ(
        fromJson<LinearCredentials>(json(
            R"({"kind":"oauth","accessToken":"access","refreshToken":"refresh","expiresAt":1714564800000.4})")),
        tokens(at));
    // Members of the other kind are ignored.
    EXPECT_EQ(fromJson<LinearCredentials>(
                  json(R"({"kind":"api-key","key":"k","accessToken":"a","expiresAt":"x"})")),
              LinearCredentials::apiKey(u"k"_s));
    // Absurd expiry dates still read as dates.
    const auto far = fromJson<LinearCredentials>(
        json(R"({"kind":"oauth","accessToken":"a","refreshToken":"r","expiresAt":1e300})"));
    EXPECT_TRUE(far.asOAuth()->expiresAt.isValid());
}

// kind is matched exactly, so "OAuth" and "api_key" fail with a dataCorrupted error at path
// "kind". The second loop covers missing or wrongly typed members, including a string expiresAt
// and a string refused.
TEST(LinearCredentialsJson, FailsOnAnythingElse) {
    for (const char* kind : {"OAuth", "api_key", ""}) {
        try {
            fromJson<LinearCredentials>(
                json((R"({"kind":")" + std::string(kind) + R"(","key":"k"})").c_str()));
            ADD_FAILURE() << kind;
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind(), DecodeError::Kind::dataCorrupted);
            EXPECT_EQ(error.path(), u"kind"_s);
            EXPECT_EQ(error.description(), u"Unknown kind "_s + QString::fromLatin1(kind));
        }
    }
    for (
        const char* text : {
            R"({})",
            R"({"kind":1})",
            R"({"kind":"api-key"})",
            R"({"kind":"oauth","accessToken":"a","refreshToken":"r"})",
            R"({"kind":"oauth","accessToken":"a","refreshToken":"r","expiresAt":"1714564800000"})",
            R"({"kind":"oauth","refreshToken":"r","expiresAt":1})",
            R"({"kind":"oauth","accessToken":"a","refreshToken":"r","expiresAt":1,"refused":"yes"})",
        }) {
        EXPECT_THROW(fromJson<LinearCredentials>(json(text)), DecodeError) << text;
    }
}

// An empty store reads as no credentials, and saving none stores none. Text that does not decode
// also reads as none and is left in place. Storage errors propagate from both read and save.
TEST(LinearCredentialsStore, ReadsAndSaves) {
    auto store = std::make_shared<TextStore>();
    EXPECT_EQ(test::run(LinearCredentials::read(store)), std::nullopt);
    test::run(LinearCredentials::save(std::nullopt, store));
    EXPECT_EQ(store->stored, std::nullopt);

    const auto credentials = tokens(date("2024-05-01T12:00:00Z"));
    test::run(LinearCredentials::save(credentials, store));
    EXPECT_EQ(test::run(LinearCredentials::read(store)), credentials);

    // Text that does not read is no credentials, and stays until the next save.
    store->stored = u"{\"kind\":\"oauth\"}"_s;
    EXPECT_EQ(test::run(LinearCredentials::read(store)), std::nullopt);
    EXPECT_EQ(store->stored, u"{\"kind\":\"oauth\"}"_s);
    store->stored = u"not json"_s;
    EXPECT_EQ(test::run(LinearCredentials::read(store)), std::nullopt);

    store->fail = true;
    EXPECT_THROW(test::run(LinearCredentials::read(store)), StorageError);
    EXPECT_THROW(test::run(LinearCredentials::save(credentials, store)), StorageError);
}

// Refused OAuth credentials still count as an OAuth connection. An API key is sent as is, while an
// OAuth access token gets a "Bearer " prefix.
TEST(LinearCredentials, ConnectionAndHeader) {
    EXPECT_EQ(linearConnection(std::nullopt), std::nullopt);
    EXPECT_EQ(linearConnection(LinearCredentials::apiKey(u"k"_s)), LinearConnection::apiKey);
    EXPECT_EQ(linearConnection(tokens(QDateTime::currentDateTimeUtc(), true)),
              LinearConnection::oauth);
    EXPECT_EQ(LinearCredentials::apiKey(u"k"_s).headerValue(), u"k"_s);
    EXPECT_EQ(tokens(QDateTime::currentDateTimeUtc()).headerValue(), u"Bearer access"_s);
}

} // namespace linearcredentialstest
