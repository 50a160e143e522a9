#include "core/model/LinearSignInState.h"

#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::json;

namespace linearsigninstatetest {

using pellans::test::PrintTo;

using Status = LinearSignInState::Status;

TEST(LinearSignInStateJson, RoundTripsAndLeavesOutWhatIsAbsent) {
    const LinearSignInState signedOut;
    EXPECT_EQ(compact(toJson(signedOut)), R"({"status":{"signedOut":{}}})");
    EXPECT_EQ(fromJson<LinearSignInState>(json(R"({"status":{"signedOut":{}}})")), signedOut);

    const LinearSignInState noAvatar{Status::signedIn(u"Ada"_s), std::nullopt, std::nullopt};
    EXPECT_EQ(compact(toJson(noAvatar)), R"({"status":{"signedIn":{"name":"Ada"}}})");
    EXPECT_EQ(fromJson<LinearSignInState>(toJson(noAvatar)), noAvatar);

    const LinearSignInState full{Status::signedIn(u"Ada"_s, Url(u"https://a.example/x.png"_s)),
                                 LinearSignInError::stateMismatch, u"why"_s};
    EXPECT_EQ(
        compact(toJson(full)),
        R"({"error":"state-mismatch","errorDescription":"why","status":{"signedIn":{"avatarUrl":"https://a.example/x.png","name":"Ada"}}})");
    EXPECT_EQ(fromJson<LinearSignInState>(toJson(full)), full);

    EXPECT_EQ(
        fromJson<LinearSignInState>(json(
            R"({"status":{"signedOut":{"x":1},"extra":1},"error":null,"errorDescription":null})")),
        signedOut);
    EXPECT_EQ(fromJson<LinearSignInState>(
                  json(R"({"status":{"signedIn":{"name":"Ada","avatarUrl":null}}})")),
              noAvatar);
}

TEST(LinearSignInStateJson, StatusNeedsExactlyOneCase) {
    for (const char* text :
         {R"({"status":{}})", R"({"status":{"signedIn":{"name":"x"},"signedOut":{}}})",
          R"({"status":{"extra":{}}})"}) {
        try {
            fromJson<LinearSignInState>(json(text));
            ADD_FAILURE() << text;
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind(), DecodeError::Kind::typeMismatch) << text;
            EXPECT_EQ(error.description(), u"Invalid number of keys found, expected one."_s);
            EXPECT_EQ(error.path(), u"status"_s);
        }
    }
}

TEST(LinearSignInStateJson, FailsOnBrokenMembers) {
    for (const char* text : {
             R"({})",
             R"({"status":null})",
             R"({"status":{"signedOut":null}})",
             R"({"status":{"signedOut":1}})",
             R"({"status":{"signedIn":{}}})",
             R"({"status":{"signedIn":{"name":3}}})",
             R"({"status":{"signedIn":{"name":"x","avatarUrl":"not a url"}}})",
             R"({"status":{"signedOut":{}},"error":"expired"})",
             R"({"status":{"signedOut":{}},"error":"Offline"})",
             R"({"status":{"signedOut":{}},"errorDescription":5})",
         }) {
        EXPECT_THROW(fromJson<LinearSignInState>(json(text)), DecodeError) << text;
    }
}

TEST(LinearSignInError, ReadsOnlyItsExactTexts) {
    for (const auto error : enumCases<LinearSignInError>())
        EXPECT_EQ(enumFromText<LinearSignInError>(enumText(error)), error);
    EXPECT_EQ(enumText(LinearSignInError::notConfigured), u"not-configured"_s);
    EXPECT_EQ(enumFromText<LinearSignInError>(u"notConfigured"), std::nullopt);
    EXPECT_EQ(enumFromText<LinearSignInError>(u""), std::nullopt);
}

struct MessageCase {
    const char* name;
    std::optional<LinearSignInError> error;
    std::optional<QString> description;
    std::optional<QString> message;
    bool pointsToKey;
};

class LinearSignInStateMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(LinearSignInStateMessage, FollowsTheDescriptionThenTheError) {
    const MessageCase& c = GetParam();
    const LinearSignInState state{Status::signedOut(), c.error, c.description};
    EXPECT_EQ(state.failureMessage(), c.message);
    EXPECT_EQ(state.pointsToKey(), c.pointsToKey);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinearSignInStateMessage,
    testing::Values(
        MessageCase{"none", std::nullopt, std::nullopt, std::nullopt, false},
        MessageCase{
            "notConfigured", LinearSignInError::notConfigured, std::nullopt,
            u"Linear sign-in isn’t set up in this build. Paste a personal API key instead."_s,
            true},
        MessageCase{"cancelled", LinearSignInError::cancelled, std::nullopt,
                    u"Linear sign-in was cancelled. Nothing was connected."_s, false},
        MessageCase{
            "stateMismatch", LinearSignInError::stateMismatch, std::nullopt,
            u"Linear’s answer didn’t match this sign-in, so nothing was connected. Try again."_s,
            false},
        MessageCase{
            "rejected", LinearSignInError::rejected, std::nullopt,
            u"Linear didn’t accept the sign-in. If you pasted a key, check it and paste it again."_s,
            true},
        MessageCase{"offline", LinearSignInError::offline, std::nullopt,
                    u"Linear is unreachable. Check your connection and try again."_s, false},
        MessageCase{"other", LinearSignInError::other, std::nullopt,
                    u"Linear refused the connection. Try again later."_s, false},
        MessageCase{"descriptionBeatsOffline", LinearSignInError::offline, u"gone"_s,
                    u"Linear didn’t connect: gone"_s, false},
        MessageCase{"emptyDescription", LinearSignInError::other, u""_s,
                    u"Linear didn’t connect: "_s, false},
        MessageCase{"descriptionWithoutError", std::nullopt, u"x"_s, u"Linear didn’t connect: x"_s,
                    false},
        MessageCase{"rejectedWithDescription", LinearSignInError::rejected, u"x"_s,
                    u"Linear didn’t connect: x"_s, true}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

} // namespace linearsigninstatetest
