/*
 * Renders the Settings window's Accounts and GitHub pages into snapshot images across two text
 * sizes, light and dark palettes and several account states. It also checks that buttons inside
 * the account cards move navigation to other pages. Window wires a SettingsView to an
 * AccountWorld, a ConnectedAccounts and a FrameDriver, and answers every HTTP request with one PNG
 * so avatar pictures load. set pushes a Values into both the connected accounts and the settings,
 * and save switches the page, processes events, calls settle and writes the image. The Values
 * builders give named states that the tests reuse and tweak.
 */
#include "tests/settings/AccountFixtures.h"

#include "app/notch/FrameDriver.h"
#include "app/settings/AccountCard.h"
#include "app/settings/AccountsOverview.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/GitHubSettings.h"
#include "app/settings/SettingsObjects.h"
#include "app/settings/SettingsPageView.h"
#include "app/settings/SettingsView.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace accountsnapshotstest {

using S = SourceCard::State;

// Fixed colours for the dark snapshots, applied to the view; any role not set here keeps
// QPalette's default.
QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x26, 0x26, 0x28);
    const QColor text(0xee, 0xee, 0xf0);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The Settings window over the world's account values, on the page asked for.
struct Window {
    explicit Window(TextSize size = TextSize::standard)
        : world(size) {
        // Every request gets the same 200 answer with a PNG from pngBytes, whatever its URL, so
        // each avatar URL yields the same picture.
        world.transport->setHandler([](const HTTPRequest&) -> FakeTransport::Answer {
            return HTTPResponse{200, {}, pngBytes(96, QColor(0x6e, 0x40, 0xc9))};
        });
        SettingsObjects objects;
        objects.navigation = &world.navigation;
        objects.accounts = &accounts;
        objects.textSizes = &world.textSizes;
        objects.accountSettings = &world.settings;
        // The view holds pointers to this struct's members and to frames. Because view is declared
        // last, it is destroyed first, before the objects it points at.
        view = std::make_unique<SettingsView>(
            objects, [] {}, u"1.0.0"_s, &frames);
        view->show();
    }

    // A source counts as connected only when its card state has an account(), and
    // ConnectedAccounts receives exactly that set before the settings get the new values.
    void set(AccountSettings::Values values) {
        QSet<SourceName> connected;
        for (const SourceCard& card : {values.github, values.linear}) {
            if (card.state.account())
                connected.insert(card.source);
        }
        accounts.setSources(connected);
        world.settings.setValues(std::move(values));
    }

    // Events are processed before settle so that the page change reaches the view before the image
    // is taken.
    void save(SettingsPage page, const QString& name) {
        world.navigation.setPage(page);
        QCoreApplication::processEvents();
        settle();
        saveAccountSnapshot(*view, name);
    }

    AccountWorld world;
    ConnectedAccounts accounts;
    // The frame driver's time source returns 100.0 on every call.
    FrameDriver frames{[] { return 100.0; }};
    std::unique_ptr<SettingsView> view;
};

AccountAvatar picture(int n, QString initials) {
    return AccountAvatar{avatarUrl(n), std::move(initials)};
}

AccountSettings::Values noAccounts() {
    return {};
}

// GitHub last fetched three minutes before now and Linear never did, with no problem on either.
// Linear has initials but no picture URL, and GitHub has picture 1.
AccountSettings::Values bothConnected(const QDateTime& now) {
    AccountSettings::Values values;
    values.github = card(SourceName::github, S::connected(u"@mona"_s), picture(1, u"MO"_s));
    values.linear = card(SourceName::linear, S::connected(u"Ada Lovelace"_s),
                         AccountAvatar{std::nullopt, u"AL"_s});
    values.signInState = SignInState{SignInState::Status::signedIn(u"mona"_s)};
    values.statuses = {{SourceName::github, SourceStatus{std::nullopt, now.addSecs(-3 * 60)}},
                       {SourceName::linear, SourceStatus{std::nullopt, std::nullopt}}};
    return values;
}

// The device code expires 900 seconds after now, which is fifteen minutes. Linear has a long name,
// empty initials and a needs-sign-in failure from two hours ago, and GitHub's card is signing in.
AccountSettings::Values signingInAndNeedsSignIn(const QDateTime& now) {
    AccountSettings::Values values;
    values.github = card(SourceName::github, S::signingIn());
    values.linear =
        card(SourceName::linear, S::needsSignIn(u"Ada Lovelace of the Analytical Engine Company"_s),
             AccountAvatar{std::nullopt, QString()});
    values.signInState = SignInState{SignInState::Status::waiting(DeviceCode{
        u"ABCD-1234"_s, Url(u"https://github.com/login/device"_s), u"d"_s, 5, now.addSecs(900)})};
    values.deviceVerificationURL = Url(u"https://github.com/login/device"_s);
    values.statuses = {
        {SourceName::linear, SourceStatus{SourceFailure::needsSignIn, now.addSecs(-2 * 3600)}}};
    return values;
}

