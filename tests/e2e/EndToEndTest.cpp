// The paths a user takes through the whole application, end to end. Each test is one path
// and runs in a process of its own (see CMakeLists.txt), on an Xvfb display, a Secret Service
// and a HOME of its own; GitHub and Linear answer from stand-ins on 127.0.0.1. The user's
// gestures are real: pointer events on the Notch, mouse clicks and typing in Settings.

#include "app/BuildConfig.h"
#include "app/appmodel/AppModel.h"
#include "app/keychain/KeychainTokenStore.h"
#include "app/notch/NotchController.h"
#include "app/notch/NotchRootView.h"
#include "app/notch/NotchWindow.h"
#include "app/settings/APIKeyField.h"
#include "app/settings/AccountCard.h"
#include "app/settings/AccountsOverview.h"
#include "app/settings/GitHubSettings.h"
#include "app/settings/KeySection.h"
#include "app/settings/LinearSettings.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/SidebarRows.h"
#include "tests/e2e/AppRig.h"
#include "tests/e2e/TimerCensus.h"
#include "tests/testsupport/Async.h"

#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace endtoendtest {

const QList<Pellan> gitHubPellans{Pellan::notifications(), Pellan::pullRequests(),
                                  Pellan::issues()};

constexpr xcb_keysym_t escapeKeysym = 0xff1b; // XK_Escape

QDateTime minutesAgo(int minutes) {
    return QDateTime::currentDateTimeUtc().addSecs(-60 * qint64(minutes));
}

// ---- What the user sees ----

// The position of the first text at or after `from` that holds `part`, or -1.
qsizetype findFrom(const QStringList& texts, const QString& part, qsizetype from) {
    for (qsizetype i = from; i < texts.size(); ++i) {
        if (texts.at(i).contains(part))
            return i;
    }
    return -1;
}

