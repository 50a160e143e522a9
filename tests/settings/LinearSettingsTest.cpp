/*
 * Tests the Linear account section of the settings window: which rows, buttons and failure line it
 * shows for each connection and sign-in state, how the API key section opens and submits, and that
 * a connect command runs only once until it ends. PageFixture builds the section on a
 * LinearSettingsModel. That model's command runner records each command through describe, may hold
 * it at a Gate, and then applies an effect as the next values; its URL opener records each URL.
 * Other tests drive the model from an AppModel with a recording actor, or through the core's
 * LinearSignIn with a manual sleeper. Snapshot tests render every state in light and dark palettes
 * at two text sizes and save PNGs beside the test binary.
 */
#include "tests/settings/SettingsFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include "app/appmodel/AppModel.h"
#include "app/appmodel/CommandActor.h"
#include "app/platform/TextSizeSettings.h"
#include "app/settings/APIKeyField.h"
#include "app/settings/AccountHeader.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/LastFetchRow.h"
#include "app/settings/LinearSettings.h"
#include "app/settings/LinearSettingsModel.h"
#include "app/settings/LinearSignInWindow.h"
#include "app/settings/MinuteTicker.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsPageView.h"
#include "app/settings/SettingsView.h"
#include "core/linear/LinearSignIn.h"
#include "core/persistence/InMemoryStore.h"
#include "core/persistence/MemoryTokenStore.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace pellans {
namespace linearsettingstest {

using Values = LinearSettingsModel::Values;

// A command as the tests compare it.
QString describe(const AppCommand& command) {
    if (std::holds_alternative<AppCommand::ConnectLinear>(command.value))
        return u"connectLinear"_s;
    // The key goes into the string verbatim, so a comparison also proves that no spaces were
    // trimmed. For example, "  k  " becomes "connectLinearWithKey(  k  )". Any command not listed
    // here becomes "other".
    if (const auto* withKey = std::get_if<AppCommand::ConnectLinearWithKey>(&command.value))
        return u"connectLinearWithKey(%1)"_s.arg(withKey->key);
    if (std::holds_alternative<AppCommand::DisconnectLinear>(command.value))
        return u"disconnectLinear"_s;
    return u"other"_s;
}

// Only the sign-in error and its description are set. The card and linearConnection keep their
// defaults, which the first test shows the page renders as not connected.
Values notConnected(std::optional<LinearSignInError> error = std::nullopt,
                    std::optional<QString> description = std::nullopt) {
    Values values;
    values.linearSignInState.error = error;
    values.linearSignInState.errorDescription = std::move(description);
    return values;
}

// Each connected state uses the same name, shown on the card and in the signed-in status.
// needsSignIn changes only the card state and the flag; the status stays signedIn.
Values connected(LinearConnection connection, bool needsSignIn = false) {
    Values values;
    const QString name = u"Ada Lovelace"_s;
    values.card = SourceCard{SourceName::linear,
                             needsSignIn ? SourceCard::State::needsSignIn(name)
                                         : SourceCard::State::connected(name),
                             AccountAvatar{std::nullopt, u"AL"_s}};
    // The first test expects the last-fetch row to read "5m ago" from this time.
    values.lastRefreshAt = test::date("2024-05-01T11:55:00Z");
    values.linearConnection = connection;
    values.linearSignInState.status = LinearSignInState::Status::signedIn(name);
    values.linearNeedsSignIn = needsSignIn;
    return values;
}

// The Linear section in a window of its own, with the command actor and the browser in the
// test's hands. Commands wait at `gate` while it is set; `effect` then gives the values
// that the command leaves behind, as the next rendered state would.
struct PageFixture {
    // Members are destroyed in reverse order, so window, and with it page, goes before model, and
    // the page never outlives the model it points to.
    test::TemporaryDefaults defaults;
    TextSizeSettings textSizes{defaults.get()};
    SettingsEnvironment environment{&textSizes};
    test::FakeClock clock;
    // Manual mode on a fake clock keeps the age text from changing during a test.
    MinuteTicker ticker{clock.function(), MinuteTicker::Mode::manual};
    QStringList sent;
    // Not owned; a test points it at a Gate that lives at least as long as the held command.
    test::Gate* gate = nullptr;
    std::function<std::optional<Values>(const AppCommand&)> effect;
    QList<QUrl> opened;
    // Takes the commands in place of the recorder when set.
    LinearSettingsModel::Run runner;
    // Both lambdas capture this, so runner, sent, gate, effect and opened must be declared above
    // model, as they are.
    LinearSettingsModel model{
        [this](AppCommand command) {
            // A set runner replaces the recorder completely, so sent stays empty when a test
            // routes commands elsewhere.
            return runner ? runner(std::move(command)) : perform(this, std::move(command));
        },
        [this](const QUrl& url) {
            opened.append(url);
            // Records the URL and reports it as opened, without starting a browser.
            return true;
        },
    };
    QWidget window;
    LinearSettings* page = nullptr;