// Builds a fresh Window for each of the four size and palette pairs, so no state carries over.
// Each window saves three side-by-side and two stacked images, twenty in all.
TEST(AccountSnapshots, AccountsPageInEveryStateAndBothLayouts) {
    for (TextSize size : {TextSize::standard, TextSize::extraLarge}) {
        for (const auto& [paletteName, palette] :
             {std::pair{u"light"_s, QApplication::style()->standardPalette()},
              std::pair{u"dark"_s, darkPalette()}}) {
            Window window(size);
            window.view->setPalette(palette);
            // The suffix is rawValue of the size, a dash and the palette name. The page and state
            // go in front of it.
            const QString suffix = rawValue(size) + u"-"_s + paletteName;
            const QDateTime now = window.world.clock.now();
            window.set(noAccounts());
            window.save(SettingsPage::accounts, u"accounts-none-sidebyside-"_s + suffix);
            window.set(bothConnected(now));
            window.save(SettingsPage::accounts, u"accounts-connected-sidebyside-"_s + suffix);
            window.set(signingInAndNeedsSignIn(now));
            window.save(SettingsPage::accounts, u"accounts-signingin-sidebyside-"_s + suffix);
            // A narrow page stacks the same cards.
            auto* overview =
                window.view->findChild<AccountsOverview*>(QString(), Qt::FindChildrenRecursively);
            ASSERT_NE(overview, nullptr);
            // At the window's own width the cards are side by side. At 360 wide the overview is
            // below every threshold in the SideBySide table (372 to 552), even before margins, so
            // the cards stack.
            EXPECT_TRUE(overview->isSideBySide());
            overview->resize(360, overview->height());
            settle();
            EXPECT_FALSE(overview->isSideBySide());
            // Only the overview is grabbed here, because it was resized on its own rather than
            // with the window.
            saveAccountSnapshot(*overview, u"accounts-signingin-stacked-"_s + suffix);
            window.set(bothConnected(now));
            settle();
            // The set after resizing keeps the narrow width, so this is the connected state
            // stacked.
            saveAccountSnapshot(*overview, u"accounts-connected-stacked-"_s + suffix);
        }
    }
}

// Covers the GitHub page signed out, signed out with notConfigured, waiting with the code on the
// clipboard and without it, signed in, and signed in but needing sign-in, in both palettes.
TEST(AccountSnapshots, GitHubPageInEveryStatus) {
    for (const auto& [paletteName, palette] :
         {std::pair{u"light"_s, QApplication::style()->standardPalette()},
          std::pair{u"dark"_s, darkPalette()}}) {
        Window window;
        window.view->setPalette(palette);
        const QDateTime now = window.world.clock.now();

        AccountSettings::Values values;
        // An empty Values has no account on either card, so set marks nothing connected.
        window.set(values);
        window.save(SettingsPage::github, u"github-signedout-"_s + paletteName);
        values.signInState.error = SignInError::notConfigured;
        window.set(values);
        window.save(SettingsPage::github, u"github-signedout-error-"_s + paletteName);

        // The clipboard holds the same user code as the waiting device code, "ABCD-1234".
        // putElsewhere then replaces it with an empty string, and settle lets the page see that
        // change before the second image.
        window.world.clipboard.held = u"ABCD-1234"_s;
        window.set(signingInAndNeedsSignIn(now));
        window.save(SettingsPage::github, u"github-waiting-copied-"_s + paletteName);
        window.world.clipboard.putElsewhere(QString());
        settle();
        saveAccountSnapshot(*window.view, u"github-waiting-notcopied-"_s + paletteName);

        values = bothConnected(now);
        window.set(values);
        window.save(SettingsPage::github, u"github-signedin-"_s + paletteName);
        // The card state and the status problem both change, while the login stays @mona.
        values.github.state = S::needsSignIn(u"@mona"_s);
        values.statuses[SourceName::github].problem = SourceFailure::needsSignIn;
        window.set(values);
        window.save(SettingsPage::github, u"github-signedin-needssignin-"_s + paletteName);
    }
}

} // namespace accountsnapshotstest

namespace accountsnapshotstest {

// The quiet Open on Linear's needs-sign-in card and Show the code on GitHub's signing-in card each
// move navigation off the Accounts page.
TEST(AccountsPage, OpenAndShowTheCodeLeaveTheAccountsPageFromInsideItsCards) {
    Window window;
    window.set(signingInAndNeedsSignIn(window.world.clock.now()));
    window.world.navigation.setPage(SettingsPage::accounts);
    auto* overview = window.view->findChild<AccountsOverview*>();
    ASSERT_NE(overview, nullptr);
    clickOn(overview->card(SourceName::linear)->quietOpenButton());
    settle();
    EXPECT_EQ(window.world.navigation.page(), SettingsPage::linear);

    window.world.navigation.setPage(SettingsPage::accounts);
    overview = window.view->findChild<AccountsOverview*>();
    ASSERT_NE(overview, nullptr);
    clickOn(overview->card(SourceName::github)->showCodeButton());
    settle();
    EXPECT_EQ(window.world.navigation.page(), SettingsPage::github);
    // Landing on the GitHub page must also put a GitHubSettings widget inside the view.
    EXPECT_NE(window.view->findChild<GitHubSettings*>(), nullptr);
}

} // namespace accountsnapshotstest
