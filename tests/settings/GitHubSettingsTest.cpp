/*
 * Tests the github account page in each sign-in state, along with copying the device code, the
 * last-fetch age, the personal-access-token section and the emptying of secret fields when the
 * Settings window closes. Page builds GitHubSettings over AccountWorld's settings and environment,
 * and moves it between states only by writing AccountSettings::Values. Clicks surface in the world
 * as counters, opened URLs or command indices. TokenPage replaces the command runner with a
 * coroutine that records each token, can wait on a Gate and then writes the resulting state, so a
 * test can look at the page both while a sign-in runs and after it ends. SecretsWindow puts both
 * account pages in a full SettingsView whose commands finish at once.
 */
#include "tests/settings/AccountFixtures.h"

#include "app/notch/FrameDriver.h"
#include "app/settings/APIKeyField.h"
#include "app/settings/AccountButtons.h"
#include "app/settings/AccountHeader.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/GitHubSettings.h"
#include "app/settings/KeySection.h"
#include "app/settings/LastFetchRow.h"
#include "app/settings/LinearSettings.h"
#include "app/settings/LinearSettingsModel.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsObjects.h"
#include "app/settings/SettingsView.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace githubsettingstest {

using S = SourceCard::State;
using Content = GitHubSettings::Content;

// A device code whose user code can vary, with every other field the same in each test.
DeviceCode deviceCode(QString userCode = u"ABCD-1234"_s) {
    return DeviceCode{std::move(userCode), Url(u"https://github.com/login/device"_s), u"device-1"_s,
                      5, date("2024-05-01T12:15:00Z")};
}

// The GitHub page's account section over the world's account values.
struct Page {
    // The page is shown because isVisible() is false for any widget whose window has not been
    // shown, and shows() relies on it.
    Page() {
        page = std::make_unique<GitHubSettings>(&world.settings, &world.environment);
        page->resize(520, 400);
        page->show();
    }

    // Writes a signed-out status with an optional error and a not-connected card; set() also
    // clears the verification URL.
    void signedOut(std::optional<SignInError> error = std::nullopt) {
        set(SignInState{SignInState::Status::signedOut(), error},
            card(SourceName::github, S::notConnected()));
    }
    // Starts from the current values so statuses and other fields are kept. Passing withPage as
    // false leaves no verification URL.
    void waiting(bool withPage = true, QString userCode = u"ABCD-1234"_s) {
        AccountSettings::Values values = world.settings.values();
        values.signInState = SignInState{SignInState::Status::waiting(deviceCode(userCode))};
        values.github = card(SourceName::github, S::signingIn());
        values.deviceVerificationURL =
            withPage ? std::optional(Url(u"https://github.com/login/device"_s)) : std::nullopt;
        world.settings.setValues(values);
    }
    // A needsSignIn problem gives the card its needs-sign-in state, while any other problem, or
    // none, keeps it connected. lastRefreshAt feeds the last-fetch row.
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

    // Declared before `page`, so the world outlives the page that holds pointers into it.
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
    // signIns counts the sign-ins started through the world.
    EXPECT_EQ(p.world.signIns, 1);
    // The button neither waits nor turns off: a second click starts another.
    EXPECT_TRUE(page.signInButton()->isEnabled());
    clickOn(page.signInButton());
    EXPECT_EQ(p.world.signIns, 2);
    // Each test here that starts commands opens world.gate before it returns.
    p.world.gate.open();
}