    // Text size, ticker and values are all set before the page is built, so its first render
    // already reflects them.
    explicit PageFixture(Values values = notConnected(), TextSize size = TextSize::standard) {
        textSizes.setSize(size);
        model.setTicker(&ticker);
        model.setValues(std::move(values));
        window.resize(520, 10);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 16, 20, 16);
        page = new LinearSettings(&model, &environment, &window);
        layout->addWidget(page);
        // The stretch keeps the page at the top of the window instead of spreading its rows over
        // the spare height.
        layout->addStretch(1);
        window.show();
        // Runs pending events so that visibility and size queries see the finished layout.
        test::settle();
    }

    // The command is recorded before the gate, so sent already lists a held command. The effect's
    // values are applied only after the gate opens, as the next rendered state would arrive. An
    // effect returning nullopt leaves the values as they were.
    static QCoro::Task<void> perform(PageFixture* self, AppCommand command) {
        self->sent.append(describe(command));
        if (self->gate)
            co_await self->gate->wait();
        if (self->effect) {
            if (std::optional<Values> after = self->effect(command))
                self->model.setValues(std::move(*after));
        }
    }

    // Compares visibility against the fixture window, so a widget hidden by any parent between it
    // and the window counts as not shown.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(&window); }
    QString explanation() const { return page->disconnectRow()->label()->explanation()->text(); }
};

// Each case gets a fresh fixture, so no expansion or focus state carries over from the case
// before.
TEST(LinearSettings, TheRowsFollowTheConnection) {
    struct Case {
        const char* name;
        Values values;
        bool connectedRows;
        bool connectButton;
        bool signInAgain;
        QString explanation;
        bool securityLink;
    };
    const QString byOAuth = u"Signs Pellans out of Linear and forgets it on this computer."_s;
    const QString byKey = u"Removes the key from this computer only. Revoke it in Linear\u2019s "
                          u"Security & access settings."_s;
    const Case cases[] = {
        {"not connected", notConnected(), false, true, false, QString(), false},
        {"by OAuth", connected(LinearConnection::oauth), true, false, false, byOAuth, false},
        {"by key", connected(LinearConnection::apiKey), true, false, false, byKey, true},
        {"needs sign-in", connected(LinearConnection::oauth, true), true, false, true, byOAuth,
         false},
    };
    for (const Case& c : cases) {
        PageFixture fixture(c.values);
        EXPECT_EQ(fixture.shown(fixture.page->connectedRows()), c.connectedRows) << c.name;
        EXPECT_EQ(fixture.shown(fixture.page->notConnectedRows()), !c.connectedRows) << c.name;
        EXPECT_EQ(fixture.shown(fixture.page->connectButton()), c.connectButton) << c.name;
        EXPECT_EQ(fixture.shown(fixture.page->signInAgainButton()), c.signInAgain) << c.name;
        // The Security link appears only for a connection made with a key, in every case below.
        EXPECT_EQ(fixture.shown(fixture.page->securityLink()), c.securityLink) << c.name;
        EXPECT_EQ(fixture.page->header()->card(), c.values.card) << c.name;
        if (c.connectedRows) {
            EXPECT_EQ(fixture.explanation(), c.explanation) << c.name;
            EXPECT_EQ(fixture.page->lastFetchRow()->age()->text(), u"5m ago"_s) << c.name;
        }
    }
    // The buttons and their spoken names.
    PageFixture fixture(connected(LinearConnection::apiKey, true));
    EXPECT_EQ(fixture.page->signInAgainButton()->text(), u"Sign in to Linear\u2026"_s);
    EXPECT_EQ(fixture.page->connectButton()->text(), u"Connect with Linear"_s);
    EXPECT_EQ(fixture.page->disconnectButton()->text(), u"Disconnect"_s);
    EXPECT_EQ(fixture.page->disconnectButton()->accessibleName(), u"Disconnect Linear"_s);
    EXPECT_EQ(fixture.page->securityLink()->text(), u"Open Security & access in Linear"_s);
    EXPECT_EQ(fixture.page->keyDisclosure()->text(), u"Use an API key instead"_s);
    EXPECT_EQ(fixture.page->createKeyLink()->text(),
              u"Create a key in Linear\u2019s Security & access settings"_s);
}