// Whether the texts hold each part, in this order.
::testing::AssertionResult holdsInOrder(const QStringList& texts, const QStringList& parts) {
    qsizetype at = 0;
    for (const QString& part : parts) {
        const qsizetype found = findFrom(texts, part, at);
        if (found < 0)
            return ::testing::AssertionFailure()
                   << "\"" << part.toStdString()
                   << "\" is not shown after the parts before it; shown: "
                   << texts.join(u" | "_s).toStdString();
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult holdsNone(const QStringList& texts, const QString& part) {
    if (findFrom(texts, part, 0) < 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << part.toStdString()
           << "\" is still shown: " << texts.join(u" | "_s).toStdString();
}

// The same, once the views have caught up with what was just done (a moment at most).
::testing::AssertionResult showsSoon(const AppRig& rig, const QStringList& parts) {
    waitFor([&] { return bool(holdsInOrder(rig.cardTexts(), parts)); }, 2s);
    return holdsInOrder(rig.cardTexts(), parts);
}

::testing::AssertionResult goneSoon(const AppRig& rig, const QString& part) {
    waitFor([&] { return bool(holdsNone(rig.cardTexts(), part)); }, 2s);
    return holdsNone(rig.cardTexts(), part);
}

// ---- The model's cards ----

std::optional<PellanCard> cardOf(const AppModel& model, const QString& pellanId) {
    const NotchView view = model.notchView();
    for (const NotchCell& cell : view.cells) {
        if (const PellanCard* card = cell.asCard(); card && card->id() == pellanId)
            return *card;
    }
    return std::nullopt;
}

QStringList itemUrls(const AppModel& model, const QString& pellanId) {
    QStringList urls;
    if (const std::optional<PellanCard> card = cardOf(model, pellanId)) {
        for (const Item& item : card->view.items.value_or(QList<Item>()))
            urls.append(item.url.text());
    }
    return urls;
}

// The Pellan's name with its spoken count, then its items' titles: what its card reads out.
QStringList cardReading(const AppModel& model, const Pellan& pellan) {
    const std::optional<PellanCard> card = cardOf(model, pellan.id);
    if (!card)
        return {};
    QStringList reading{pellan.name + u", "_s + card->view.spokenCount().value_or(QString())};
    for (const Item& item : card->view.items.value_or(QList<Item>()))
        reading.append(item.title);
    return reading;
}

QStringList expectedUrls(const AppRig& rig, const Pellan& pellan) {
    if (pellan.id == Pellan::notifications().id)
        return rig.github.threadUrls;
    if (pellan.id == Pellan::pullRequests().id)
        return rig.github.pullUrls;
    return rig.github.issueUrls;
}

std::optional<QString> storedSecret(std::shared_ptr<TokenStore> store) {
    return test::run(store->token());
}

// The user is done with Settings.
void closeSettings(AppRig& rig) {
    if (QWidget* settings = rig.settingsWindow())
        settings->close();
    rig.settle();
}

// Signs in to GitHub as pasting a token does, and waits for the Notch.
void signInToGitHub(AppRig& rig) {
    ASSERT_TRUE(rig.run(AppCommand::signInWithToken(rig.github.token)));
    ASSERT_TRUE(waitFor([&] { return rig.panelShown(); })) << "the panel did not come up";
    closeSettings(rig);
}

// Opens the Notch with the pointer and brings a Pellan's card out; its texts.
QStringList pointAtCard(AppRig& rig, const QString& pellanId) {
    if (rig.model().presence().phase != NotchPresence::Phase::open) {
        EXPECT_TRUE(rig.openWithPointer()) << "the Notch did not open under the pointer";
    }
    EXPECT_TRUE(rig.pointAtCell(pellanId))
        << "the card of " << pellanId.toStdString() << " did not come out";
    return rig.cardTexts();
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::optional<QString> wrong = AppRig::wrongPlace())
            FAIL() << wrong->toStdString();
    }
};

// ---- 1. The first start ----

TEST_F(EndToEnd, FirstStartOpensAccountsAndAPastedTokenFillsTheCards) {
    AppRig rig;
    constexpr int perPellan = 8;
    rig.github.fill(perPellan, minutesAgo(5));
    shell::AppShell& app = rig.start();
    ASSERT_TRUE(waitFor([&] { return app.started(); })) << "the start step did not finish";

    // No account: Settings opens on Accounts, the Notch stays away, GitHub is not asked.
    EXPECT_FALSE(app.model().showsNotch());
    EXPECT_FALSE(rig.panelShown());
    EXPECT_EQ(app.settingsNavigation().page(), SettingsPage::accounts);
    QWidget* settings = rig.settingsWindow();
    ASSERT_NE(settings, nullptr) << "Settings did not open";
    auto* accounts = settings->findChild<AccountsOverview*>();
    ASSERT_NE(accounts, nullptr);
    EXPECT_TRUE(accounts->isVisible()) << "Settings does not show the Accounts page";
    EXPECT_EQ(rig.github.server().requestCount(), 0);

    // The GitHub page, from the sidebar. A build without a GitHub client id cannot run the
    // device flow: the page opens its token section by itself. (A build with one keeps it
    // closed; the user opens it.)
    auto* sidebar = settings->findChild<SettingsSidebar*>();
    ASSERT_NE(sidebar, nullptr);
    QTest::mouseClick(sidebar->pageRow(SettingsPage::github), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return app.settingsNavigation().page() == SettingsPage::github; }))
        << "Settings did not turn to the GitHub page";
    GitHubSettings* page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = settings->findChild<GitHubSettings*>();
        return page && page->isVisible();
    })) << "the GitHub page";
    if (buildconfig::githubClientID[0] == '\0')
        EXPECT_TRUE(page->tokenSectionExpanded()) << "the page does not point to the token";
    else if (!page->tokenSectionExpanded())
        QTest::mouseClick(page->tokens()->disclosure(), Qt::LeftButton);
    APIKeyField* field = page->tokens()->field();
    ASSERT_TRUE(waitFor([&] { return field->isVisible(); }));
    // Painted now, for the picture: a page's first paint waits for the window's next frame.
    settings->repaint();
    rig.settle();
    rig.screenshot(u"github-page"_s);

    // A token typed with the blanks a paste brings, then Return: GitHub's account query
    // accepts it.
    settings->activateWindow();
    field->setFocus();
    QTest::keyClicks(field, u"  "_s + rig.github.token + u" "_s);
    QTest::keyClick(field, Qt::Key_Return);
    // The sign-in is over once the page is no longer busy with it: the first refresh included.
    EXPECT_TRUE(page->signingIn()) << "Return started no sign-in";
    ASSERT_TRUE(waitFor([&] { return !page->signingIn(); })) << "the sign-in did not end";
    const SignInState::Status::SignedIn* signedIn =
        app.model().state().signInState.status.asSignedIn();
    ASSERT_NE(signedIn, nullptr);
    EXPECT_TRUE(waitFor([&] { return !page->tokenRows()->isVisible(); }))
        << "the token section is still shown";
    EXPECT_TRUE(field->text().isEmpty()) << "the token stays in its field";
    EXPECT_EQ(signedIn->login, rig.github.login);
    EXPECT_EQ(storedSecret(KeychainTokenStore::github()), rig.github.token)
        << "the token is kept in the Secret Service, trimmed";

    // The Notch appears with the first signed-in render.
    EXPECT_TRUE(app.model().showsNotch());
    EXPECT_TRUE(waitFor([&] { return rig.panelShown(); })) << "the panel did not come up";

    // One refresh, and each GitHub card holds the stand-in's items in GitHub's order.
    EXPECT_EQ(rig.github.count("GET", "/notifications"), 1);
    for (const Pellan& pellan : gitHubPellans) {
        SCOPED_TRACE(pellan.id.toStdString());
        const std::optional<PellanCard> card = cardOf(app.model(), pellan.id);
        ASSERT_TRUE(card);
        EXPECT_EQ(itemUrls(app.model(), pellan.id), expectedUrls(rig, pellan));
        EXPECT_EQ(card->view.countText(), QString::number(perPellan));
    }

    // What the user sees: the Notch opened with the pointer, each GitHub card in turn.
    closeSettings(rig);
    for (const Pellan& pellan : gitHubPellans) {
        SCOPED_TRACE(pellan.id.toStdString());
        const QStringList shown = pointAtCard(rig, pellan.id);
        EXPECT_TRUE(holdsInOrder(shown, cardReading(app.model(), pellan)));
        rig.screenshot(u"first-start-"_s + pellan.id);
    }
    rig.park();
    EXPECT_TRUE(rig.hosts->refused().isEmpty())
        << "asked outside: " << rig.hosts->refused().join(u", "_s).toStdString();
}

