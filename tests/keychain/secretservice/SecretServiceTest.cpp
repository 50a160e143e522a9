// The token store against a real Secret Service. Run through tools/with-test-keyring, which
// starts a keyring of its own; it must never touch the keyring of the user running it.

#include "app/keychain/KeychainTokenStore.h"

#include "tests/testsupport/Async.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::run;

namespace secretservicetest {

class SecretService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qgetenv("PELLANS_TEST_KEYRING"), QByteArray("1"))
            << "run this test through tools/with-test-keyring, which gives it a keyring of its "
               "own";
    }

    static KeychainTokenStore store(const QString& source) {
        return KeychainTokenStore(u"org.pellans.Pellans.test."_s + source, source,
                                  u"Pellans test"_s);
    }
};

TEST_F(SecretService, KeepsReplacesAndDeletesAToken) {
    KeychainTokenStore github = store(u"github"_s);
    EXPECT_EQ(run(github.token()), std::nullopt);
    run(github.setToken(std::nullopt));

    run(github.setToken(u"ghp_first ✓"_s));
    EXPECT_EQ(run(store(u"github"_s).token()), u"ghp_first ✓"_s);
    run(github.setToken(u"ghp_second"_s));
    EXPECT_EQ(run(store(u"github"_s).token()), u"ghp_second"_s);

    // The other source's item is another item.
    KeychainTokenStore linear = store(u"linear"_s);
    EXPECT_EQ(run(linear.token()), std::nullopt);
    run(linear.setToken(uR"({"apiKey":"lin_api_x"})"_s));
    EXPECT_EQ(run(store(u"github"_s).token()), u"ghp_second"_s);

    run(github.setToken(std::nullopt));
    EXPECT_EQ(run(store(u"github"_s).token()), std::nullopt);
    EXPECT_EQ(run(store(u"linear"_s).token()), uR"({"apiKey":"lin_api_x"})"_s);
    run(linear.setToken(std::nullopt));
}

} // namespace secretservicetest