// The cancelled message is the same with or without a connection. A description replaces the
// kind's own message even when there is no kind.
TEST(LinearSettings, TheFailureLineShowsUnderEitherSetOfRows) {
    struct Case {
        const char* name;
        Values values;
        QString line;
    };
    Values cancelledWhileConnected = connected(LinearConnection::oauth);
    cancelledWhileConnected.linearSignInState.error = LinearSignInError::cancelled;
    const Case cases[] = {
        {"no error", notConnected(), QString()},
        {"cancelled", notConnected(LinearSignInError::cancelled),
         u"Linear sign-in was cancelled. Nothing was connected."_s},
        {"cancelled while connected", cancelledWhileConnected,
         u"Linear sign-in was cancelled. Nothing was connected."_s},
        {"a description, whatever the kind",
         notConnected(LinearSignInError::offline, u"invalid_grant"_s),
         u"Linear didn\u2019t connect: invalid_grant"_s},
        {"a description with no kind", notConnected(std::nullopt, u"access_denied"_s),
         u"Linear didn\u2019t connect: access_denied"_s},
    };
    for (const Case& c : cases) {
        PageFixture fixture(c.values);
        EXPECT_EQ(fixture.shown(fixture.page->failureLine()), !c.line.isEmpty()) << c.name;
        EXPECT_EQ(fixture.page->failureLine()->text(), c.line) << c.name;
    }
    // The rejected line is checked for its colour, not just its text.
    PageFixture fixture(notConnected(LinearSignInError::rejected));
    EXPECT_EQ(fixture.page->failureLine()->textColor(), QColor(255, 59, 48));
}

// Only notConfigured and rejected open the key section on their own. The disclosure's checked
// state and arrow follow whatever the section shows.
TEST(LinearSettings, TheKeySectionOpensByItselfUntilTheUserChooses) {
    struct Case {
        const char* name;
        std::optional<LinearSignInError> error;
        bool open;
    };
    const Case cases[] = {
        {"no error", std::nullopt, false},
        {"not configured", LinearSignInError::notConfigured, true},
        {"rejected", LinearSignInError::rejected, true},
        {"cancelled", LinearSignInError::cancelled, false},
        {"offline", LinearSignInError::offline, false},
    };
    for (const Case& c : cases) {
        PageFixture fixture(notConnected(c.error));
        EXPECT_EQ(fixture.page->keySectionExpanded(), c.open) << c.name;
        EXPECT_EQ(fixture.shown(fixture.page->keySection()), c.open) << c.name;
        EXPECT_EQ(fixture.page->keyDisclosure()->isChecked(), c.open) << c.name;
        EXPECT_EQ(fixture.page->keyDisclosure()->arrowType(),
                  c.open ? Qt::DownArrow : Qt::RightArrow)
            << c.name;
    }

    // Closed by hand, it stays closed while the error stays and new states arrive.
    PageFixture fixture(notConnected(LinearSignInError::rejected));
    // Clicking the auto-opened disclosure closes it; keyShown then records the user's choice.
    QTest::mouseClick(fixture.page->keyDisclosure(), Qt::LeftButton);
    EXPECT_EQ(fixture.page->keyShown(), false);
    EXPECT_FALSE(fixture.shown(fixture.page->keySection()));
    // A different error that would open the section on its own does not override the user's
    // choice.
    fixture.model.setValues(notConnected(LinearSignInError::notConfigured));
    EXPECT_FALSE(fixture.shown(fixture.page->keySection()));

    // Opened by hand, it stays open with no error.
    PageFixture opened;
    QTest::mouseClick(opened.page->keyDisclosure(), Qt::LeftButton);
    EXPECT_EQ(opened.page->keyShown(), true);
    EXPECT_TRUE(opened.shown(opened.page->keySection()));

    // A key typed keeps it open once the error has gone.
    PageFixture typed(notConnected(LinearSignInError::rejected));
    // A single space counts as typed text for keeping the section open. keyShown stays false here
    // even though the section is visible, so it reports only the user's click.
    QTest::keyClicks(typed.page->keyField(), u" "_s);
    typed.model.setValues(notConnected());
    EXPECT_TRUE(typed.shown(typed.page->keySection()));
    EXPECT_FALSE(typed.page->keyShown());
}