TEST(GitHubSettings, SaysWhyTheSignInFailed) {
    struct Case {
        SignInError error;
        QString text;
    };
    const Case cases[] = {
        {SignInError::notConfigured, u"GitHub sign-in isn’t set up in this build. Paste a "
                                     u"personal access token instead."_s},
        {SignInError::expired,
         u"The code expired before it was entered. Sign in again for a new one."_s},
        {SignInError::denied, u"Sign-in was cancelled on GitHub."_s},
        {SignInError::tokenRejected, u"GitHub rejected that token."_s},
        {SignInError::offline, u"GitHub is unreachable. Check your connection and try again."_s},
        {SignInError::other, u"GitHub refused the sign-in. Try again later."_s},
    };
    Page p;
    // A single Page is reused. Each signedOut call changes only the error, so each case checks the
    // line as the page redraws it.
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
    // The waiting state is written after the click, as the application would write it once a code
    // arrives.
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
    // The accessible name is spokenCode() of the user code, tested on its own further down.
    EXPECT_EQ(page.code()->accessibleName(), u"Code A B C D - 1 2 3 4"_s);
    // Started here: the sign-in copied the code.
    EXPECT_EQ(page.copyNote()->text(), u"Copied ✓"_s);

    clickOn(page.openGitHubButton());
    EXPECT_EQ(p.world.opened, QList<QUrl>{QUrl(u"https://github.com/login/device"_s)});

    clickOn(page.cancelButton());
    // Nothing guards against a second cancel: both clicks send cancelSignIn, recorded as the
    // command's index.
    clickOn(page.cancelButton());
    const size_t cancel = AccountWorld::index(AppCommand::cancelSignIn());
    EXPECT_EQ(p.world.commands, (QList<size_t>{cancel, cancel}));

    // With no verification URL the open button hides, but copying the code is still offered.
    p.waiting(false);
    EXPECT_FALSE(p.shows(page.openGitHubButton()));
    EXPECT_TRUE(p.shows(page.copyCodeButton()));
    p.world.gate.open();
}

TEST(GitHubSettings, CopyCodeCountsAsCopiedOnlyWhenTheClipboardTookIt) {
    Page p;
    p.waiting();
    GitHubSettings& page = *p.page;
    // With refuses set, the write is still attempted and counted, yet the page reports nothing
    // copied.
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
    // The clipboard already holds other text when the flow is first seen, so copied() starts
    // false.
    p.world.clipboard.held = u"something else"_s;
    p.waiting();
    GitHubSettings& page = *p.page;
    EXPECT_FALSE(page.copied());
    EXPECT_EQ(page.copyNote()->text(), u"Copy the code, then enter it on GitHub."_s);

    // The application model copies the code as it opens GitHub's page.
    p.world.clipboard.putElsewhere(u"ABCD-1234"_s);
    // The note turns to copied even though the code reached the clipboard from outside the page.
    EXPECT_EQ(page.copyNote()->text(), u"Copied ✓"_s);

    // A page built while the clipboard already holds the code reports copied() from the start,
    // without even being shown.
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
    // A refresh 150 minutes ago reads as 2h, so the hours are not rounded up. The denied error
    // travels with the signed-in state but does not show.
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
    // Disconnecting sends signOut exactly once.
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
    // Only needsSignIn brings back the sign-in button, and with a fill checked exactly, unlike the
    // Highlight fill used while signed out.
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
    // Even empty input keeps the prefix and its trailing space.
    EXPECT_EQ(GitHubSettings::spokenCode(QString()), u"Code "_s);
    // A character made of two code points is read as one.
    EXPECT_EQ(GitHubSettings::spokenCode(u"e\u0301X"_s), u"Code e\u0301 X"_s);
}

// Anything under a minute reads as just now, and so does a time in the future. 61 seconds reads as
// 1m, and no refresh at all reads as not yet.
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
    // One clock serves every case, and each row reads it when it is constructed.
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
    // The age is recomputed only when the ticker fires, not when the clock moves. At 50 + 30 = 80
    // seconds the row still reads just now, and it reads 1m ago only after fire().
    world.clock.advanceSeconds(30);
    EXPECT_EQ(row.age()->text(), u"just now"_s);
    world.ticker.fire();
    EXPECT_EQ(row.age()->text(), u"1m ago"_s);
    // Clearing the last refresh puts the row back to not yet.
    row.setLastRefreshAt(std::nullopt);
    EXPECT_EQ(row.age()->text(), u"not yet"_s);
}