// ---- 2. Done from a thread row ----

TEST_F(EndToEnd, ThreadDoneFromItsRowLeavesAtOnceAndStaysHiddenAfterARestart) {
    AppRig rig;
    rig.github.fill(6, minutesAgo(5));
    rig.start();
    ASSERT_TRUE(waitFor([&] { return rig.shell().started(); }));
    ASSERT_NO_FATAL_FAILURE(signInToGitHub(rig));
    const QString notifications = Pellan::notifications().id;
    const QString thread = rig.github.threadIds.at(1);
    const QString threadUrl = rig.github.threadUrls.at(1);
    ASSERT_TRUE(itemUrls(rig.model(), notifications).contains(threadUrl));
    const QString title = cardOf(rig.model(), notifications)->view.items->at(1).title;

    // Done, clicked on the row, while GitHub keeps the request waiting: the row has left.
    rig.github.doneAnswers.push_back(0);
    pointAtCard(rig, notifications);
    if (const std::optional<QString> why = rig.clickRowButton(thread, u"Done"_s))
        FAIL() << "Done on the row: " << why->toStdString();
    ASSERT_TRUE(waitFor([&] { return rig.github.server().heldCount() == 1; }))
        << "GitHub was not asked to mark the thread done";
    EXPECT_FALSE(itemUrls(rig.model(), notifications).contains(threadUrl))
        << "the row waits for GitHub's answer";
    EXPECT_TRUE(goneSoon(rig, title));
    rig.github.server().answerHeld(ServerReply(204));
    rig.settle();
    EXPECT_EQ(rig.github.count("DELETE", "/notifications/threads/"), 1);
    EXPECT_EQ(rig.github.done, QList<QString>{thread});

    // A restart on the same data folder: signed in before, so the Notch comes at launch, and
    // the thread stays hidden although GitHub still lists it.
    rig.park();
    rig.quit();
    shell::AppShell& again = rig.start();
    EXPECT_TRUE(waitFor([&] { return rig.panelShown(); })) << "the panel did not come back";
    ASSERT_TRUE(waitFor([&] { return again.started(); }));
    QStringList expected = rig.github.threadUrls;
    expected.removeAt(1);
    EXPECT_EQ(itemUrls(again.model(), notifications), expected);
    EXPECT_TRUE(holdsNone(pointAtCard(rig, notifications), title));

    // A refused Done (GitHub answers 422): the row comes back in its place.
    const QString refused = rig.github.threadIds.at(2);
    const QString refusedUrl = rig.github.threadUrls.at(2);
    rig.github.doneAnswers.push_back(422);
    if (const std::optional<QString> why = rig.clickRowButton(refused, u"Done"_s))
        FAIL() << "Done on the row: " << why->toStdString();
    ASSERT_TRUE(waitFor([&] {
        return rig.github.count("DELETE", "/notifications/threads/" + refused.toUtf8()) == 1 &&
               itemUrls(again.model(), notifications) == expected;
    })) << "the refused thread did not come back in its place";
    rig.settle();
    EXPECT_EQ(rig.github.count("DELETE", "/notifications/threads/"), 2);
    EXPECT_TRUE(itemUrls(again.model(), notifications).contains(refusedUrl));
    // A refused action says nothing of its own: the row's return is the answer.
    EXPECT_FALSE(again.model().notchView().warning);
    EXPECT_TRUE(rig.waitForRest());
    EXPECT_TRUE(showsSoon(rig, cardReading(again.model(), Pellan::notifications())));
    rig.park();
}