// Covers a null string, spaces only, and mixed whitespace with line breaks.
TEST(LinearSettings, ABlankKeyConnectsNothing) {
    for (const QString& blank : {QString(), u"   "_s, u" \n\t \r\n"_s}) {
        PageFixture fixture(notConnected(LinearSignInError::rejected));
        fixture.page->keyField()->setText(blank);
        EXPECT_FALSE(fixture.page->keyConnectButton()->isEnabled());
        fixture.page->keyField()->setFocus();
        // Return in the field and a direct connectWithKey call both bypass the disabled button,
        // and neither may send anything.
        QTest::keyClick(fixture.page->keyField(), Qt::Key_Return);
        fixture.page->connectWithKey();
        test::settle();
        EXPECT_TRUE(fixture.sent.isEmpty());
        EXPECT_FALSE(fixture.page->connecting());
    }
}

TEST(LinearSettings, AKeyGoesAsTypedOnceAndEmptiesWhenLinearConnects) {
    // Runs once submitting with Return and once with the button.
    for (const bool byReturn : {true, false}) {
        PageFixture fixture(notConnected(LinearSignInError::rejected));
        test::Gate gate;
        fixture.gate = &gate;
        // The gate holds the command so the connecting state can be observed; opening it applies a
        // key connection.
        fixture.effect = [](const AppCommand&) { return connected(LinearConnection::apiKey); };

        fixture.page->keyField()->setFocus();
        QTest::keyClicks(fixture.page->keyField(), u"  k  "_s);
        EXPECT_TRUE(fixture.page->keyConnectButton()->isEnabled());
        const auto press = [&] {
            if (byReturn)
                QTest::keyClick(fixture.page->keyField(), Qt::Key_Return);
            else
                QTest::mouseClick(fixture.page->keyConnectButton(), Qt::LeftButton);
        };
        press();
        test::settle();
        EXPECT_EQ(fixture.sent, QStringList{u"connectLinearWithKey(  k  )"_s});
        EXPECT_TRUE(fixture.page->connecting());
        EXPECT_FALSE(fixture.page->keyConnectButton()->isEnabled());
        // While a key connect runs, the OAuth connect button is disabled too.
        EXPECT_FALSE(fixture.page->connectButton()->isEnabled());

        // A second press while the first runs sends nothing.
        fixture.page->connectWithKey();
        // The OAuth connect is also refused while the key connect runs.
        fixture.page->connectLinear();
        test::settle();
        EXPECT_EQ(fixture.sent.size(), 1);

        gate.open();
        test::settle();
        EXPECT_FALSE(fixture.page->connecting());
        // The key is emptied once the connection arrives, so it is not kept in the field after
        // use.
        EXPECT_TRUE(fixture.page->key().isEmpty());
        EXPECT_TRUE(fixture.shown(fixture.page->connectedRows()));
        EXPECT_TRUE(fixture.shown(fixture.page->securityLink()));

        // Disconnected again, the section shows an empty field.
        fixture.model.setValues(notConnected());
        // With no error the section stays closed, so it must be opened by hand to see the field.
        QTest::mouseClick(fixture.page->keyDisclosure(), Qt::LeftButton);
        EXPECT_TRUE(fixture.shown(fixture.page->keyField()));
        EXPECT_TRUE(fixture.page->keyField()->text().isEmpty());
    }
}

