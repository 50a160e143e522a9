/*
 * Checks the pure helpers of the device sign-in flow: percent-encoding of form values, building
 * the POST form request, strict reading of the device-code, access-token and viewer answers, and
 * the screening of tokens before use. Each test feeds literal input and compares it with exact
 * bytes or values, so any change to escaping, field order, headers or how strictly answers are
 * read shows up here.
 */
#include "core/github/DeviceFlowMessages.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::DeviceFlow;

namespace deviceflowmessagestest {

TEST(DeviceFlowForms, EncodeEverythingButLettersMarksDigitsAndFourSigns) {
    // The grant type shows that colons are escaped while letters, hyphens and underscores pass
    // through unchanged.
    EXPECT_EQ(formEncode(u"urn:ietf:params:oauth:grant-type:device_code"_s),
              "urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
    // Plus, space, slash, equals and ampersand are all escaped, so a value can never split or join
    // form fields; space becomes %20 rather than a plus, while tilde and dot stay as they are.
    EXPECT_EQ(formEncode(u"a+b c/d=e&f~g.h"_s), "a%2Bb%20c%2Fd%3De%26f~g.h");
    // Letters, digits and marks of any script stay as they are (in UTF-8).
    EXPECT_EQ(formEncode(u"Zoë٣e\u0301"_s), u"Zoë٣e\u0301"_s.toUtf8());
    // Anything that is not a letter, mark or digit, control characters included, becomes one
    // percent escape per UTF-8 byte.
    EXPECT_EQ(formEncode(u"€\n"_s), "%E2%82%AC%0A");
}

TEST(DeviceFlowForms, SortFieldsByNameAndAskForJson) {
    const HTTPRequest request = formRequest(Url(u"https://github.com/login/oauth/access_token"_s),
                                            {{u"grant_type"_s, u"a:b"_s},
                                             {u"client_id"_s, u"Iv1.abc"_s},
                                             {u"device_code"_s, u"d c"_s}});
    EXPECT_EQ(request.method, "POST");
    // The fields were passed as grant_type, client_id, device_code but come out sorted by name, so
    // the body is the same whatever order callers use.
    EXPECT_EQ(request.body, "client_id=Iv1.abc&device_code=d%20c&grant_type=a%3Ab");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));
}

TEST(DeviceFlowAnswers, ReadStrictlyWithNullsAbsent) {
    // A null interval reads as absent rather than making the read fail.
    EXPECT_EQ(DeviceCodeResponse::read(R"({"device_code":"d","user_code":"U-1",
        "verification_uri":"https://github.com/login/device","expires_in":899,"interval":null})"),
              (DeviceCodeResponse{u"d"_s, u"U-1"_s, Url(u"https://github.com/login/device"_s), 899,
                                  std::nullopt}));
    // An error answer with none of the device fields still reads, as a value whose fields are all
    // empty, so callers must check the fields rather than count on read failing.
    EXPECT_EQ(DeviceCodeResponse::read(R"({"error":"unauthorized_client"})"), DeviceCodeResponse{});
    // Each of these fails the whole read: a non-object, a field of the wrong JSON type, a string
    // that is no URL, or a fraction where a whole number is expected.
    for (const char* unreadable : {"not json", "[]", R"({"interval":"5"})",
                                   R"({"verification_uri":"not a url"})", R"({"expires_in":1.5})"})
        EXPECT_EQ(DeviceCodeResponse::read(unreadable), std::nullopt) << unreadable;

    // A token and an error may both be present, and read keeps both for the caller to weigh.
    EXPECT_EQ(AccessTokenResponse::read(R"({"access_token":"gho_x","error":"slow_down"})"),
              (AccessTokenResponse{u"gho_x"_s, u"slow_down"_s, std::nullopt}));
    // An empty token is no token.
    EXPECT_EQ(AccessTokenResponse::read(R"({"access_token":"","error":"authorization_pending"})"),
              (AccessTokenResponse{std::nullopt, u"authorization_pending"_s, std::nullopt}));
    // A token of the wrong JSON type makes the read fail instead of being dropped.
    EXPECT_EQ(AccessTokenResponse::read(R"({"access_token":7})"), std::nullopt);

    EXPECT_EQ(Viewer::read(R"({"data":{"viewer":{"login":"mona","avatarUrl":null}}})"),
              (Viewer{u"mona"_s, std::nullopt}));
    // A null data, a viewer without a login, an answer with only errors and a viewer that is an
    // array all fail.
    for (const char* unreadable : {R"({"data":null})", R"({"data":{"viewer":{}}})",
                                   R"({"errors":[{"message":"x"}]})", R"({"data":{"viewer":[]}})"})
        EXPECT_EQ(Viewer::read(unreadable), std::nullopt) << unreadable;
}

TEST(DeviceFlowTokens, RefuseControlCharacters) {
    EXPECT_TRUE(isUsableToken(u"ghp_abcDEF123"_s));
    // A CR LF pair would end the header line the token is placed in, so such a token is refused.
    EXPECT_FALSE(isUsableToken(u"ghp_abc\r\nX-Evil: 1"_s));
    EXPECT_FALSE(isUsableToken(u"ghp\tabc"_s));
    // Control characters beyond ASCII are refused as well.
    EXPECT_FALSE(isUsableToken(u"ghp\u0085abc"_s));
}

} // namespace deviceflowmessagestest