// ---- Signing in with a pasted token ----

// The page with the token commands in the test's hands: each waits at `gate` while it is
// set, then leaves the sign-in state that `after` gives, as the next rendered state would.
struct TokenPage : Page {
    // hasClientID decides whether the device flow is configured, and setRun sends every command
    // the page issues to perform().
    explicit TokenPage(bool hasClientID = false) {
        world.settings.setHasGitHubClientID(hasClientID);
        world.settings.setRun([this](AppCommand command) { return perform(std::move(command)); });
        signedOut();
    }

    // Records the token, or a marker for any other command. While a gate is set the coroutine
    // suspends at it and only afterwards writes the outcome, so until the gate opens the page
    // stays in signingIn.
    QCoro::Task<void> perform(AppCommand command) {
        const auto* withToken = std::get_if<AppCommand::SignInWithToken>(&command.value);
        sent.append(withToken ? withToken->token : u"another command"_s);
        if (gate)
            co_await gate->wait();
        // Outcome::none writes nothing, leaving the state as it was.
        if (after == Outcome::accepted)
            signedIn();
        else if (after == Outcome::refused)
            signedOut(SignInError::tokenRejected);
    }

    KeySection& tokens() const { return *page->tokens(); }
    APIKeyField* field() const { return tokens().field(); }
    void type(const QString& text) const {
        // The window is activated and the field focused before inserting, so the field is the one
        // with focus when the test presses Return.
        page->window()->activateWindow();
        field()->setFocus();
        // As a paste puts it in.
        field()->insert(text);
    }
    void pressReturn() const { QTest::keyClick(field(), Qt::Key_Return); }

    enum class Outcome { none, accepted, refused };
    Outcome after = Outcome::none;
    // Not owned: the test's Gate must outlive any command waiting on it.
    test::Gate* gate = nullptr;
    QStringList sent;
};

// The section opens by itself when there is no client id, or when the error is notConfigured or
// tokenRejected. A denied or offline error leaves it closed.
TEST(GitHubSettings, TheTokenSectionOpensByItselfUntilTheUserChooses) {
    struct Case {
        const char* name;
        bool hasClientID;
        std::optional<SignInError> error;
        bool open;
    };
    const Case cases[] = {
        {"client id, no error", true, std::nullopt, false},
        {"no client id", false, std::nullopt, true},
        {"no client id, sign-in not set up", false, SignInError::notConfigured, true},
        {"sign-in not set up", true, SignInError::notConfigured, true},
        {"token rejected", true, SignInError::tokenRejected, true},
        {"denied", true, SignInError::denied, false},
        {"offline", true, SignInError::offline, false},
    };
    for (const Case& c : cases) {
        TokenPage p(c.hasClientID);
        p.signedOut(c.error);
        // The token rows show in every signed-out case; only whether they are expanded varies.
        EXPECT_TRUE(p.shows(p.page->tokenRows())) << c.name;
        EXPECT_EQ(p.page->tokenSectionExpanded(), c.open) << c.name;
        EXPECT_EQ(p.shows(p.tokens().content()), c.open) << c.name;
        EXPECT_EQ(p.tokens().disclosure()->isChecked(), c.open) << c.name;
        EXPECT_EQ(p.tokens().disclosure()->text(), u"Use a personal access token instead"_s);
    }

    // Closed by hand, it stays closed on the next failure; opened by hand, it stays open.
    TokenPage closed;
    clickOn(closed.tokens().disclosure());
    // With no client id the section starts open, so one click closes it, and tokenShown then
    // records that choice as false.
    EXPECT_EQ(closed.page->tokenShown(), false);
    closed.signedOut(SignInError::tokenRejected);
    EXPECT_FALSE(closed.shows(closed.tokens().content()));
    // With a client id the section starts closed. The click opens it, and the denied error that
    // would leave it closed does not fold it again.
    TokenPage opened(true);
    clickOn(opened.tokens().disclosure());
    opened.signedOut(SignInError::denied);
    EXPECT_TRUE(opened.shows(opened.tokens().content()));

    // Offered while a code waits too; hidden while signed in.
    TokenPage waiting;
    waiting.waiting();
    EXPECT_TRUE(waiting.shows(waiting.page->tokenRows()));
    waiting.signedIn();
    EXPECT_FALSE(waiting.shows(waiting.page->tokenRows()));
}