TEST(LinearSettings, ARejectedKeyStaysToBeCorrected) {
    PageFixture fixture;
    // No gate is set, so the command ends during settle and leaves the rejected state.
    fixture.effect = [](const AppCommand&) { return notConnected(LinearSignInError::rejected); };
    QTest::mouseClick(fixture.page->keyDisclosure(), Qt::LeftButton);
    QTest::keyClicks(fixture.page->keyField(), u"lin_api_wrong"_s);
    QTest::mouseClick(fixture.page->keyConnectButton(), Qt::LeftButton);
    test::settle();
    // After a rejection the typed key is kept so it can be corrected, and the button is enabled
    // again.
    EXPECT_EQ(fixture.page->key(), u"lin_api_wrong"_s);
    EXPECT_FALSE(fixture.page->connecting());
    EXPECT_TRUE(fixture.page->keyConnectButton()->isEnabled());
    EXPECT_TRUE(fixture.shown(fixture.page->keySection()));
    EXPECT_EQ(fixture.page->failureLine()->text(),
              u"Linear didn\u2019t accept the sign-in. If you pasted a key, check it and paste it "
              u"again."_s);
}

TEST(LinearSettings, ConnectButtonsSendOneCommandUntilItEnds) {
    for (const bool needsSignIn : {false, true}) {
        // The sign-in-again button on a connection that needs sign-in must behave like the connect
        // button when not connected.
        PageFixture fixture(needsSignIn ? connected(LinearConnection::oauth, true)
                                        : notConnected());
        test::Gate gate;
        fixture.gate = &gate;
        QPushButton* button =
            needsSignIn ? fixture.page->signInAgainButton() : fixture.page->connectButton();
        QTest::mouseClick(button, Qt::LeftButton);
        test::settle();
        EXPECT_FALSE(button->isEnabled());
        // A direct call while the first connect is held must add nothing to sent.
        fixture.page->connectLinear();
        test::settle();
        EXPECT_EQ(fixture.sent, QStringList{u"connectLinear"_s});

        // "Disconnect" does not wait on a connect.
        if (needsSignIn) {
            QTest::mouseClick(fixture.page->disconnectButton(), Qt::LeftButton);
            test::settle();
            EXPECT_EQ(fixture.sent, (QStringList{u"connectLinear"_s, u"disconnectLinear"_s}));
        }

        gate.open();
        test::settle();
        // The button comes back once the held command ends, even though no effect changed the
        // values.
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(fixture.page->connecting());
    }
}

// The page is deleted while its command is held at the gate. Once the gate opens, the command
// still runs to its end and its effect reaches the model, which outlives the page.
TEST(LinearSettings, ATaskThatEndsAfterThePageWentChangesNothing) {
    PageFixture fixture;
    test::Gate gate;
    fixture.gate = &gate;
    fixture.effect = [](const AppCommand&) { return connected(LinearConnection::oauth); };
    fixture.page->connectLinear();
    test::settle();
    // Deleting the child also removes it from the fixture window, so the window's later
    // destruction does not delete it again.
    delete fixture.page;
    gate.open();
    test::settle();
    EXPECT_TRUE(fixture.model.values().linearConnection.has_value());
}

TEST(LinearSettings, TheSecurityPageOpensInTheBrowser) {
    PageFixture fixture(connected(LinearConnection::apiKey));
    QTest::mouseClick(fixture.page->securityLink(), Qt::LeftButton);
    // The create-key link is only reachable in the key section of the not-connected rows, so the
    // state is switched and the disclosure opened first.
    fixture.model.setValues(notConnected());
    QTest::mouseClick(fixture.page->keyDisclosure(), Qt::LeftButton);
    QTest::mouseClick(fixture.page->createKeyLink(), Qt::LeftButton);
    const QUrl security(u"https://linear.app/settings/account/security"_s);
    // Both links open the same security page in the browser, and neither sends a command.
    EXPECT_EQ(fixture.opened, (QList<QUrl>{security, security}));
    EXPECT_TRUE(fixture.sent.isEmpty());
}