// ---- 3. The Linear inbox ----

TEST_F(EndToEnd, LinearConnectedWithAKeyFillsItsInboxAndMarkAllReadRunsThroughItsBatches) {
    AppRig rig;
    // 30 issues with 3 notifications each: 90 to mark read, in batches of 50 and 40.
    rig.linear.fill(30, 3, minutesAgo(2));
    shell::AppShell& app = rig.start();
    ASSERT_TRUE(waitFor([&] { return app.started(); }));
    QWidget* settings = rig.settingsWindow();
    ASSERT_NE(settings, nullptr) << "Settings did not open";

    // "Connect" on the Linear account card. A build without a Linear client id cannot sign
    // in with Linear's web page: Settings turns to the Linear page, which says so and opens
    // its key section. (A build with one would open Linear's sign-in instead; the sidebar
    // leads to the same page.)
    const bool oauthBuilt = buildconfig::linearClientID[0] != '\0';
    if (!oauthBuilt) {
        auto* accounts = settings->findChild<AccountsOverview*>();
        ASSERT_NE(accounts, nullptr);
        AccountCard* linearCard = accounts->card(SourceName::linear);
        ASSERT_NE(linearCard, nullptr);
        ASSERT_TRUE(linearCard->connectButton()->isVisible());
        QTest::mouseClick(linearCard->connectButton(), Qt::LeftButton);
    } else {
        auto* sidebar = settings->findChild<SettingsSidebar*>();
        ASSERT_NE(sidebar, nullptr);
        QTest::mouseClick(sidebar->pageRow(SettingsPage::linear), Qt::LeftButton);
    }
    ASSERT_TRUE(waitFor([&] { return app.settingsNavigation().page() == SettingsPage::linear; }))
        << "Settings did not turn to the Linear page";
    LinearSettings* page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = settings->findChild<LinearSettings*>();
        return page && page->isVisible();
    })) << "the Linear page";
    if (!oauthBuilt) {
        EXPECT_TRUE(rig.opened.isEmpty()) << "a browser was opened";
        EXPECT_TRUE(holdsInOrder(accessibleTexts(settings),
                                 {u"Linear sign-in isn’t set up in this build. Paste a personal "
                                  "API key instead."_s}));
        EXPECT_TRUE(page->keySectionExpanded()) << "the page does not point to the key";
    } else if (!page->keySectionExpanded()) {
        QTest::mouseClick(page->keyDisclosure(), Qt::LeftButton);
    }
    ASSERT_TRUE(
        waitFor([&] { return page->keySectionExpanded() && page->keyField()->isVisible(); }));
    // Painted now, for the picture: a page's first paint waits for the window's next frame.
    settings->repaint();
    rig.settle();
    rig.screenshot(u"linear-page"_s);

    // The pasted key connects.
    QTest::keyClicks(page->keyField(), rig.linear.apiKey);
    QTest::mouseClick(page->keyConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return app.model().state().linearConnected(); }))
        << "Linear did not connect";
    EXPECT_EQ(rig.linear.count(LinearStandIn::Kind::viewer), 1);
    const std::optional<QString> credentials = storedSecret(KeychainTokenStore::linear());
    ASSERT_TRUE(credentials) << "the key is kept in the Secret Service";
    EXPECT_TRUE(credentials->contains(rig.linear.apiKey));
    EXPECT_TRUE(waitFor([&] { return rig.panelShown(); })) << "the panel did not come up";
    closeSettings(rig);

    // The inbox card fills: one row per issue, newest first, each unread.
    const QString inbox = Pellan::linearInbox().id;
    ASSERT_TRUE(waitFor([&] {
        const std::optional<PellanCard> card = cardOf(app.model(), inbox);
        return card && card->view.items && card->view.items->size() == 30;
    })) << "the inbox card did not fill";
    QStringList identifiers;
    const std::optional<PellanCard> filled = cardOf(app.model(), inbox);
    for (const Item& item : *filled->view.items) {
        identifiers.append(item.identifier.value_or(QString()));
        EXPECT_EQ(item.unread, true);
    }
    EXPECT_EQ(identifiers, rig.linear.identifiers);
    EXPECT_EQ(cardOf(app.model(), inbox)->view.countText(), u"30"_s);
    const QStringList shown = pointAtCard(rig, inbox);
    EXPECT_TRUE(holdsInOrder(shown, cardReading(app.model(), Pellan::linearInbox())));

    // "Mark all as read" from the card's menu. Linear keeps the first batch waiting (the run
    // shows its progress) and refuses the second with its rate limit.
    using Kind = LinearStandIn::Kind;
    rig.linear.scripted[Kind::markRead] = {ServerReply::held(), LinearStandIn::rateLimited()};
    const auto markAllRead = [&] {
        const QList<QWidget*> notch{rig.cardContent(), &rig.notch().rootView()};
        std::optional<QString> why = rig.clickNamed(notch, u"More actions"_s);
        if (!why)
            why = rig.clickNamed(notch, u"Mark all as read"_s);
        return why;
    };
    const auto status = [&] {
        const std::optional<PellanCard> card = cardOf(app.model(), inbox);
        return card && card->heading.status ? card->heading.status->text : QString();
    };
    if (const std::optional<QString> why = markAllRead())
        FAIL() << "Mark all as read from the card's menu: " << why->toStdString();
    ASSERT_TRUE(waitFor([&] { return rig.linear.server().heldCount() == 1; }))
        << "Linear was not asked to mark the inbox read";
    EXPECT_EQ(status(), u"Marking 90 notifications read…"_s);
    rig.screenshot(u"linear-marking"_s);
    EXPECT_TRUE(showsSoon(rig, {u"Marking 90 notifications read…"_s}));
    ASSERT_TRUE(rig.linear.releaseHeld());

    // The rate limit ends the run with the reason; what is left stays unread.
    ASSERT_TRUE(waitFor([&] { return status().startsWith(u"Couldn’t"_s); }));
    EXPECT_EQ(status(),
              u"Couldn’t mark 40 notifications read: Linear’s rate limit, try again later"_s);
    EXPECT_TRUE(showsSoon(rig, {status()}));
    EXPECT_EQ(rig.linear.batches(Kind::markRead), QList<qsizetype>{50});
    EXPECT_EQ(rig.linear.unreadCount(), 40);

    // Taken up again, the run marks what the rate limit left, and goes.
    if (const std::optional<QString> why = markAllRead())
        FAIL() << "Mark all as read from the card's menu, again: " << why->toStdString();
    ASSERT_TRUE(waitFor([&] { return rig.linear.unreadCount() == 0 && status().isEmpty(); }))
        << "the second run did not end; status: " << status().toStdString();
    EXPECT_EQ(rig.linear.batches(Kind::markRead), (QList<qsizetype>{50, 40}));
    EXPECT_EQ(rig.linear.count(Kind::markRead), 3);
    ASSERT_TRUE(waitFor([&] {
        const std::optional<PellanCard> card = cardOf(app.model(), inbox);
        return card && card->view.items &&
               std::none_of(card->view.items->cbegin(), card->view.items->cend(),
                            [](const Item& item) { return item.unread == true; });
    })) << "the inbox still shows unread issues";
    rig.park();
}