TEST(GitHubSettings, TheTokenRowIsTheKeyFieldsTwin) {
    TokenPage p;
    SettingRow* row = p.tokens().row();
    EXPECT_EQ(row->label()->title()->text(), u"Personal access token"_s);
    EXPECT_EQ(row->label()->explanation()->text(),
              u"Paste a classic token with the notifications and repo scopes."_s);
    EXPECT_EQ(p.field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(p.field()->placeholderText(), u"ghp_\u2026"_s);
    EXPECT_EQ(p.field()->accessibleName(), u"Personal access token"_s);
    EXPECT_EQ(p.field()->width(), 196);
    EXPECT_EQ(p.tokens().submitButton()->text(), u"Sign In"_s);
    EXPECT_EQ(p.tokens().link()->text(), u"Create a token on GitHub"_s);

    clickOn(p.tokens().link());
    // Following the link goes through the world's opener and sends no command.
    EXPECT_EQ(p.world.opened, QList<QUrl>{QUrl(u"https://github.com/settings/tokens/new?scopes="
                                               u"notifications,repo&description=Pellans"_s)});
    EXPECT_TRUE(p.sent.isEmpty());
}

TEST(GitHubSettings, ABlankTokenSendsNothing) {
    // An empty string, spaces and mixed whitespace all count as blank. The button is disabled, and
    // neither Return nor a direct signInWithToken() call sends anything.
    for (const QString& blank : {QString(), u"   "_s, u" \n\t \r\n"_s}) {
        TokenPage p;
        p.type(blank);
        EXPECT_FALSE(p.tokens().submitButton()->isEnabled());
        p.pressReturn();
        p.page->signInWithToken();
        settle();
        EXPECT_TRUE(p.sent.isEmpty());
        EXPECT_FALSE(p.page->signingIn());
    }
}

TEST(GitHubSettings, ATokenGoesAsTypedOnceAndEmptiesWhenSignedIn) {
    for (const bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "Return" : "Sign In");
        TokenPage p;
        test::Gate gate;
        p.gate = &gate;
        p.after = TokenPage::Outcome::accepted;
        // Surrounding whitespace does not make this blank, and the token is sent exactly as typed,
        // spaces and newline included.
        p.type(u"  ghp_x \n"_s);
        EXPECT_TRUE(p.tokens().submitButton()->isEnabled());
        if (byReturn)
            p.pressReturn();
        else
            clickOn(p.tokens().submitButton());
        settle();
        EXPECT_EQ(p.sent, QStringList{u"  ghp_x \n"_s});
        // The gate holds the command, so the page stays in signingIn with its button disabled.
        EXPECT_TRUE(p.page->signingIn());
        EXPECT_FALSE(p.tokens().submitButton()->isEnabled());

        // A second press while the first runs sends nothing.
        p.pressReturn();
        // A direct call is refused as well while the first sign-in runs.
        p.page->signInWithToken();
        settle();
        EXPECT_EQ(p.sent.size(), 1);

        // Opening the gate lets perform() write the signed-in state, after which the field empties
        // and the token rows hide.
        gate.open();
        settle();
        EXPECT_FALSE(p.page->signingIn());
        EXPECT_EQ(p.page->content(), Content::signedIn);
        EXPECT_TRUE(p.page->token().isEmpty());
        EXPECT_FALSE(p.shows(p.page->tokenRows()));
    }
}