TEST(LinearSettings, TheKeyFieldIsASecureFieldSizedByTheText) {
    // One expected field width for each text size.
    const std::pair<TextSize, int> widths[] = {
        {TextSize::small, 170},
        {TextSize::standard, 196},
        {TextSize::large, 221},
        {TextSize::extraLarge, 255},
    };
    for (const auto& [size, width] : widths) {
        PageFixture fixture(notConnected(LinearSignInError::rejected), size);
        EXPECT_EQ(fixture.page->keyField()->width(), width) << int(size);
    }
    PageFixture fixture(notConnected(LinearSignInError::rejected));
    APIKeyField* field = fixture.page->keyField();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(field->hasFrame());
    EXPECT_EQ(field->placeholderText(), u"lin_api_\u2026"_s);
    EXPECT_EQ(field->accessibleName(), u"API key"_s);
    // It follows a change of text size at once.
    fixture.textSizes.setSize(TextSize::extraLarge);
    EXPECT_EQ(field->width(), 255);

    // The border: 1 in the separator colour, 2 in the accent colour with focus.
    fixture.window.activateWindow();
    fixture.page->keyConnectButton()->setFocus();
    EXPECT_EQ(field->borderWidth(), 1);
    EXPECT_NE(field->borderColor(), field->palette().color(QPalette::Highlight));
    field->setFocus();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->borderWidth(), 2);
    EXPECT_EQ(field->borderColor(), field->palette().color(QPalette::Highlight));
}

// Records the commands it is given and answers at once.
class RecordingActor : public CommandActor {
public:
    QStringList ran;

    QCoro::Task<bool> refresh() override { co_return true; }
    QCoro::Task<bool> run(AppCommand command) override {
        ran.append(describe(command));
        co_return true;
    }
    void setLooking(bool) override {}
};

// Every Pellan gets a default PellanState, and the clock reads noon UTC. Only the Linear
// connection and sign-in state vary between calls.
AppState stateWith(std::optional<LinearConnection> connection, LinearSignInState signIn) {
    PellanStates states;
    for (const Pellan& pellan : Pellan::all())
        states.insert(pellan.id, PellanState{});
    return AppState(Pellan::all(), states, {}, {}, {}, std::nullopt, true, SignInState{},
                    std::move(signIn), connection, test::date("2024-05-01T12:00:00Z"),
                    QTimeZone::utc());
}

// After follow, the section's values come from the application state and its commands go to the
// application's actor.
TEST(LinearSettings, FollowsTheApplicationModel) {
    AppModel app(stateWith(std::nullopt, {}), AppModel::Setup{});
    auto actor = std::make_shared<RecordingActor>();
    app.setCore(actor);
    PageFixture fixture;
    fixture.model.follow(&app);
    EXPECT_FALSE(fixture.model.values().linearConnection);
    EXPECT_EQ(fixture.model.values().card.state, SourceCard::State::notConnected());

    LinearSignInState rejected;
    rejected.error = LinearSignInError::rejected;
    // A rejected sign-in arriving through the app state opens the key section, as it does when set
    // on the model directly.
    app.setState(stateWith(std::nullopt, rejected));
    EXPECT_TRUE(fixture.shown(fixture.page->keySection()));

    LinearSignInState signedIn;
    signedIn.status = LinearSignInState::Status::signedIn(u"Ada Lovelace"_s);
    app.setState(stateWith(LinearConnection::oauth, signedIn));
    EXPECT_EQ(fixture.model.values().linearConnection, LinearConnection::oauth);
    EXPECT_EQ(fixture.model.values().card.state, SourceCard::State::connected(u"Ada Lovelace"_s));
    EXPECT_TRUE(fixture.shown(fixture.page->connectedRows()));

    QTest::mouseClick(fixture.page->disconnectButton(), Qt::LeftButton);
    test::settle();
    // The disconnect reaches the app's actor rather than the fixture's recorder.
    EXPECT_EQ(actor->ran, QStringList{u"disconnectLinear"_s});
}

// Runs Linear's OAuth sign-in in the core and renders what it stored, as the command actor
// and the next state would.
QCoro::Task<void> connectThroughCore(LinearSignIn* signIn, std::shared_ptr<InMemoryStore> store,
                                     LinearSettingsModel* model) {
    co_await signIn->connect();
    Values values = notConnected();
    values.linearSignInState = co_await store->linearSignInState();
    model->setValues(std::move(values));
}

