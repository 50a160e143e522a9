#include "tests/settings/AccountFixtures.h"

#include "app/settings/AccountButtons.h"
#include "app/settings/AccountHeader.h"
#include "app/settings/GitHubSettings.h"
#include "app/settings/LastFetchRow.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingRow.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace {

using S = SourceCard::State;
using Content = GitHubSettings::Content;

DeviceCode deviceCode(QString userCode = u"ABCD-1234"_s) {
    return DeviceCode{std::move(userCode), Url(u"https://github.com/login/device"_s), u"device-1"_s,
                      5, date("2024-05-01T12:15:00Z")};
}

// The GitHub page's account section over the world's account values.
struct Page {
    Page() {
        page = std::make_unique<GitHubSettings>(&world.settings, &world.environment);
        page->resize(520, 400);
        page->show();
    }

    void signedOut(std::optional<SignInError> error = std::nullopt) {
        set(SignInState{SignInState::Status::signedOut(), error},
            card(SourceName::github, S::notConnected()));
    }
    void waiting(bool withPage = true, QString userCode = u"ABCD-1234"_s) {
        AccountSettings::Values values = world.settings.values();
        values.signInState = SignInState{SignInState::Status::waiting(deviceCode(userCode))};
        values.github = card(SourceName::github, S::signingIn());
        values.deviceVerificationURL =
            withPage ? std::optional(Url(u"https://github.com/login/device"_s)) : std::nullopt;
        world.settings.setValues(values);
    }
    void signedIn(std::optional<SourceFailure> problem = std::nullopt,
                  std::optional<SignInError> error = std::nullopt,
                  std::optional<QDateTime> lastRefreshAt = std::nullopt) {
        AccountSettings::Values values = world.settings.values();
        values.signInState = SignInState{SignInState::Status::signedIn(u"mona"_s), error};
        values.github = card(SourceName::github,
                             problem == SourceFailure::needsSignIn ? S::needsSignIn(u"@mona"_s)
                                                                   : S::connected(u"@mona"_s),
                             AccountAvatar{std::nullopt, u"MO"_s});
        values.statuses = {{SourceName::github, SourceStatus{problem, lastRefreshAt}}};
        values.deviceVerificationURL.reset();
        world.settings.setValues(values);
    }
    void set(SignInState state, SourceCard github) {
        AccountSettings::Values values = world.settings.values();
        values.signInState = std::move(state);
        values.github = std::move(github);
        values.deviceVerificationURL.reset();
        world.settings.setValues(values);
    }

    bool shows(QWidget* widget) const { return widget->isVisible(); }

    AccountWorld world;
    std::unique_ptr<GitHubSettings> page;
};

TEST(GitHubSettings, SignedOutOffersTheSignInAndStartsIt) {
    Page p;
    p.signedOut();
    GitHubSettings& page = *p.page;
    EXPECT_EQ(page.content(), Content::signedOut);
    EXPECT_EQ(page.header()->status()->text()->text(), u"Not connected"_s);
    EXPECT_TRUE(p.shows(page.signInButton()));
    EXPECT_EQ(page.signInButton()->text(), u"Sign in with GitHub"_s);
    EXPECT_EQ(page.signInButton()->fill(), page.palette().color(QPalette::Highlight));
    EXPECT_FALSE(p.shows(page.errorLine()));
    EXPECT_FALSE(p.shows(page.waitingRows()));
    EXPECT_FALSE(p.shows(page.signedInRows()));

    clickOn(page.signInButton());
    EXPECT_EQ(p.world.signIns, 1);
    // The button neither waits nor turns off: a second click starts another.
    EXPECT_TRUE(page.signInButton()->isEnabled());
    clickOn(page.signInButton());
    EXPECT_EQ(p.world.signIns, 2);
    p.world.gate.open();
}

