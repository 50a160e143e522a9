/*
 * Tests the Accounts page's layout and each AccountCard's buttons, labels, accessible text, busy
 * state and last-fetch line. Overview builds an AccountsOverview over an AccountWorld's settings.
 * setCards replaces only the two cards and the statuses in the current values, and layOutCardsAt
 * sizes the page so the cards get an exact width. The SideBySide table pins, per text size, the
 * width at which the cards turn from a column into a row. The AccountCard tests click buttons,
 * then read the world's recorded connects, commands and navigation, and open its gate to end
 * pending work.
 */
#include "tests/settings/AccountFixtures.h"

#include "app/notch/NotchColours.h"
#include "app/settings/AccountCard.h"
#include "app/settings/AccountHeader.h"
#include "app/settings/AccountsOverview.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsObjects.h"

#include <QBoxLayout>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace accountsoverviewtest {

using S = SourceCard::State;

// The Accounts page over the world's account values.
struct Overview {
    // Only navigation, textSizes and accountSettings are set on objects. The overview also gets
    // the world's environment.
    explicit Overview(TextSize size = TextSize::standard)
        : world(size) {
        objects.navigation = &world.navigation;
        objects.textSizes = &world.textSizes;
        objects.accountSettings = &world.settings;
        overview = std::make_unique<AccountsOverview>(objects, &world.environment);
    }

    void setCards(SourceCard github, SourceCard linear,
                  QMap<SourceName, SourceStatus> statuses = {}) {
        // Starts from the current values, so the sign-in state and device URL stay as they were.
        AccountSettings::Values values = world.settings.values();
        values.github = std::move(github);
        values.linear = std::move(linear);
        values.statuses = std::move(statuses);
        world.settings.setValues(values);
    }

    // Lays the page out so that the cards get `width` between the margins.
    void layOutCardsAt(int width) {
        // Adds the margin on both sides. For example, layOutCardsAt(426) resizes to 426 plus twice
        // pageMargin, and layoutWidth then reads 426, as SideBySide checks. The height is fixed at
        // 900.
        overview->resize(width + 2 * AccountsOverview::pageMargin, 900);
        overview->show();
        // show and processEvents let the layout run, so card geometry is current when a test reads
        // it.
        QCoreApplication::processEvents();
    }

    // Dereferences without a check, so each test relies on card returning a card for both sources.
    AccountCard& github() const { return *overview->card(SourceName::github); }
    AccountCard& linear() const { return *overview->card(SourceName::linear); }

    AccountWorld world;
    SettingsObjects objects;
    std::unique_ptr<AccountsOverview> overview;
};

SourceCard connectedGitHub() {
    return card(SourceName::github, S::connected(u"@mona"_s), AccountAvatar{std::nullopt, u"MO"_s});
}

SourceCard linearNeedingSignIn() {
    return card(SourceName::linear, S::needsSignIn(u"Ada Lovelace"_s),
                AccountAvatar{std::nullopt, u"AL"_s});
}

// One row of the threshold table: a text size and the card width at which the cards first sit side
// by side.
struct Threshold {
    TextSize size;
    int threshold;
};

// Names each parameterised run in gtest output by its text size alone.
void PrintTo(const Threshold& c, std::ostream* out) {
    *out << rawValue(c.size).toStdString();
}

class SideBySide : public ::testing::TestWithParam<Threshold> {};

// Checks both sides of the threshold. At threshold − 1 the cards stack with GitHub above, at the
// threshold they form a row with GitHub on the left, and going back below stacks them again.
TEST_P(SideBySide, StartsStackedAndTurnsAtTheThreshold) {
    const Threshold& c = GetParam();
    Overview page(c.size);
    EXPECT_EQ(AccountsOverview::sideBySideThreshold(c.size), c.threshold);
    // Before any layout has measured a width, the page starts stacked.
    EXPECT_FALSE(page.overview->isSideBySide()) << "before any measurement";
    AccountCard* github = &page.github();

    page.layOutCardsAt(c.threshold - 1);
    EXPECT_EQ(page.overview->layoutWidth(), c.threshold - 1);
    EXPECT_FALSE(page.overview->isSideBySide());
    EXPECT_LT(page.github().geometry().bottom(), page.linear().geometry().top());

    page.layOutCardsAt(c.threshold);
    EXPECT_EQ(page.overview->layoutWidth(), c.threshold);
    EXPECT_TRUE(page.overview->isSideBySide());
    // QRect's right and left are inclusive pixels, so a strict < means the two cards share no
    // column.
    EXPECT_LT(page.github().geometry().right(), page.linear().geometry().left());
    // The same cards, now in a row.
    EXPECT_EQ(&page.github(), github);
    // The switch keeps the same widget, and GitHub stays first in the card layout.
    EXPECT_EQ(page.overview->cardLayout()->indexOf(github), 0);

    page.layOutCardsAt(c.threshold - 1);
    EXPECT_FALSE(page.overview->isSideBySide());
}