// The whole road of a browser sign-in that the user leaves: the waiting window, the core's
// sign-in storing the cancellation, and the page showing it.
TEST(LinearSettings, ABrowserSignInCancelledOrTimedOutShowsAndFreesTheButton) {
    // The cancellation is reached once by the cancel button and once by running out the timeout.
    for (const bool byTimeOut : {false, true}) {
        // In manual mode the sleeper lets time pass only when advanced, so the sign-in stays
        // waiting until the test acts.
        test::FakeSleeper sleeper(test::FakeSleeper::Mode::manual);
        auto window = std::make_shared<LinearSignInWindow>(
            LinearSignInWindow::Setup{[](const QUrl&) { return true; }, sleeper.returning(),
                                      [] { return nullptr; }, nullptr});
        // An empty store, so the only sign-in state it holds is what LinearSignIn writes.
        auto store = std::make_shared<InMemoryStore>(QList<Pellan>{}, PellanStates{}, std::nullopt);
        test::FakeClock clock;
        LinearSignIn signIn(u"client"_s, std::make_shared<MemoryTokenStore>(), store, window,
                            std::make_shared<test::FakeTransport>(), clock.function());

        PageFixture fixture;
        // The runner replaces the recorder. It captures signIn and fixture by reference; both live
        // until the end of the loop body, after the command has ended.
        fixture.runner = [&signIn, store, &fixture](AppCommand) {
            return connectThroughCore(&signIn, store, &fixture.model);
        };
        QTest::mouseClick(fixture.page->connectButton(), Qt::LeftButton);
        test::settle();
        // The rest of the case depends on the waiting window, so the test stops here if it is
        // missing.
        ASSERT_TRUE(window->isWaiting());
        EXPECT_FALSE(fixture.page->connectButton()->isEnabled());

        if (byTimeOut) {
            sleeper.advance(LinearSignInWindow::timeout);
        } else {
            QWidget* waiting = window->waitingWindow();
            // The cancel button is found by its object name in the waiting window.
            QTest::mouseClick(waiting->findChild<QPushButton*>(u"cancel"_s), Qt::LeftButton);
        }
        test::settle();
        EXPECT_FALSE(window->isWaiting()) << byTimeOut;
        // Both roads must end with the same cancelled line and a free connect button.
        EXPECT_EQ(fixture.page->failureLine()->text(),
                  u"Linear sign-in was cancelled. Nothing was connected."_s)
            << byTimeOut;
        EXPECT_TRUE(fixture.page->connectButton()->isEnabled()) << byTimeOut;
        EXPECT_FALSE(fixture.page->connecting()) << byTimeOut;
    }
}

} // namespace linearsettingstest
} // namespace pellans

namespace pellans {
namespace linearsettingstest {

// A fixed dark palette for the snapshots; AlternateBase reuses the window colour.
QPalette darkSettingsPalette() {
    QPalette palette;
    const QColor window(0x26, 0x26, 0x28);
    const QColor base(0x1e, 0x1e, 0x20);
    const QColor text(0xee, 0xee, 0xf0);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x41, 0x9c, 0xff));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    return palette;
}

// Settles first so that pending layout and painting are done before the grab. The file is written
// under snapshots/settings next to the test binary as linear-<name>.png, and the test fails if the
// grab is empty or cannot be saved.
void saveSnapshot(QWidget& widget, const QString& name) {
    test::settle();
    const QString folder = QCoreApplication::applicationDirPath() + u"/snapshots/settings"_s;
    QDir().mkpath(folder);
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(folder + u"/linear-"_s + name + u".png"_s)) << name.toStdString();
}

