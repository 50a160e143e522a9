/*
 * Checks how the sign-in state is written to JSON and read back, including the error paths and
 * messages reported for bad input. Status is written as an object with exactly one member named
 * after its case. The waiting case nests its device code under "_0", and the optional error sits
 * beside status. A parameterized suite feeds malformed documents to the decoder with a root path
 * and checks the kind, path and description of the DecodeError. A shared device code built by
 * code() backs the waiting cases.
 */
#include "core/model/SignInState.h"

#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::json;

namespace signinstatetest {

using pellans::test::PrintTo;

// Builds a complete device code. The same values reappear in the expected JSON, so changing one
// here means changing that string too.
DeviceCode code() {
    return DeviceCode{u"ABCD-1234"_s, Url(u"https://github.com/login/device"_s), u"dc-1"_s, 5,
                      test::date("2024-05-01T12:15:00Z")};
}

// An absent error is not written at all. Keys come out in alphabetical order, as QJsonObject keeps
// them sorted.
TEST(SignInStateJson, WritesTheCaseAsOneMember) {
    EXPECT_EQ(compact(toJson(SignInState{})), R"({"status":{"signedOut":{}}})");
    EXPECT_EQ(compact(toJson(SignInState{SignInState::Status::signedIn(), SignInError::denied})),
              R"({"error":"denied","status":{"signedIn":{}}})");
    EXPECT_EQ(
        compact(toJson(SignInState{SignInState::Status::waiting(code())})),
        R"({"status":{"waiting":{"_0":{"deviceCode":"dc-1","expiresAt":"2024-05-01T12:15:00Z","intervalSeconds":5,"userCode":"ABCD-1234","verificationURL":"https://github.com/login/device"}}}})");
}

// Covers each status case, both with and without an error and with and without the optional
// signed-in fields.
TEST(SignInStateJson, RoundTrips) {
    const std::vector<SignInState> states{
        SignInState{},
        SignInState{SignInState::Status::waiting(code()), SignInError::expired},
        SignInState{SignInState::Status::signedIn(
            u"octocat"_s, Url(u"https://avatars.githubusercontent.com/u/1"_s))},
        SignInState{SignInState::Status::signedIn(), SignInError::tokenRejected},
    };
    for (const SignInState& state : states)
        EXPECT_EQ(fromJson<SignInState>(toJson(state)), state);
}

// Extra members inside status are ignored, a null error reads as no error, and a null login reads
// as a signed-in state with no login.
TEST(SignInStateJson, ReadsLeniently) {
    EXPECT_EQ(fromJson<SignInState>(json(R"({"status":{"signedOut":{},"other":1},"error":null})")),
              SignInState{});
    EXPECT_EQ(fromJson<SignInState>(
                  json(R"({"status":{"signedIn":{"login":null}},"error":"token-rejected"})")),
              (SignInState{SignInState::Status::signedIn(), SignInError::tokenRejected}));
}

// One malformed input. The path is the full dotted path from the root name given to fromJson. A
// null description means only the kind and path are checked.
struct BadState {
    const char* name;
    const char* json;
    DecodeError::Kind kind;
    const char16_t* path;
    const char16_t* description; // checked when given
};

class SignInStateFailures : public ::testing::TestWithParam<BadState> {};

// If decoding succeeds, FAIL ends the test. Otherwise the thrown error is compared with the case.
TEST_P(SignInStateFailures, Fail) {
    try {
        fromJson<SignInState>(json(GetParam().json), JsonPath(u"signInState"_s));
        FAIL() << "decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
        EXPECT_EQ(error.path(), QString::fromUtf16(GetParam().path));
        if (GetParam().description) {
            EXPECT_EQ(error.description(), QString::fromUtf16(GetParam().description));
        }
    }
}

// The message given when status has no case member or more than one.
const char16_t* const oneKey = u"Invalid number of keys found, expected one.";

// An empty status and one with two cases both fail as typeMismatch with the one-key message. A
// missing device code or code field fails as keyNotFound at the deepest path. An expiry not in the
// ISO form and an unknown error text fail as dataCorrupted. A numeric login fails as typeMismatch.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignInStateFailures,
    ::testing::Values(
        BadState{"noStatus", R"({})", DecodeError::Kind::keyNotFound, u"signInState.status",
                 nullptr},
        BadState{"noCase", R"({"status":{}})", DecodeError::Kind::typeMismatch,
                 u"signInState.status", oneKey},
        BadState{"twoCases", R"({"status":{"signedOut":{},"signedIn":{}}})",
                 DecodeError::Kind::typeMismatch, u"signInState.status", oneKey},
        BadState{"caseNotAnObject", R"({"status":{"signedOut":true}})",
                 DecodeError::Kind::typeMismatch, u"signInState.status.signedOut", nullptr},
        BadState{"waitingWithoutCode", R"({"status":{"waiting":{}}})",
                 DecodeError::Kind::keyNotFound, u"signInState.status.waiting._0", nullptr},
        BadState{
            "incompleteCode",
            R"({"status":{"waiting":{"_0":{"userCode":"A","deviceCode":"d","intervalSeconds":5,"expiresAt":"2024-05-01T12:15:00Z"}}}})",
            DecodeError::Kind::keyNotFound, u"signInState.status.waiting._0.verificationURL",
            nullptr},
        BadState{
            "expiryInAnotherForm",
            R"({"status":{"waiting":{"_0":{"userCode":"A","verificationURL":"https://github.com/login/device","deviceCode":"d","intervalSeconds":5,"expiresAt":"2024-05-01 12:15"}}}})",
            DecodeError::Kind::dataCorrupted, u"signInState.status.waiting._0.expiresAt", nullptr},
        BadState{"unknownError", R"({"status":{"signedOut":{}},"error":"rejected"})",
                 DecodeError::Kind::dataCorrupted, u"signInState.error", nullptr},
        BadState{"loginNotText", R"({"status":{"signedIn":{"login":5}}})",
                 DecodeError::Kind::typeMismatch, u"signInState.status.signedIn.login", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Equality compares every device code field, including intervalSeconds, and also the error. Error
// texts match only exactly, so a capitalised "Denied" reads as nothing.
TEST(SignInState, EqualityCoversTheWholeDeviceCode) {
    DeviceCode other = code();
    other.intervalSeconds = 10;
    EXPECT_NE(SignInState{SignInState::Status::waiting(code())},
              SignInState{SignInState::Status::waiting(other)});
    EXPECT_NE(SignInState{}, (SignInState{SignInState::Status::signedOut(), SignInError::other}));
    EXPECT_EQ(enumFromText<SignInError>(u"not-configured"), SignInError::notConfigured);
    EXPECT_EQ(enumFromText<SignInError>(u"Denied"), std::nullopt);
}

} // namespace signinstatetest
