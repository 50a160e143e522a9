/*
 * Tests for Accounts, the initials helper, the empty-list message and RefreshWarning. Accounts is
 * built from an optional GitHub account and an optional Linear account, in that order, and answers
 * which sources are connected, a shown name and an avatar per source. The avatar checks run as a
 * parameterized suite, each case named by its own name field. The statuses helper builds a
 * SourceStatuses holding an entry for both sources, which the RefreshWarning test feeds to
 * fromStatuses.
 */
#include "core/model/Accounts.h"
#include "core/model/RefreshWarning.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace accountstest {

using pellans::test::PrintTo;

using Account = Accounts::Account;

// With neither account, Accounts equals empty(), has no sources and shows the first screen, and
// both per-source lookups give nullopt.
TEST(Accounts, WithoutAccountsShowsTheFirstScreen) {
    const Accounts none(std::nullopt, std::nullopt);
    EXPECT_EQ(none, Accounts::empty());
    EXPECT_TRUE(none.sources().isEmpty());
    EXPECT_TRUE(none.showsFirstScreen());
    EXPECT_EQ(none.shownName(SourceName::github), std::nullopt);
    EXPECT_EQ(none.avatar(SourceName::linear), std::nullopt);
}

// An Account with every field empty still counts as signed in; setting a source to nullopt removes
// it again.
TEST(Accounts, KnowsWhichSourcesAreConnected) {
    Accounts accounts(Account{}, std::nullopt);
    EXPECT_TRUE(accounts.isSignedIn(SourceName::github));
    EXPECT_FALSE(accounts.isSignedIn(SourceName::linear));
    EXPECT_EQ(accounts.sources(), QSet<SourceName>{SourceName::github});
    EXPECT_FALSE(accounts.showsFirstScreen());
    accounts.setAccount(SourceName::linear, Account{u"Ada"_s, std::nullopt});
    EXPECT_EQ(accounts.sources(), (QSet<SourceName>{SourceName::github, SourceName::linear}));
    accounts.setAccount(SourceName::github, std::nullopt);
    EXPECT_EQ(accounts.account(SourceName::github), std::nullopt);

    // Only Linear is connected here, so of Pellan::all() just the Pellan with id "linear-inbox" is
    // kept.
    const QList<Pellan> withAccount =
        Accounts::pellansWithAccount(Pellan::all(), Accounts(std::nullopt, Account{}));
    ASSERT_EQ(withAccount.size(), 1);
    EXPECT_EQ(withAccount.first().id, u"linear-inbox"_s);
}

// The account's name is shown when present; otherwise a per-source fallback applies: "Saved token"
// for GitHub and "Saved key" for Linear.
TEST(Accounts, ShownNameFallsBackToTheProfilesName) {
    const Accounts accounts(Account{}, Account{u"Ada Lovelace"_s, std::nullopt});
    EXPECT_EQ(accounts.shownName(SourceName::github), u"Saved token"_s);
    EXPECT_EQ(accounts.shownName(SourceName::linear), u"Ada Lovelace"_s);
    EXPECT_EQ(Accounts(std::nullopt, Account{}).shownName(SourceName::linear), u"Saved key"_s);
}

// One avatar case: url nullopt means the avatar must carry no picture URL, while initials still
// come from the account name.
struct AvatarCase {
    const char* name;
    SourceName source;
    Account account;
    std::optional<QString> url;
    QString initials;
};

class AccountAvatars : public ::testing::TestWithParam<AvatarCase> {};

TEST_P(AccountAvatars, ShowOnlyTrustedPictures) {
    const AvatarCase& c = GetParam();
    // A default-constructed Accounts with only the case's source set, so the other source cannot
    // affect the avatar.
    Accounts accounts;
    accounts.setAccount(c.source, c.account);
    const auto avatar = accounts.avatar(c.source);
    ASSERT_TRUE(avatar.has_value());
    // Compares URL text, so an expected nullopt requires avatar->url to be empty.
    EXPECT_EQ(avatar->url ? std::optional(avatar->url->text()) : std::nullopt, c.url);
    EXPECT_EQ(avatar->initials, c.initials);
}

// A picture on the GitHub avatar host; the githubPictureKept case expects this exact text back.
const Url githubPicture(u"https://avatars.githubusercontent.com/u/583231?v=4"_s);

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountAvatars,
    ::testing::Values(
        AvatarCase{"githubNameMakesTheUrl", SourceName::github, Account{u"octocat"_s, std::nullopt},
                   u"https://avatars.githubusercontent.com/octocat?s=128"_s, u"O"_s},
        AvatarCase{"githubPictureKept", SourceName::github, Account{u"octocat"_s, githubPicture},
                   githubPicture.text(), u"O"_s},
        AvatarCase{"githubOtherHostReplacedByName", SourceName::github,
                   Account{u"octocat"_s, Url(u"https://evil.example/x.png"_s)},
                   u"https://avatars.githubusercontent.com/octocat?s=128"_s, u"O"_s},
        AvatarCase{"githubOtherHostWithoutName", SourceName::github,
                   Account{std::nullopt, Url(u"https://evil.example/x.png"_s)}, std::nullopt,
                   u""_s},
        AvatarCase{"githubPlainSchemeWithoutName", SourceName::github,
                   Account{std::nullopt, Url(u"http://avatars.githubusercontent.com/u/1"_s)},
                   std::nullopt, u""_s},
        AvatarCase{"githubLoginNeedingEscapes", SourceName::github,
                   Account{u"a b?c#d"_s, std::nullopt},
                   u"https://avatars.githubusercontent.com/a%20b%3Fc%23d?s=128"_s, u"AB"_s},
        AvatarCase{"linearPictureKept", SourceName::linear,
                   Account{u"Ada Lovelace"_s, Url(u"https://public.linear.app/a.png"_s)},
                   u"https://public.linear.app/a.png"_s, u"AL"_s},
        AvatarCase{"linearPort", SourceName::linear,
                   Account{u"Ada"_s, Url(u"https://linear.app:8443/a.png"_s)}, std::nullopt,
                   u"A"_s},
        AvatarCase{"linearUser", SourceName::linear,
                   Account{u"Ada"_s, Url(u"https://me@linear.app/a.png"_s)}, std::nullopt, u"A"_s},
        AvatarCase{"linearHostWithoutDot", SourceName::linear,
                   Account{u"Ada"_s, Url(u"https://notlinear.app/a.png"_s)}, std::nullopt, u"A"_s},
        AvatarCase{"linearNeverMadeUp", SourceName::linear, Account{u"Ada"_s, std::nullopt},
                   std::nullopt, u"A"_s}),
    [](const auto& info) { return std::string(info.param.name); });