// ---- 4. GitHub goes away ----

TEST_F(EndToEnd, GitHubAwayWarnsKeepsTheLastItemsAndTheNextRefreshClearsTheWarning) {
    AppRig rig;
    rig.github.fill(5, minutesAgo(5));
    rig.start();
    ASSERT_TRUE(waitFor([&] { return rig.shell().started(); }));
    ASSERT_NO_FATAL_FAILURE(signInToGitHub(rig));
    AppModel& model = rig.model();
    ASSERT_FALSE(model.notchView().warning);

    // Connections to GitHub are refused.
    rig.gitHubGoesAway();
    rig.refresh();
    const QString offline = u"We’re having trouble connecting to GitHub."_s;
    ASSERT_TRUE(model.notchView().warning);
    EXPECT_EQ(model.notchView().warning->text, offline);
    for (const Pellan& pellan : gitHubPellans)
        EXPECT_EQ(itemUrls(model, pellan.id), expectedUrls(rig, pellan)) << pellan.id.toStdString();
    QStringList seen = pointAtCard(rig, Pellan::pullRequests().id);
    EXPECT_TRUE(
        holdsInOrder(seen, QStringList{offline} + cardReading(model, Pellan::pullRequests())));
    rig.screenshot(u"github-away"_s);

    // GitHub is back: the next refresh clears the warning.
    rig.gitHubComesBack();
    rig.refresh();
    EXPECT_FALSE(model.notchView().warning);
    EXPECT_TRUE(goneSoon(rig, offline));
    for (const Pellan& pellan : gitHubPellans)
        EXPECT_EQ(itemUrls(model, pellan.id), expectedUrls(rig, pellan)) << pellan.id.toStdString();
    rig.park();
}

