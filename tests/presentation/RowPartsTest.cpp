#include "core/presentation/RowParts.h"

#include "tests/presentation/RowFixtures.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::gitHubItem;
using test::linearItem;

namespace rowpartstest {

TEST(RowParts, SpokenAgeSaysJustNowInsteadOfNowAgo) {
    EXPECT_EQ(spokenAge(u"now"_s), u"just now"_s);
    EXPECT_EQ(spokenAge(u"5m"_s), u"5m ago"_s);
    EXPECT_EQ(rowTime(test::fiveMinutesAgo(), test::rowNow(), u"Updated"_s),
              (RowTime{test::fiveMinutesAgo(), u"5m"_s, u"Updated"_s}));
}

TEST(RowParts, RepositoryReferences) {
    struct Row {
        QString repository;
        std::optional<qint64> number;
        RowReference expected;
    };
    const Row rows[] = {
        {u"octo/api"_s, 7, {u"api#7"_s, u"octo/api#7"_s}},
        {u"octo/api"_s, std::nullopt, {u"api"_s, u"octo/api"_s}},
        {u"octo/api/"_s, 7, {u"api#7"_s, u"octo/api/#7"_s}},
        {u"api"_s, std::nullopt, {u"api"_s, u"api"_s}},
        {u""_s, std::nullopt, {u""_s, u""_s}},
        {u"//"_s, std::nullopt, {u"//"_s, u"//"_s}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.repository.toStdString());
        EXPECT_EQ(repositoryReference(row.repository, row.number), row.expected);
    }
}

TEST(RowParts, ItemReferencePrefersTheLinearIdentifier) {
    Item item = linearItem();
    EXPECT_EQ(itemReference(item), (RowReference{u"ENG-7"_s, u"ENG-7"_s}));
    EXPECT_EQ(itemReference(gitHubItem(ItemKind::pullRequest)),
              (RowReference{u"api#12"_s, u"octo/api#12"_s}));
}

TEST(RowParts, ReleaseVersionsFromReleaseTitlesOnly) {
    struct Row {
        const char* subjectType;
        QString title;
        std::optional<QString> version;
    };
    const Row rows[] = {
        {"Release", u"Release 1.2"_s, u"1.2"_s},
        {"Release", u"v2.0.1-rc.1. is out"_s, u"v2.0.1-rc.1"_s},
        {"Release", u"Build 20240501+meta-"_s, std::nullopt},
        {"Release", u"Release 2024"_s, std::nullopt},
        {"Release", u"1.2.3+build.7 and 4.5"_s, u"1.2.3+build.7"_s},
        {"PullRequest", u"Bump to 1.2"_s, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        Item item = gitHubItem(ItemKind::other);
        item.subjectType = QString::fromLatin1(row.subjectType);
        item.number.reset();
        item.title = row.title;
        EXPECT_EQ(releaseVersion(item), row.version);
        const RowReference reference = itemReference(item);
        if (row.version) {
            EXPECT_EQ(reference,
                      (RowReference{u"api "_s + *row.version, u"octo/api "_s + *row.version}));
        } else {
            EXPECT_EQ(reference, (RowReference{u"api"_s, u"octo/api"_s}));
        }
    }
}

TEST(RowParts, ChecksSummaryOnlyWhileFailingOrPending) {
    Item item = gitHubItem(ItemKind::pullRequest);
    item.checks = Checks{3, 5};
    item.ciStatus = CiStatus::pending;
    EXPECT_EQ(rowChecks(item), (RowChecks{u"3/5"_s, CiStatus::pending, u"3 of 5 checks passed"_s}));
    item.ciStatus = CiStatus::failing;
    EXPECT_EQ(rowChecks(item)->tone, CiStatus::failing);
    item.ciStatus = CiStatus::passing;
    EXPECT_EQ(rowChecks(item), std::nullopt);
    item.ciStatus.reset();
    EXPECT_EQ(rowChecks(item), std::nullopt);
    item.ciStatus = CiStatus::failing;
    item.checks.reset();
    EXPECT_EQ(rowChecks(item), std::nullopt);
}

struct StatusCase {
    const char* name;
    ItemState state;
    std::optional<bool> fromViewer;
    std::optional<bool> fromTeam;
    std::optional<ReviewDecision> decision;
    std::optional<CiStatus> ci;
    QString text;
    StatusTone tone;
};

using pellans::test::PrintTo;

class PullRequestStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PullRequestStatus, FirstRowThatHoldsWins) {
    const StatusCase& c = GetParam();
    Item item = gitHubItem(ItemKind::pullRequest, c.state);
    item.reviewRequestedFromViewer = c.fromViewer;
    item.reviewRequestedFromTeam = c.fromTeam;
    item.reviewDecision = c.decision;
    item.ciStatus = c.ci;
    EXPECT_EQ(pullRequestStatus(item), (RowStatus{c.text, c.tone, std::nullopt}));
}

using enum ItemState;
using RD = ReviewDecision;
using CI = CiStatus;
using T = StatusTone;

INSTANTIATE_TEST_SUITE_P(
    EveryRow, PullRequestStatus,
    ::testing::Values(
        StatusCase{"mergedWinsOverRequest", merged, true, true, RD::changesRequested, CI::failing,
                   u"Merged"_s, T::merged},
        StatusCase{"closed", closed, true, {}, {}, {}, u"Closed"_s, T::bad},
        StatusCase{"requestWinsOverDraft", draft, true, true, RD::changesRequested, CI::failing,
                   u"Needs your review"_s, T::waiting},
        StatusCase{"team",
                   open,
                   false,
                   true,
                   RD::changesRequested,
                   {},
                   u"Needs your team’s review"_s,
                   T::waiting},
        StatusCase{"draft",
                   draft,
                   {},
                   false,
                   RD::changesRequested,
                   CI::failing,
                   u"Not ready"_s,
                   T::neutral},
        StatusCase{"changesRequested",
                   open,
                   {},
                   {},
                   RD::changesRequested,
                   CI::failing,
                   u"Changes requested"_s,
                   T::bad},
        StatusCase{"failingBeforeApproved",
                   open,
                   {},
                   {},
                   RD::approved,
                   CI::failing,
                   u"Checks failing"_s,
                   T::bad},
        StatusCase{"approved", open, {}, {}, RD::approved, CI::pending, u"Approved"_s, T::good},
        StatusCase{"awaitingApproval",
                   open,
                   {},
                   {},
                   RD::reviewRequired,
                   CI::pending,
                   u"Awaiting approval"_s,
                   T::waiting},
        StatusCase{"running", open, {}, {}, {}, CI::pending, u"Checks running"_s, T::waiting},
        StatusCase{"passed", open, {}, {}, {}, CI::passing, u"Checks passed"_s, T::good},
        StatusCase{"open", open, {}, {}, {}, {}, u"Open"_s, T::neutral}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowParts, GitHubAvatarsOnlyFromTheAvatarHostOverHttps) {
    struct Row {
        const char* url;
        bool trusted;
    };
    const Row rows[] = {
        {"https://avatars.githubusercontent.com/u/1?v=4", true},
        {"https://avatars.githubusercontent.com/", true},
        {"http://avatars.githubusercontent.com/u/1", false},
        {"https://avatars.githubusercontent.com:8443/u/1", false},
        {"https://user@avatars.githubusercontent.com/u/1", false},
        {"https://avatars.githubusercontent.com.evil.example/u/1", false},
        {"https://AVATARS.githubusercontent.com/u/1", false},
        {"https://evil.example/avatars.githubusercontent.com/u/1", false},
        {"https://avatars.githubusercontent.com", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const Url url(QString::fromLatin1(row.url));
        EXPECT_EQ(isGitHubAvatar(url), row.trusted);
        const RowAvatar avatar = authorAvatar(Author{u"mona"_s, url});
        EXPECT_EQ(avatar.name, u"mona"_s);
        EXPECT_EQ(avatar.url, row.trusted ? std::optional<Url>(url) : std::nullopt);
    }
    EXPECT_EQ(authorAvatar(std::nullopt), RowAvatar{});
}

TEST(RowParts, LinearAvatarsOnlyFromLinearOverHttps) {
    struct Row {
        const char* url;
        bool trusted;
    };
    const Row rows[] = {
        {"https://linear.app/avatars/1.png", true},
        {"https://public.LINEAR.app/avatars/1.png", true},
        {"http://linear.app/avatars/1.png", false},
        {"https://linear.app:443/avatars/1.png", false},
        {"https://me:secret@linear.app/avatars/1.png", false},
        {"https://evil-linear.app/a.png", false},
        {"https://avatars.githubusercontent.com/u/1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        Item item = linearItem();
        // A Linear row shows the notifier, never a GitHub author.
        item.author = Author{u"mona"_s, Url(u"https://avatars.githubusercontent.com/u/1"_s)};
        const Url url(QString::fromLatin1(row.url));
        item.notifier = Notifier{u"Ada"_s, url};
        const RowAvatar avatar = itemAvatar(item);
        EXPECT_EQ(avatar.name, u"Ada"_s);
        EXPECT_EQ(avatar.url, row.trusted ? std::optional<Url>(url) : std::nullopt);
    }
    Item item = linearItem();
    item.notifier = Notifier{u"Ada"_s, std::nullopt};
    EXPECT_EQ(itemAvatar(item), (RowAvatar{u"Ada"_s, std::nullopt}));
    item.notifier.reset();
    EXPECT_EQ(itemAvatar(item), RowAvatar{});
}

TEST(RowParts, HexColourTextIsSixAsciiHexDigits) {
    EXPECT_TRUE(isHexColorText(u"0aF9c3"));
    EXPECT_FALSE(isHexColorText(u"#0aF9c3"));
    EXPECT_FALSE(isHexColorText(u"12345g"));
    EXPECT_FALSE(isHexColorText(u"12345"));
    EXPECT_FALSE(isHexColorText(u"12345 "));
    // Other scripts' digits are digits to Unicode, never to a colour.
    EXPECT_FALSE(isHexColorText(u"12345\u0665"));
    EXPECT_FALSE(isHexColorText(u"\uff11\uff12\uff13\uff14\uff15\uff16"));
}

} // namespace rowpartstest