TEST(GitHubSettings, SaysWhyTheSignInFailed) {
    struct Case {
        SignInError error;
        QString text;
    };
    const Case cases[] = {
        {SignInError::notConfigured, u"Sign-in isn't set up in this build. Set "
                                     u"PELLANS_GITHUB_CLIENT_ID when configuring the build."_s},
        {SignInError::expired,
         u"The code expired before it was entered. Sign in again for a new one."_s},
        {SignInError::denied, u"Sign-in was cancelled on GitHub."_s},
        {SignInError::tokenRejected, u"GitHub rejected that token."_s},
        {SignInError::offline, u"GitHub is unreachable. Check your connection and try again."_s},
        {SignInError::other, u"GitHub refused the sign-in. Try again later."_s},
    };
    Page p;
    for (const Case& c : cases) {
        p.signedOut(c.error);
        EXPECT_TRUE(p.shows(p.page->errorLine()));
        EXPECT_EQ(p.page->errorLine()->text(), c.text);
        EXPECT_EQ(p.page->errorLine()->textColor(), QColor(255, 59, 48));
    }
}

TEST(GitHubSettings, WaitingShowsTheCodeReadyToCopyOpenAndCancel) {
    Page p;
    p.signedOut();
    clickOn(p.page->signInButton());
    p.waiting();
    GitHubSettings& page = *p.page;
    EXPECT_EQ(page.content(), Content::waiting);
    EXPECT_FALSE(p.shows(page.signInButton()));
    EXPECT_EQ(page.header()->status()->text()->text(), u"Waiting for the code on GitHub"_s);
    EXPECT_EQ(page.code()->text(), u"ABCD-1234"_s);
    EXPECT_EQ(page.code()->objectName(), u"code"_s);
    EXPECT_TRUE(page.code()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(page.code()->font().pixelSize(),
              p.world.environment.typeScale().pixelSize(TypeScale::Role::code));
    EXPECT_EQ(page.code()->accessibleName(), u"Code A B C D - 1 2 3 4"_s);
    // Started here: the sign-in copied the code.
    EXPECT_EQ(page.copyNote()->text(), u"Copied ✓"_s);

    clickOn(page.openGitHubButton());
    EXPECT_EQ(p.world.opened, QList<QUrl>{QUrl(u"https://github.com/login/device"_s)});

    clickOn(page.cancelButton());
    clickOn(page.cancelButton());
    const size_t cancel = AccountWorld::index(AppCommand::cancelSignIn());
    EXPECT_EQ(p.world.commands, (QList<size_t>{cancel, cancel}));

    p.waiting(false);
    EXPECT_FALSE(p.shows(page.openGitHubButton()));
    EXPECT_TRUE(p.shows(page.copyCodeButton()));
    p.world.gate.open();
}

TEST(GitHubSettings, CopyCodeCountsAsCopiedOnlyWhenTheClipboardTookIt) {
    Page p;
    p.waiting();
    GitHubSettings& page = *p.page;
    p.world.clipboard.refuses = true;
    clickOn(page.copyCodeButton());
    EXPECT_EQ(p.world.clipboard.writes, 1);
    EXPECT_FALSE(page.copied());
    EXPECT_EQ(page.copyNote()->text(), u"Copy the code, then enter it on GitHub."_s);

    p.world.clipboard.refuses = false;
    clickOn(page.copyCodeButton());
    EXPECT_EQ(p.world.clipboard.held, u"ABCD-1234"_s);
    EXPECT_EQ(page.copyNote()->text(), u"Copied ✓"_s);
}

// A flow resumed after a restart used to read "Copied ✓" though nothing was copied.
TEST(GitHubSettings, AFlowFoundWaitingCountsAsCopiedOnlyWhileTheClipboardHoldsTheCode) {
    Page p;
    p.world.clipboard.held = u"something else"_s;
    p.waiting();
    GitHubSettings& page = *p.page;
    EXPECT_FALSE(page.copied());
    EXPECT_EQ(page.copyNote()->text(), u"Copy the code, then enter it on GitHub."_s);

    // The application model copies the code as it opens GitHub's page.
    p.world.clipboard.putElsewhere(u"ABCD-1234"_s);
    EXPECT_EQ(page.copyNote()->text(), u"Copied ✓"_s);

    AccountWorld world;
    world.clipboard.held = u"ABCD-1234"_s;
    AccountSettings::Values values;
    values.signInState = SignInState{SignInState::Status::waiting(deviceCode())};
    world.settings.setValues(values);
    GitHubSettings fresh(&world.settings, &world.environment);
    EXPECT_TRUE(fresh.copied());
}

TEST(GitHubSettings, SignedInShowsTheLastFetchAndDisconnects) {
    Page p;
    p.signedIn(std::nullopt, SignInError::denied, p.world.clock.now().addSecs(-150 * 60));
    GitHubSettings& page = *p.page;
    EXPECT_EQ(page.content(), Content::signedIn);
    EXPECT_FALSE(p.shows(page.signInButton()));
    EXPECT_FALSE(p.shows(page.errorLine())) << "an error kept from an earlier attempt";
    EXPECT_EQ(page.header()->nameText()->text(), u"@mona"_s);
    EXPECT_EQ(page.lastFetchRow()->age()->text(), u"2h ago"_s);
    EXPECT_EQ(page.lastFetchRow()->label()->explanation()->text(),
              u"Pellans refreshes every 2 minutes."_s);
    EXPECT_EQ(page.disconnectRow()->label()->title()->text(), u"Disconnect"_s);
    EXPECT_EQ(page.disconnectRow()->label()->explanation()->text(),
              u"Removes the token from this computer."_s);
    EXPECT_EQ(page.disconnectButton()->accessibleName(), u"Disconnect GitHub"_s);

    clickOn(page.disconnectButton());
    EXPECT_EQ(p.world.commands, QList<size_t>{AccountWorld::index(AppCommand::signOut())});
    p.world.gate.open();
}

TEST(GitHubSettings, OffersAnOrangeSignInOnlyWhenGitHubNeedsIt) {
    struct Case {
        const char* name;
        std::optional<SourceFailure> problem;
        bool button;
    };
    const Case cases[] = {
        {"needs sign-in", SourceFailure::needsSignIn, true},
        {"offline", SourceFailure::offline, false},
        {"rate-limited", SourceFailure::rateLimited, false},
        {"other", SourceFailure::other, false},
        {"no problem", std::nullopt, false},
    };
    Page p;
    for (const Case& c : cases) {
        p.signedIn(c.problem);
        EXPECT_EQ(p.shows(p.page->signInButton()), c.button) << c.name;
        if (c.button) {
            EXPECT_EQ(p.page->signInButton()->fill(), QColor(255, 159, 10));
        }
    }
}

TEST(GitHubSettings, SpeaksTheCodeOneCharacterAtATime) {
    EXPECT_EQ(GitHubSettings::spokenCode(u"ABCD-1234"_s), u"Code A B C D - 1 2 3 4"_s);
    EXPECT_EQ(GitHubSettings::spokenCode(QString()), u"Code "_s);
    // A character made of two code points is read as one.
    EXPECT_EQ(GitHubSettings::spokenCode(u"e\u0301X"_s), u"Code e\u0301 X"_s);
}

TEST(LastFetchRow, ReadsTheAgeFromTheClockAtEachMinute) {
    struct Case {
        const char* name;
        std::optional<qint64> secondsAgo;
        QString text;
    };
    const Case cases[] = {
        {"never", std::nullopt, u"not yet"_s},
        {"59 s", 59, u"just now"_s},
        {"61 s", 61, u"1m ago"_s},
        {"150 min", 150 * 60, u"2h ago"_s},
        {"in the future", -300, u"just now"_s},
    };
    AccountWorld world;
    for (const Case& c : cases) {
        std::optional<QDateTime> last;
        if (c.secondsAgo)
            last = world.clock.now().addSecs(-*c.secondsAgo);
        LastFetchRow row(SourceName::linear, last, &world.ticker, &world.environment);
        EXPECT_EQ(row.age()->text(), c.text) << c.name;
        EXPECT_EQ(row.label()->title()->text(), u"Last fetch"_s);
    }

    LastFetchRow row(SourceName::github, world.clock.now().addSecs(-50), &world.ticker,
                     &world.environment);
    EXPECT_EQ(row.age()->text(), u"just now"_s);
    world.clock.advanceSeconds(30);
    EXPECT_EQ(row.age()->text(), u"just now"_s);
    world.ticker.fire();
    EXPECT_EQ(row.age()->text(), u"1m ago"_s);
    row.setLastRefreshAt(std::nullopt);
    EXPECT_EQ(row.age()->text(), u"not yet"_s);
}

} // namespace