TEST(GitHubSettings, ARefusedTokenStaysToBeCorrected) {
    TokenPage p;
    p.after = TokenPage::Outcome::refused;
    p.type(u"ghp_wrong"_s);
    p.pressReturn();
    settle();
    // A refused token stays in the field, the section stays open and the rejection shows on the
    // error line.
    EXPECT_EQ(p.page->token(), u"ghp_wrong"_s);
    EXPECT_FALSE(p.page->signingIn());
    EXPECT_TRUE(p.tokens().submitButton()->isEnabled());
    EXPECT_TRUE(p.shows(p.tokens().content()));
    EXPECT_TRUE(p.shows(p.page->errorLine()));
    EXPECT_EQ(p.page->errorLine()->text(), u"GitHub rejected that token."_s);

    // Refused while a device code waits: the code's flow started without an error, so the
    // line is the token's.
    TokenPage waiting(true);
    waiting.waiting();
    waiting.type(u"ghp_wrong"_s);
    waiting.pressReturn();
    settle();
    // Here `after` is none, so perform() only records the token, and the rejection is written by
    // hand while the waiting state stays.
    AccountSettings::Values values = waiting.world.settings.values();
    values.signInState.error = SignInError::tokenRejected;
    waiting.world.settings.setValues(values);
    EXPECT_EQ(waiting.page->content(), Content::waiting);
    EXPECT_TRUE(waiting.shows(waiting.page->errorLine()));
    EXPECT_EQ(waiting.page->errorLine()->text(), u"GitHub rejected that token."_s);
}

TEST(GitHubSettings, ASignInThatEndsAfterThePageWentChangesNothing) {
    TokenPage p;
    test::Gate gate;
    p.gate = &gate;
    p.after = TokenPage::Outcome::accepted;
    p.type(u"ghp_x"_s);
    p.pressReturn();
    settle();
    // The page is destroyed while the command waits at the gate. perform() writes to
    // world.settings, not to the page, so the settings still end up signed in.
    p.page.reset();
    gate.open();
    settle();
    EXPECT_NE(p.world.settings.values().signInState.status.asSignedIn(), nullptr);
}

// The Settings window with both account pages, in a world that never answers.
struct SecretsWindow {
    SecretsWindow() {
        // Without a client id the github page's token section starts open.
        world.settings.setHasGitHubClientID(false);
        // Every command finishes at once, with no gate.
        world.settings.setRun([](AppCommand) -> QCoro::Task<void> { co_return; });
        SettingsObjects objects;
        objects.navigation = &world.navigation;
        objects.accounts = &accounts;
        objects.textSizes = &world.textSizes;
        objects.accountSettings = &world.settings;
        objects.linear = &linear;
        view = std::make_unique<SettingsView>(
            objects, [] {}, u"1.0.0"_s, &frames);
        view->show();
    }

    // Turns to the page and types a secret into its field.
    template <typename Page>
    Page* typeOn(SettingsPage settingsPage, APIKeyField* (*fieldOf)(Page*)) {
        world.navigation.setPage(settingsPage);
        settle();
        // Returns nullptr if no page of that type is found under the view after navigating.
        // keyClicks sends real key events, unlike the insert used in TokenPage::type.
        Page* page = view->findChild<Page*>();
        if (!page)
            return nullptr;
        APIKeyField* field = fieldOf(page);
        view->activateWindow();
        field->setFocus();
        QTest::keyClicks(field, u"secret"_s);
        return page;
    }

    AccountWorld world;
    ConnectedAccounts accounts;
    LinearSettingsModel linear{[](AppCommand) -> QCoro::Task<void> { co_return; }};
    FrameDriver frames{[] { return 100.0; }};
    std::unique_ptr<SettingsView> view;
};

APIKeyField* tokenFieldOf(GitHubSettings* page) {
    return page->tokens()->field();
}

