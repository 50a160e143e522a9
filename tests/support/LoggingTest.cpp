// What the log may show of a failure: addresses without their query or user information, and
// the text of any failure.

#include "core/support/Logging.h"
#include "core/support/Error.h"
#include "core/support/NetworkTransport.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace loggingtest {

using pellans::test::PrintTo;

struct LoggedUrlCase {
    const char* name;
    const char16_t* url;
    const char16_t* logged;
};

class LoggedUrl : public ::testing::TestWithParam<LoggedUrlCase> {};

TEST_P(LoggedUrl, DropsQueryFragmentAndUserInformation) {
    EXPECT_EQ(loggedUrl(Url(QString::fromUtf16(GetParam().url))),
              QString::fromUtf16(GetParam().logged));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LoggedUrl,
    ::testing::Values(LoggedUrlCase{"plain", u"https://api.github.com/graphql",
                                    u"https://api.github.com/graphql"},
                      LoggedUrlCase{"query",
                                    u"https://api.github.com/notifications?all=true&page=2",
                                    u"https://api.github.com/notifications"},
                      LoggedUrlCase{"fragmentAndPort", u"https://ghe.example:8443/api/v3/x#part",
                                    u"https://ghe.example:8443/api/v3/x"},
                      LoggedUrlCase{"userInformation", u"https://user:secret@example.com/a?code=1",
                                    u"https://example.com/a"},
                      LoggedUrlCase{"callback", u"org.pellans.pellans://linear?code=abc&state=def",
                                    u"org.pellans.pellans://linear"},
                      LoggedUrlCase{"notAnAddress", u"https://user:pw@exa mple.com/a?token=1",
                                    u"https://exa mple.com/a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailureText, NamesEveryKindOfFailure) {
    const auto textOf = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return failureText(std::current_exception());
        }
    };
    EXPECT_EQ(textOf(StorageError(u"the keyring is locked"_s)), u"the keyring is locked"_s);
    EXPECT_EQ(textOf(std::runtime_error("broken")), u"broken"_s);
    EXPECT_EQ(textOf(42), u"unknown error"_s);
}

TEST(NetworkTransport, NamesARefusedAddressWithoutItsQuery) {
    HTTPRequest request;
    request.url = Url(u"ftp://example.com/x?token=1"_s);
    try {
        NetworkTransport::networkRequest(request);
        ADD_FAILURE() << "an ftp address was taken";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.message(), u"Not an HTTP address: ftp://example.com/x"_s);
    }
}

} // namespace loggingtest
