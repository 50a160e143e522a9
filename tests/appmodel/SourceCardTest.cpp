/*
 * Checks that a SourceCard's status sentence names only its source, and that card equality and
 * qHash change with every field. Each card is built from a source name, a State made by one of
 * State's factory functions, and an optional avatar. The first test also checks which states carry
 * an account. The second changes one field at a time from a base card and expects both inequality
 * and a different hash.
 */
#include "app/appmodel/SourceCard.h"

#include <gtest/gtest.h>

using namespace pellans;
using namespace Qt::StringLiterals;

namespace sourcecardtest {

using S = SourceCard::State;

TEST(SourceCard, StatusSentenceNamesTheSourceNeverTheAccount) {
    struct Case {
        SourceCard card;
        QString text;
    };
    // The account text differs between rows (@mona, Ada) while the expected sentence holds only
    // the source's display name or no name at all.
    const Case cases[] = {
        {{SourceName::github, S::connected(u"@mona"_s), std::nullopt}, u"Connected to GitHub"_s},
        {{SourceName::linear, S::connected(u"Ada"_s), std::nullopt}, u"Connected to Linear"_s},
        {{SourceName::linear, S::needsSignIn(u"Ada"_s), std::nullopt},
         u"Linear needs you to sign in again"_s},
        {{SourceName::github, S::needsSignIn(u"@mona"_s), std::nullopt},
         u"GitHub needs you to sign in again"_s},
        {{SourceName::github, S::notConnected(), std::nullopt}, u"Not connected"_s},
        {{SourceName::github, S::signingIn(), std::nullopt}, u"Waiting for the code on GitHub"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.card.statusText(), c.text);
    // Only the connected and needs-sign-in states carry an account; signing in and not connected
    // give nullopt.
    EXPECT_EQ(S::connected(u"@mona"_s).account(), u"@mona"_s);
    EXPECT_EQ(S::needsSignIn(u"Ada"_s).account(), u"Ada"_s);
    EXPECT_EQ(S::signingIn().account(), std::nullopt);
    EXPECT_EQ(S::notConnected().account(), std::nullopt);
}

TEST(SourceCard, IsEqualOnlyWhenSourceStateAndAvatarAllAre) {
    const SourceCard base{
        SourceName::github, S::connected(u"@mona"_s),
        AccountAvatar{Url(u"https://avatars.githubusercontent.com/u/1"_s), u"MO"_s}};
    SourceCard otherSource = base;
    otherSource.source = SourceName::linear;
    SourceCard otherCase = base;
    otherCase.state = S::needsSignIn(u"@mona"_s);
    SourceCard otherAccount = base;
    otherAccount.state = S::connected(u"@octocat"_s);
    // Built whole rather than edited through the optional: at -O2 GCC takes an edit of a
    // copied optional's member for a read of uninitialized memory.
    const SourceCard otherPicture{
        base.source, base.state,
        AccountAvatar{Url(u"https://avatars.githubusercontent.com/u/2"_s), u"MO"_s}};
    const SourceCard otherInitials{
        base.source, base.state,
        AccountAvatar{Url(u"https://avatars.githubusercontent.com/u/1"_s), u"M"_s}};
    SourceCard noAvatar = base;
    // Differs from base only in having no avatar at all.
    noAvatar.avatar.reset();

    SourceCard same = base;
    EXPECT_EQ(same, base);
    // Equal cards must hash equal, so QHash and QSet find them as the same key.
    EXPECT_EQ(qHash(same), qHash(base));
    // Each card here differs from base in exactly one field. A different hash is demanded too,
    // which is stricter than the hash contract, so qHash must mix every field.
    for (const SourceCard& other :
         {otherSource, otherCase, otherAccount, otherPicture, otherInitials, noAvatar}) {
        EXPECT_NE(other, base);
        EXPECT_NE(qHash(other), qHash(base));
    }
    // The case counts apart from the text, and the text within a case.
    EXPECT_NE(qHash(S::connected(u"x"_s)), qHash(S::needsSignIn(u"x"_s)));
    // The two account-less states must also hash apart, since no text separates them.
    EXPECT_NE(qHash(S::notConnected()), qHash(S::signingIn()));
}

} // namespace sourcecardtest