// Each state sets its values, and an optional act then runs on the built page before the snapshot.
TEST(LinearSettingsSnapshots, EveryState) {
    struct State {
        const char* name;
        Values values;
        std::function<void(PageFixture&)> act;
    };
    Values cancelledWhileConnected = connected(LinearConnection::oauth);
    cancelledWhileConnected.linearSignInState.error = LinearSignInError::cancelled;
    const State states[] = {
        {"not-connected", notConnected(), nullptr},
        {"cancelled", notConnected(LinearSignInError::cancelled), nullptr},
        {"not-configured", notConnected(LinearSignInError::notConfigured), nullptr},
        {"description", notConnected(LinearSignInError::other, u"invalid_client"_s), nullptr},
        {"key-typed", notConnected(),
         [](PageFixture& fixture) {
             QTest::mouseClick(fixture.page->keyDisclosure(), Qt::LeftButton);
             // The window is activated so the field really takes focus and is captured with its
             // focused border.
             fixture.window.activateWindow();
             fixture.page->keyField()->setFocus();
             QTest::keyClicks(fixture.page->keyField(), u"lin_api_0123456789"_s);
         }},
        {"key-empty", notConnected(),
         [](PageFixture& fixture) {
             QTest::mouseClick(fixture.page->keyDisclosure(), Qt::LeftButton);
         }},
        {"connecting", notConnected(),
         [](PageFixture& fixture) {
             // The act has nowhere to keep a gate, so it allocates one on the heap. The loop below
             // opens it after the snapshot and deletes it once the held command has ended.
             fixture.gate = new test::Gate;
             fixture.page->connectLinear();
         }},
        {"connected-oauth", connected(LinearConnection::oauth), nullptr},
        {"connected-key", connected(LinearConnection::apiKey), nullptr},
        {"needs-sign-in", connected(LinearConnection::oauth, true), nullptr},
        {"cancelled-while-connected", cancelledWhileConnected, nullptr},
    };
    // Two palettes, two text sizes and eleven states give 44 images.
    for (const auto& [paletteName, palette] :
         {std::pair{u"light"_s, QApplication::style()->standardPalette()},
          std::pair{u"dark"_s, darkSettingsPalette()}}) {
        for (TextSize size : {TextSize::standard, TextSize::extraLarge}) {
            for (const State& state : states) {
                PageFixture fixture(state.values, size);
                // The palette is set before act runs, so widgets created or restyled by act use
                // it.
                fixture.window.setPalette(palette);
                if (state.act)
                    state.act(fixture);
                test::settle();
                // As wide as the page's account section, as tall as its rows at that width.
                QLayout* layout = fixture.window.layout();
                // The width is fixed at 480, and the height is what the layout needs at that
                // width, or its size hint if it has no height-for-width.
                fixture.window.resize(480, layout->hasHeightForWidth()
                                               ? layout->totalHeightForWidth(480)
                                               : layout->totalSizeHint().height());
                // The file name joins the state name, the text size's raw value and the palette
                // name.
                saveSnapshot(fixture.window, u"%1-%2-%3"_s.arg(QString::fromLatin1(state.name),
                                                               rawValue(size), paletteName));
                if (fixture.gate) {
                    fixture.gate->open();
                    test::settle();
                    delete fixture.gate;
                }
            }
        }
    }
}

// The section in its place: the Account section of the Settings window's Linear page.
TEST(LinearSettingsSnapshots, TheLinearPageOfTheWindow) {
    test::TemporaryDefaults defaults;
    SettingsNavigation navigation(defaults.get());
    ConnectedAccounts accounts;
    TextSizeSettings textSizes(defaults.get());
    // A runner that ends at once, since this test only renders the page and sends no command.
    LinearSettingsModel model([](AppCommand) -> QCoro::Task<void> { co_return; });
    test::FakeClock clock;
    MinuteTicker ticker(clock.function(), MinuteTicker::Mode::manual);
    model.setTicker(&ticker);
    // The fourth entry is left null; only the Linear model is added on top.
    SettingsObjects objects{&navigation, &accounts, &textSizes, nullptr};
    objects.linear = &model;
    SettingsView view(
        objects, [] {}, u"1.0.0"_s);
    view.show();
    navigation.setPage(SettingsPage::linear);
    test::settle();
    // The later snapshots are meaningless if the page did not build the Linear section, so the
    // test stops here.
    ASSERT_NE(view.findChild<LinearSettings*>(), nullptr);

    // Values set after the page is shown must re-render it in place.
    model.setValues(notConnected(LinearSignInError::rejected));
    saveSnapshot(view, u"page-rejected"_s);
    model.setValues(connected(LinearConnection::apiKey));
    saveSnapshot(view, u"page-connected-key"_s);

    // Other pages keep their editors; the GitHub page has no Linear section.
    navigation.setPage(SettingsPage::github);
    test::settle();
    // After moving to the GitHub page, no LinearSettings remains anywhere under the view.
    EXPECT_EQ(view.findChild<LinearSettings*>(), nullptr);
}

} // namespace linearsettingstest
} // namespace pellans