// Initials take the first character of the first and last words, upper-cased; "ada byron lovelace"
// gives "AL", blank input gives "".
TEST(Initials, FirstAndLastWordsFirstCharacters) {
    // Words split on any whitespace, including the ideographic space, tab and newline; "ß"
    // upper-cases to the two letters "SS".
    const std::vector<std::pair<QString, QString>> cases{
        {u"Ada Lovelace"_s, u"AL"_s},
        {u"ada byron lovelace"_s, u"AL"_s},
        {u"octocat"_s, u"O"_s},
        {u"   "_s, u""_s},
        {u""_s, u""_s},
        {u"  ada\u3000\tlovelace \n"_s, u"AL"_s},
        // A letter with a combining accent and an emoji with a skin tone stay whole.
        {u"e\u0301mile zola"_s, u"E\u0301Z"_s},
        {u"\U0001F44D\U0001F3FD fan"_s, u"\U0001F44D\U0001F3FDF"_s},
        {u"ßen"_s, u"SS"_s},
    };
    // A failing case prints its input name.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(initials(name), expected) << name.toStdString();
}

// The message appears only when every Pellan whose source is connected is switched off; no
// accounts, or any such Pellan on, gives nullopt.
TEST(EmptyListMessage, OnlyWhenEveryPellanOfTheConnectedSourcesIsOff) {
    const QString message = u"Every Pellan is switched off. Switch one on in Settings."_s;
    QList<Pellan> pellans = Pellan::all();
    const Accounts githubOnly(Account{}, std::nullopt);

    EXPECT_EQ(emptyListMessage(pellans, Accounts()), std::nullopt);
    EXPECT_EQ(emptyListMessage(pellans, githubOnly), std::nullopt);
    // Switches off exactly the GitHub Pellans and leaves the Linear ones on.
    for (Pellan& pellan : pellans)
        pellan.switchedOff = pellan.source == SourceName::github;
    EXPECT_EQ(emptyListMessage(pellans, githubOnly), message);
    // With Linear also connected, its Pellan is still on, so there is no message.
    EXPECT_EQ(emptyListMessage(pellans, Accounts(Account{}, Account{})), std::nullopt);
    // A list holding only the Linear inbox has no Pellan of the connected source, and this also
    // gives no message.
    EXPECT_EQ(emptyListMessage({Pellan::linearInbox()}, githubOnly), std::nullopt);
    // The expectation holds only if the second entry of Pellan::all() is a GitHub Pellan;
    // switching it back on removes the message.
    pellans[1].switchedOff = false;
    EXPECT_EQ(emptyListMessage(pellans, githubOnly), std::nullopt);
}

SourceStatuses statuses(std::optional<SourceFailure> github, std::optional<SourceFailure> linear) {
    SourceStatuses result;
    result.bySource.insert(SourceName::github, SourceStatus{github, std::nullopt});
    result.bySource.insert(SourceName::linear, SourceStatus{linear, std::nullopt});
    return result;
}

// Empty statuses, or no failing source, give no warning. One failing source gives that source's
// text, hint, source and inbox URL.
TEST(RefreshWarning, NamesTheFailingSource) {
    EXPECT_EQ(RefreshWarning::fromStatuses(SourceStatuses{}), std::nullopt);
    EXPECT_EQ(RefreshWarning::fromStatuses(statuses(std::nullopt, std::nullopt)), std::nullopt);

    const auto linear =
        RefreshWarning::fromStatuses(statuses(std::nullopt, SourceFailure::offline));
    ASSERT_TRUE(linear.has_value());
    EXPECT_EQ(linear->text, u"We’re having trouble connecting to Linear."_s);
    EXPECT_EQ(linear->hint,
              u"We’re having trouble connecting to Linear. Click to see your inbox in Linear."_s);
    EXPECT_EQ(linear->source, SourceName::linear);
    EXPECT_EQ(linear->url, Url(u"https://linear.app/inbox"_s));

    SourceStatuses githubOnly;
    githubOnly.bySource.insert(SourceName::github,
                               SourceStatus{SourceFailure::needsSignIn, std::nullopt});
    const auto github = RefreshWarning::fromStatuses(githubOnly);
    ASSERT_TRUE(github.has_value());
    EXPECT_EQ(github->source, SourceName::github);
    EXPECT_EQ(github->url, Url(u"https://github.com/pulls"_s));

    // When both sources fail, whatever the failure kinds, text and hint share one message, and
    // source and URL are nullopt.
    const QString both = u"GitHub and Linear didn’t update. Each Pellan’s warning says why."_s;
    EXPECT_EQ(
        RefreshWarning::fromStatuses(statuses(SourceFailure::rateLimited, SourceFailure::other)),
        (RefreshWarning{both, both, std::nullopt, std::nullopt}));
}

} // namespace accountstest