INSTANTIATE_TEST_SUITE_P(Table, SideBySide,
                         ::testing::Values(Threshold{TextSize::small, 372},
                                           Threshold{TextSize::standard, 426},
                                           Threshold{TextSize::large, 480},
                                           Threshold{TextSize::extraLarge, 552}));

// At 440, above the standard threshold of 426, the cards form a row, and Linear's long status
// wraps to two lines. GitHub must therefore grow to Linear's height. At 300 the cards stack, each
// is 300 wide, and GitHub takes its own heightForWidth.
TEST(AccountsOverview, SideBySideCardsTakeTheTallerOnesHeightStackedEachItsOwn) {
    Overview page;
    page.setCards(connectedGitHub(), linearNeedingSignIn());
    page.layOutCardsAt(440);
    ASSERT_TRUE(page.overview->isSideBySide());
    // Linear's status takes two lines in half the width.
    ASSERT_EQ(page.linear().header()->status()->text()->lineCount(
                  page.linear().header()->status()->text()->width()),
              2);
    EXPECT_EQ(page.github().height(), page.linear().height());

    page.layOutCardsAt(300);
    ASSERT_FALSE(page.overview->isSideBySide());
    EXPECT_EQ(page.github().width(), 300);
    EXPECT_EQ(page.linear().width(), 300);
    EXPECT_EQ(page.github().height(), page.github().heightForWidth(300));
}

TEST(AccountCard, ShowsTheButtonsAndLinesOfItsState) {
    // Each case gives a GitHub state with its shown buttons in order. It also says whether the
    // explanatory sentence shows instead of the last-fetch line, and whether the border is the
    // warning orange.
    struct Case {
        const char* name;
        SourceCard card;
        QStringList buttons;
        bool sentence;
        bool orangeBorder;
    };
    const Case cases[] = {
        {"not connected", card(SourceName::github, S::notConnected()), {u"Connect"_s}, true, false},
        {"signing in", card(SourceName::github, S::signingIn()), {u"Show the code"_s}, true, false},
        {"connected", connectedGitHub(), {u"Open"_s, u"Disconnect"_s}, false, false},
        {"needs sign-in",
         card(SourceName::github, S::needsSignIn(u"@mona"_s)),
         {u"Sign in again"_s, u"Open"_s},
         false,
         true},
    };
    Overview page;
    // The page is laid out once, and each case only swaps values, with Linear kept not connected.
    page.layOutCardsAt(300);
    for (const Case& c : cases) {
        page.setCards(c.card, card(SourceName::linear, S::notConnected()));
        AccountCard& github = page.github();
        QStringList shown;
        for (QPushButton* button : github.shownButtons())
            shown.append(button->text());
        EXPECT_EQ(shown, c.buttons) << c.name;
        EXPECT_EQ(github.sentence()->isVisible(), c.sentence) << c.name;
        // In every case exactly one of the sentence and the last-fetch line is visible.
        EXPECT_EQ(github.lastFetch()->isVisible(), !c.sentence) << c.name;
        // Orange (255, 159, 10) at 0.6 opacity is expected only for needs sign-in.
        EXPECT_EQ(github.borderColour() == withOpacity(QColor(255, 159, 10), 0.6), c.orangeBorder)
            << c.name;
    }
    // The sentence differs per source and is read from both cards after the loop.
    EXPECT_EQ(page.github().sentence()->text(),
              u"Your notifications, pull requests and issues, in Pellans."_s);
    EXPECT_EQ(page.linear().sentence()->text(),
              u"Your Linear inbox: the issues Linear notifies you about."_s);
}

// Reads accessible names and descriptions without laying the page out, including buttons the
// default not-connected state does not show.
TEST(AccountCard, SpeaksItsButtons) {
    Overview page;
    AccountCard& github = page.github();
    AccountCard& linear = page.linear();
    EXPECT_EQ(github.accessibleName(), u"GitHub"_s);
    EXPECT_EQ(github.connectButton()->accessibleName(), u"Connect GitHub"_s);
    EXPECT_EQ(github.connectButton()->accessibleDescription(),
              u"Shows the code to enter on GitHub"_s);
    EXPECT_EQ(linear.connectButton()->accessibleName(), u"Connect Linear"_s);
    EXPECT_EQ(linear.connectButton()->accessibleDescription(), u"Opens Linear’s sign-in"_s);
    EXPECT_EQ(github.showCodeButton()->accessibleDescription(),
              u"Shows GitHub’s page, with the code to enter"_s);
    EXPECT_EQ(linear.openButton()->accessibleName(), u"Open Linear"_s);
    EXPECT_EQ(linear.openButton()->accessibleDescription(), u"Shows Linear’s page"_s);
    EXPECT_EQ(linear.quietOpenButton()->accessibleName(), u"Open Linear"_s);
    EXPECT_EQ(linear.disconnectButton()->accessibleName(), u"Disconnect Linear"_s);
    EXPECT_EQ(linear.signInAgainButton()->accessibleName(), u"Sign in to Linear again"_s);
}

