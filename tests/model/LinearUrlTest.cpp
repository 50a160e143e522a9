#include "core/model/LinearUrl.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace linearurltest {

TEST(LinearURL, AcceptsOnlySecureLinearAddressesWithoutUserOrPort) {
    const std::vector<std::pair<QString, bool>> cases{
        {u"https://linear.app/avatar.png"_s, true},
        {u"https://public.linear.app/avatars/1"_s, true},
        {u"https://LINEAR.APP/x"_s, true},
        {u"https://a.b.linear.app/x"_s, true},
        {u"http://linear.app/x"_s, false},
        {u"HTTPS://linear.app/x"_s, false},
        {u"https://linear.app:443/x"_s, false},
        {u"https://user@linear.app/x"_s, false},
        {u"https://user:secret@linear.app/x"_s, false},
        {u"https://evillinear.app/x"_s, false},
        {u"https://linear.app.example.com/x"_s, false},
        {u"https://example.com/linear.app"_s, false},
        {u"mailto:someone@linear.app"_s, false},
        {u"file:///linear.app"_s, false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(isLinearURL(Url(text)), expected) << text.toStdString();
        EXPECT_EQ(isLinearAvatar(Url(text)), expected) << text.toStdString();
    }
}

} // namespace linearurltest