APIKeyField* keyFieldOf(LinearSettings* page) {
    return page->keyField();
}

TEST(SettingsWindowSecrets, ClosingTheWindowEmptiesEverySecretField) {
    SecretsWindow window;
    LinearSettingsModel::Values linear;
    // Set before navigating, so the linear page is built with a notConfigured error.
    linear.linearSignInState.error = LinearSignInError::notConfigured;
    window.linear.setValues(linear);

    // The page left open when the window closes.
    for (const SettingsPage page : {SettingsPage::github, SettingsPage::linear}) {
        SCOPED_TRACE(page == SettingsPage::github ? "GitHub" : "Linear");
        APIKeyField* field = nullptr;
        if (page == SettingsPage::github) {
            GitHubSettings* gitHub = window.typeOn(page, &tokenFieldOf);
            ASSERT_NE(gitHub, nullptr);
            field = tokenFieldOf(gitHub);
        } else {
            LinearSettings* linearPage = window.typeOn(page, &keyFieldOf);
            ASSERT_NE(linearPage, nullptr);
            field = keyFieldOf(linearPage);
        }
        ASSERT_EQ(field->text(), u"secret"_s);
        // Closing empties the field, and showing the window again does not bring the text back.
        window.view->close();
        settle();
        EXPECT_TRUE(field->text().isEmpty());
        window.view->show();
        settle();
        EXPECT_TRUE(field->text().isEmpty());
    }

    // A token typed and its section folded by hand: emptied all the same.
    GitHubSettings* gitHub = window.typeOn(SettingsPage::github, &tokenFieldOf);
    ASSERT_NE(gitHub, nullptr);
    // Folding hides the field, yet closing the window still empties the token.
    clickOn(gitHub->tokens()->disclosure());
    ASSERT_FALSE(gitHub->tokens()->field()->isVisible());
    window.view->close();
    settle();
    EXPECT_TRUE(gitHub->token().isEmpty());

    // Folding the section keeps what is typed; only the window put away empties it.
    window.view->show();
    settle();
    clickOn(gitHub->tokens()->disclosure());
    QTest::keyClicks(gitHub->tokens()->field(), u"kept"_s);
    clickOn(gitHub->tokens()->disclosure());
    EXPECT_EQ(gitHub->token(), u"kept"_s);
}

// The GitHub page of the window at the standard text size, for a person to look at: a
// build without a client id, a refused token, signed in.
TEST(GitHubSettingsSnapshots, TheTokenSectionInThePage) {
    SecretsWindow window;
    window.world.navigation.setPage(SettingsPage::github);
    settle();
    saveAccountSnapshot(*window.view, u"github-token-noclientid"_s);

    auto* page = window.view->findChild<GitHubSettings*>();
    ASSERT_NE(page, nullptr);
    window.view->activateWindow();
    page->tokens()->field()->setFocus();
    QTest::keyClicks(page->tokens()->field(), u"ghp_wrong"_s);
    // A fresh Values holding only the token rejection, while the world still has no client id.
    AccountSettings::Values values;
    values.signInState.error = SignInError::tokenRejected;
    window.world.settings.setValues(values);
    settle();
    saveAccountSnapshot(*window.view, u"github-token-refused"_s);

    values.signInState = SignInState{SignInState::Status::signedIn(u"mona"_s)};
    values.github = card(SourceName::github, SourceCard::State::connected(u"@mona"_s),
                         AccountAvatar{std::nullopt, u"MO"_s});
    values.statuses = {
        {SourceName::github, SourceStatus{std::nullopt, window.world.clock.now().addSecs(-180)}}};
    window.accounts.setSources({SourceName::github});
    window.world.settings.setValues(values);
    settle();
    saveAccountSnapshot(*window.view, u"github-token-signedin"_s);
    // Once signed in, the token rows hide.
    EXPECT_FALSE(page->tokenRows()->isVisible());
}

} // namespace githubsettingstest