// The first click marks the card busy and disables Connect, so the second click adds nothing:
// connects holds a single github entry.
TEST(AccountCard, ConnectIsBusyUntilItsWorkReturnsAndASecondClickDoesNothing) {
    Overview page;
    page.layOutCardsAt(300);
    AccountCard& github = page.github();
    clickOn(github.connectButton());
    EXPECT_TRUE(github.isBusy());
    EXPECT_FALSE(github.connectButton()->isEnabled());
    clickOn(github.connectButton());
    EXPECT_EQ(page.world.connects, QList<SourceName>{SourceName::github});

    // The connect leads into the device flow: the card stays busy, "Show the code" works.
    AccountSettings::Values values = page.world.settings.values();
    values.github = card(SourceName::github, S::signingIn());
    page.world.settings.setValues(values);
    EXPECT_TRUE(github.isBusy());
    EXPECT_TRUE(github.showCodeButton()->isEnabled());
    clickOn(github.showCodeButton());
    EXPECT_EQ(page.world.navigation.page(), SettingsPage::github);

    // The other card is its own.
    EXPECT_FALSE(page.linear().isBusy());
    EXPECT_TRUE(page.linear().connectButton()->isEnabled());

    // Opening the gate lets the pending work return, which ends busy and enables Connect again.
    page.world.gate.open();
    EXPECT_FALSE(github.isBusy());
    EXPECT_TRUE(github.connectButton()->isEnabled());
}

TEST(AccountCard, DisconnectAndSignInAgainAreBusyActionsOpenIsNot) {
    Overview page;
    page.layOutCardsAt(300);
    page.setCards(connectedGitHub(), linearNeedingSignIn());

    // Disconnect on GitHub sends signOut as a command, and Sign in again on Linear goes through
    // connect. Both cards stay busy until the gate opens.
    clickOn(page.github().disconnectButton());
    clickOn(page.linear().signInAgainButton());
    EXPECT_TRUE(page.github().isBusy());
    EXPECT_TRUE(page.linear().isBusy());
    EXPECT_FALSE(page.linear().signInAgainButton()->isEnabled());
    // Open is not a busy action, so Linear's quiet Open stays enabled and still switches the page
    // while the card is busy.
    EXPECT_TRUE(page.linear().quietOpenButton()->isEnabled());
    EXPECT_EQ(page.world.commands, QList<size_t>{AccountWorld::index(AppCommand::signOut())});
    EXPECT_EQ(page.world.connects, QList<SourceName>{SourceName::linear});

    clickOn(page.linear().quietOpenButton());
    EXPECT_EQ(page.world.navigation.page(), SettingsPage::linear);
    page.world.gate.open();
    EXPECT_FALSE(page.github().isBusy());
    EXPECT_FALSE(page.linear().isBusy());

    // Linear's own disconnect.
    page.setCards(connectedGitHub(), card(SourceName::linear, S::connected(u"Ada"_s)));
    // A connected Linear's Disconnect sends disconnectLinear rather than signOut, while GitHub's
    // Open goes to the GitHub page.
    clickOn(page.linear().disconnectButton());
    EXPECT_EQ(page.world.commands.last(), AccountWorld::index(AppCommand::disconnectLinear()));
    clickOn(page.github().openButton());
    EXPECT_EQ(page.world.navigation.page(), SettingsPage::github);
}

TEST(AccountCard, ABusyActionThatFailsStillEndsTheBusyState) {
    Overview page;
    page.layOutCardsAt(300);
    // The connect throws before it ever suspends. After settle runs the pending work, the card
    // must still leave its busy state.
    page.world.settings.setConnect([](SourceName) -> QCoro::Task<void> {
        throw std::runtime_error("the model is gone");
        co_return;
    });
    clickOn(page.github().connectButton());
    settle();
    EXPECT_FALSE(page.github().isBusy());
}

// GitHub has no status, so it reads "not yet". Linear's fetch was 59 seconds ago, so it reads
// "just now". After 30 more seconds, 89 in all, the text changes only when the ticker fires, and
// then reads "1m ago".
TEST(AccountCard, TheLastFetchLineMovesOnWithTheMinute) {
    Overview page;
    page.layOutCardsAt(300);
    page.setCards(connectedGitHub(), card(SourceName::linear, S::connected(u"Ada"_s)),
                  {{SourceName::linear,
                    SourceStatus{SourceFailure::offline, page.world.clock.now().addSecs(-59)}}});
    EXPECT_EQ(page.github().lastFetch()->text(), u"Last fetch not yet"_s);
    EXPECT_EQ(page.linear().lastFetch()->text(), u"Last fetch just now"_s);
    // Offline is still connected, with Disconnect.
    EXPECT_TRUE(page.linear().disconnectButton()->isVisible());

    page.world.clock.advanceSeconds(30);
    EXPECT_EQ(page.linear().lastFetch()->text(), u"Last fetch just now"_s) << "until the tick";
    page.world.ticker.fire();
    EXPECT_EQ(page.linear().lastFetch()->text(), u"Last fetch 1m ago"_s);
}

} // namespace accountsoverviewtest