// ---- 5. Escape, and clicks through ----

TEST_F(EndToEnd, EscapeFoldsTheOpenNotchAndClicksOutsideItsShapeReachTheWindowBelow) {
    AppRig rig;
    rig.github.fill(3, minutesAgo(5));
    // Another application's window at the screen's right edge, under the Notch (with no
    // window manager, a window mapped later stands above those mapped before).
    const xcb_window_t below = rig.x.createWindow(QRect(760, 60, 520, 680), 0xe8eef4);
    rig.start();
    ASSERT_TRUE(waitFor([&] { return rig.shell().started(); }));
    ASSERT_NO_FATAL_FAILURE(signInToGitHub(rig));
    // The Notch takes the clicks on its shape: they never reach the window below. The user
    // clicks the Notch once it has come to rest where it stays.
    ASSERT_TRUE(rig.waitForRest());
    rig.settle();
    {
        const std::optional<NotchStage>& stage = rig.notch().layout().stage();
        ASSERT_TRUE(stage);
        rig.x.takeButtonPresses(below);
        rig.x.click(rig.onScreen(stage->tabHotRect().center()));
        rig.settle();
        EXPECT_EQ(rig.x.takeButtonPresses(below), 0) << "a click on the Notch went through it";
        rig.park();
        rig.settle();
        rig.waitForRest();
        if (rig.model().presence().phase != NotchPresence::Phase::collapsed)
            rig.model().closeNotch();
        rig.waitForRest();
    }

    // A point of the panel's window that no part of the Notch takes.
    const auto clickOutsideTheShape = [&] {
        const QRectF frame(QPointF(), rig.panel().frame().size());
        const QList<QRectF> hot = rig.panel().hotRegion();
        std::optional<QPointF> empty;
        for (qreal y = 1; y < frame.height() && !empty; y += 4) {
            for (qreal x = 1; x < frame.width() && !empty; x += 4) {
                const QPointF point(x, y);
                if (std::none_of(hot.cbegin(), hot.cend(),
                                 [&](const QRectF& rect) { return rect.contains(point); }))
                    empty = point;
            }
        }
        if (!empty)
            return -1;
        rig.x.takeButtonPresses(below);
        rig.x.click(rig.onScreen(*empty));
        rig.settle();
        return rig.x.takeButtonPresses(below);
    };

    EXPECT_EQ(clickOutsideTheShape(), 1) << "folded";
    ASSERT_TRUE(rig.openWithPointer());
    EXPECT_EQ(clickOutsideTheShape(), 1) << "open";

    // Escape folds the open Notch, whichever window has the keyboard.
    rig.park();
    ASSERT_TRUE(rig.openWithPointer());
    rig.x.focus(below);
    rig.x.pressKey(escapeKeysym);
    rig.x.releaseKey(escapeKeysym);
    rig.settle();
    EXPECT_TRUE(waitFor(
        [&] { return rig.model().presence().phase == NotchPresence::Phase::collapsed; }, 2s))
        << "Escape did not fold the Notch";
    rig.waitForRest();
    EXPECT_FALSE(rig.model().isExpanded());
    rig.park();
    rig.x.destroyWindow(below);
}

// ---- The figures ----

long residentKilobytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The figures are taken in a second process on the same HOME, display and keyring (see
// CMakeLists.txt): the first signs in, the second starts cold as a user who signed in before.
void fillForFigures(AppRig& rig) {
    rig.github.fill(50, minutesAgo(5));
    rig.linear.fill(50, 1, minutesAgo(1));
}

TEST_F(EndToEnd, FiguresFirstSignIn) {
    AppRig rig;
    fillForFigures(rig);
    rig.start();
    ASSERT_TRUE(waitFor([&] { return rig.shell().started(); }));
    ASSERT_NO_FATAL_FAILURE(signInToGitHub(rig));
    ASSERT_TRUE(rig.run(AppCommand::connectLinearWithKey(rig.linear.apiKey)));
    rig.quit();
}

TEST_F(EndToEnd, FiguresOfAColdStartWithFourPellansOfFiftyItems) {
    AppRig rig;
    fillForFigures(rig);
    rig.start();
    ASSERT_TRUE(waitFor([&] { return rig.panelShown(); }))
        << "no panel at launch: run EndToEnd.FiguresFirstSignIn first, on the same HOME";
    const qint64 processToPanel = sinceProcessStart().count();
    const qint64 toPanel = rig.sinceStart().count();
    ASSERT_TRUE(waitFor([&] { return rig.shell().started(); }));
    const qint64 toRefreshed = rig.sinceStart().count();
    for (const Pellan& pellan : Pellan::all()) {
        const std::optional<PellanCard> card = cardOf(rig.model(), pellan.id);
        ASSERT_TRUE(card && card->view.items) << pellan.id.toStdString();
        EXPECT_EQ(card->view.items->size(), 50) << pellan.id.toStdString();
    }
    rig.settle();
    const long resident = residentKilobytes();

    // Idle: the Notch folded, nothing moving, Settings closed.
    closeSettings(rig);
    rig.park();
    rig.settle();
    rig.waitForRest();
    waitFor([] { return false; }, 500ms);
    const QList<RunningTimer> timers = TimerCensus::running();

    // Idle again, after the user opened the Notch on a card and left it.
    EXPECT_TRUE(rig.openWithPointer());
    EXPECT_TRUE(rig.pointAtCell(Pellan::notifications().id));
    rig.park();
    EXPECT_TRUE(waitFor(
        [&] { return rig.model().presence().phase == NotchPresence::Phase::collapsed; }, 3s));
    rig.settle();
    rig.waitForRest();
    waitFor([] { return false; }, 500ms);
    const QList<RunningTimer> timersAfterUse = TimerCensus::running();

    std::printf("[ FIGURES  ] process start to the first shown panel: %lld ms (composing to the "
                "panel: %lld ms)\n",
                static_cast<long long>(processToPanel), static_cast<long long>(toPanel));
    std::printf("[ FIGURES  ] composing to the end of the first refresh: %lld ms\n",
                static_cast<long long>(toRefreshed));
    std::printf("[ FIGURES  ] resident memory after the first refresh, 4 Pellans x 50 items: "
                "%ld kB%s\n",
                resident,
#if defined(__SANITIZE_ADDRESS__)
                " (built with AddressSanitizer)"
#else
                ""
#endif
    );
    std::printf("[ FIGURES  ] timers running while idle: %lld\n",
                static_cast<long long>(timers.size()));
    for (const RunningTimer& timer : timers)
        std::printf("[ FIGURES  ]   %s, every %lld ms\n", qPrintable(timer.owner),
                    static_cast<long long>(timer.interval.count()));
    std::printf("[ FIGURES  ] timers running while idle after the Notch was opened once: %lld\n",
                static_cast<long long>(timersAfterUse.size()));
    for (const RunningTimer& timer : timersAfterUse)
        std::printf("[ FIGURES  ]   %s, every %lld ms\n", qPrintable(timer.owner),
                    static_cast<long long>(timer.interval.count()));
    std::fflush(stdout);

    // The refresh timer runs, every two minutes.
    EXPECT_TRUE(std::any_of(timers.cbegin(), timers.cend(), [](const RunningTimer& timer) {
        return timer.interval == std::chrono::minutes(2);
    }));
    EXPECT_TRUE(rig.hosts->refused().isEmpty())
        << "asked outside: " << rig.hosts->refused().join(u", "_s).toStdString();
}

} // namespace endtoendtest
} // namespace pellans::test
