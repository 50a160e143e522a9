// The whole application composed and launched against fakes of everything outside the
// process: the network, the autostart entry, the updater, the screens' Escape grab and the
// browser. Windows are offscreen.

#include "app/shell/AppShell.h"
#include "app/appmodel/AppModel.h"
#include "app/notch/NotchController.h"
#include "app/notch/NotchWindow.h"
#include "app/platform/EscapeKeyGrab.h"
#include "app/platform/LaunchAtLogin.h"
#include "app/platform/LoginItem.h"
#include "app/platform/UpdateChecker.h"
#include "app/platform/Updates.h"
#include "app/settings/AccountSettings.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/LinearSettingsModel.h"
#include "app/settings/LinearSignInWindow.h"
#include "app/settings/MinuteTicker.h"
#include "app/settings/PellanSettings.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsOpener.h"
#include "app/settings/SettingsPageView.h"
#include "app/settings/SettingsView.h"
#include "core/engine/RefreshInterval.h"
#include "core/linear/LinearCredentials.h"
#include "core/linear/LinearSignIn.h"
#include "core/persistence/JSONFileStore.h"

#include "tests/shell/ShellRig.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Printers.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPixmapCache>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QVariantMap>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;
using pellans::shell::AppShell;
using pellans::shell::BuildConfiguration;
using pellans::shell::Environment;

namespace appshelltest {

// The running timers of the shell's objects and of every window.
QList<const QTimer*> activeTimers(const AppShell& shell) {
    // Scheduler and notch are null under the harness; those entries are skipped below. Every
    // top-level window counts, hidden ones included.
    QList<const QObject*> roots{&shell, shell.scheduler(), shell.notch()};
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows)
        roots.append(window);
    QList<const QTimer*> timers;
    for (const QObject* root : roots) {
        if (!root)
            continue;
        // findChildren searches recursively, so timers owned by nested widgets are found too. Only
        // running timers are kept.
        const QList<QTimer*> children = root->findChildren<QTimer*>();
        for (const QTimer* timer : children) {
            if (timer->isActive())
                timers.append(timer);
        }
    }
    return timers;
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        // The standard settings domain of the harness lives in the test folder of Qt.
        QStandardPaths::setTestModeEnabled(true);
        // folder_ holds both the support folder and the isolated run folder of every test.
        ASSERT_TRUE(folder_.isValid());
        // The shared standard domain is emptied so that keys left by an earlier test cannot change
        // this one's composition.
        standard().clear();
        standard().sync();
    }

    void TearDown() override {
        // The shell is destroyed first and pending events are run, so whatever it writes while
        // going away is cleared by the next two lines.
        rig_.shell.reset();
        settle();
        standard().clear();
        standard().sync();
        // Set only when a composed shell was isolated; its settings file lies outside the cleared
        // standard domain.
        if (!isolatedSettingsFile_.isEmpty())
            QFile::remove(isolatedSettingsFile_);
        QStandardPaths::setTestModeEnabled(false);
    }

    static QSettings& standard() {
        // A single static instance is shared by all tests. It is cleared in SetUp and TearDown and
        // synced around each compose so that it sees what the shell wrote.
        static QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                                  u"org.pellans.Pellans"_s);
        return settings;
    }

    // The key is present with an empty value; the tests below show that this alone keeps launch
    // from starting anything.
    static Environment harness() { return {{u"PELLANS_TEST_HARNESS"_s, QString()}}; }

    Environment isolated(std::optional<QString> testUpdates) const {
        // The isolated run keeps its data under folder_/run, apart from the rig's folder_/support.
        Environment environment{{u"PELLANS_ISOLATED_DIR"_s, folder_.filePath(u"run"_s)}};
        // Added only when given. Tests below expect "1" to make and start an update checker, and
        // "2" or no value to make none.
        if (testUpdates)
            environment.insert(u"PELLANS_TEST_UPDATES"_s, *testUpdates);
        return environment;
    }

    AppShell& compose(Environment environment, BuildConfiguration build = {}) {
        AppShell& shell = rig_.compose(std::move(environment), std::move(build));
        // The isolated settings file's path is remembered so that TearDown can delete it.
        if (shell.isolated())
            isolatedSettingsFile_ = shell.defaults().fileName();
        return shell;
    }

    // Composes and launches an isolated run, and waits for its start step to end.
    AppShell& launchIsolated(std::optional<QString> testUpdates) {
        AppShell& shell = compose(isolated(std::move(testUpdates)));
        shell.launch();
        // EXPECT rather than ASSERT, because this helper must still return the shell.
        EXPECT_TRUE(spinUntil([&] { return shell.started(); }));
        return shell;
    }

    // Lets a test compose a second shell over the settings the first one left behind.
    void resetShell() { rig_.shell.reset(); }

    QTemporaryDir folder_;
    // Declared after folder_, because members are built in declaration order and this initializer
    // reads folder_.
    ShellRig rig_{folder_.filePath(u"support"_s)};
    // References into rig_, so they must stay declared after it.
    std::shared_ptr<FakeTransport>& transport_ = rig_.transport;
    Record& record_ = rig_.record;
    QString isolatedSettingsFile_;
};

// ---- Composition under the test harness ----

TEST_F(Shell, UnderTheHarnessLaunchingStartsNothing) {
    // Counted before composing, so windows left by earlier tests do not matter.
    const int windowsBefore = visibleTopLevels();
    AppShell& shell = compose(harness());
    shell.launch();
    settle();

    EXPECT_FALSE(shell.isolated());
    EXPECT_EQ(shell.notch(), nullptr);
    EXPECT_EQ(shell.scheduler(), nullptr);
    EXPECT_TRUE(activeTimers(shell).isEmpty());
    EXPECT_EQ(visibleTopLevels(), windowsBefore);
    EXPECT_FALSE(shell.settingsOpener().isPending());
    EXPECT_EQ(record_.registrations, 0);
    EXPECT_FALSE(standard().contains(u"launchAtLoginTurnedOnAtFirstRun"_s));
    EXPECT_EQ(record_.checkersMade, 0);
    EXPECT_EQ(shell.updates().controller(), nullptr);
    EXPECT_FALSE(shell.model().lastRefreshAt().has_value());
    EXPECT_EQ(shell.model().refreshesInFlight(), 0);
    EXPECT_EQ(transport_->requestCount(), 0);
    EXPECT_FALSE(shell.started());
}

struct PageCase {
    const char* name;
    // nullopt means the key is absent from the standard domain.
    std::optional<QVariant> stored;
    SettingsPage page;
};

using pellans::test::PrintTo;

class RestoredPage : public Shell, public ::testing::WithParamInterface<PageCase> {};

TEST_P(RestoredPage, SettingsOpensOnTheStoredPageOrGeneral) {
    // Synced before composing, so the shell reads the value from disk.
    if (GetParam().stored)
        standard().setValue(u"settingsPage"_s, *GetParam().stored);
    standard().sync();
    AppShell& shell = compose(harness());
    EXPECT_EQ(shell.settingsNavigation().page(), GetParam().page);
    EXPECT_TRUE(shell.settingsNavigation().accountsExpanded());
}

// Only exact lowercase page names are restored. "Notch" and the number 3 fall back to General, as
// a missing key does.
INSTANTIATE_TEST_SUITE_P(
    Shell, RestoredPage,
    ::testing::Values(PageCase{"notch", QVariant(u"notch"_s), SettingsPage::notch},
                      PageCase{"accounts", QVariant(u"accounts"_s), SettingsPage::accounts},
                      PageCase{"capitalised", QVariant(u"Notch"_s), SettingsPage::general},
                      PageCase{"number", QVariant(3), SettingsPage::general},
                      PageCase{"missing", std::nullopt, SettingsPage::general}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, TheNotchIsShownFromTheStartOnlyAfterAnEarlierSignIn) {
    // With no signedInOnce key, the model starts without the Notch.
    EXPECT_FALSE(compose(harness()).model().showsNotch());
    resetShell();
    standard().setValue(u"signedInOnce"_s, true);
    standard().sync();
    EXPECT_TRUE(compose(harness()).model().showsNotch());
}

// Each old key gets values of several types in turn. Whatever they hold, they are removed and
// textSize is kept.
TEST_F(Shell, KeysOfEarlierVersionsAreRemovedWhateverTheyHold) {
    const QList<QVariant> values{QVariant(true), QVariant(u"open"_s), QVariant(3),
                                 QVariant(QStringList{u"a"_s}), QVariant(QVariantMap{{u"x"_s, 1}})};
    for (const QVariant& value : values) {
        standard().setValue(u"inboxSectionsOpen"_s, value);
        standard().setValue(u"showUnconnectedSources"_s, value);
        standard().setValue(u"hidesUnconnectedSources"_s, value);
        standard().setValue(u"textSize"_s, u"large"_s);
        standard().sync();
        compose(harness());
        resetShell();
        // Sync rereads the file, so what the shell's own settings object wrote becomes visible
        // here.
        standard().sync();
        EXPECT_EQ(standard().allKeys(), QStringList{u"textSize"_s})
            << value.toString().toStdString();
    }
}

TEST_F(Shell, WithoutKeysOfEarlierVersionsNothingIsWritten) {
    compose(harness());
    resetShell();
    standard().sync();
    // On failure the message lists the keys that were written.
    EXPECT_TRUE(standard().allKeys().isEmpty()) << standard().allKeys().join(u',').toStdString();
}

TEST_F(Shell, TheSettingsEditorsFollowTheRenderedStateAndSendThroughTheModel) {
    AppShell& shell = compose(harness());
    // One refresh fills the model's state, which the Settings editors then show.
    EXPECT_TRUE(run(shell.model().core()->refresh()));
    const QList<Pellan> initial = shell.pellanSettings().pellans();
    ASSERT_EQ(initial, Pellan::all());
    EXPECT_EQ(initial, shell.model().state().pellans);
    ASSERT_TRUE(shell.connectedAccounts().sources().isEmpty());

    // Switching a Pellan off in Settings goes to the command actor and comes back rendered.
    const Pellan first = initial.first();
    // The command goes to the model and the editor changes only after the model renders it again.
    // The wait below is for the first Pellan's switchedOff to differ from its starting value.
    shell.pellanSettings().run(AppCommand::switchPellan(first.id, first.switchedOff));
    ASSERT_TRUE(spinUntil([&] {
        return !shell.pellanSettings().pellans().isEmpty() &&
               shell.pellanSettings().pellans().first().switchedOff != first.switchedOff;
    }));
    EXPECT_EQ(shell.pellanSettings().pellans(), shell.model().state().pellans);
}

TEST_F(Shell, TheModelOpensSettingsOnAPageEvenBeforeTheWindowCanComeUp) {
    AppShell& shell = compose(harness());
    // The first refresh finds no account and asks for Settings on Accounts; the window is
    // made only at launch, so the open waits for it.
    run(shell.model().start());
    EXPECT_EQ(shell.settingsNavigation().page(), SettingsPage::accounts);
    EXPECT_TRUE(shell.settingsNavigation().accountsExpanded());
    EXPECT_TRUE(shell.settingsOpener().isPending());
    // The chosen page is also written to the standard domain.
    EXPECT_EQ(standard().value(u"settingsPage"_s).toString(), u"accounts"_s);
}

// ---- Linear's sign-in in the browser ----

TEST_F(Shell, TheBrowsersCallbackReachesTheWaitingLinearSignIn) {
    // The build supplies "client" as the client id, and the authorize URL is checked to carry it.
    AppShell& shell = compose(harness(), BuildConfiguration::fromTexts({}, u"client"_s, {}));
    // Nothing waits: the callback is dropped.
    shell.deliverCallback(u"org.pellans.pellans://linear?code=early&state=none"_s);
    settle();
    EXPECT_EQ(transport_->requestCount(), 0);

    // The task stays suspended while the sign-in window waits for the callback.
    QCoro::Task<void> connecting = shell.model().connect(SourceName::linear);
    // The fake browser records the URL it was asked to open; the state value is taken from that
    // URL.
    ASSERT_TRUE(spinUntil([&] { return !record_.opened.isEmpty(); }));
    const QUrl authorize = record_.opened.first();
    EXPECT_EQ(QUrlQuery(authorize).queryItemValue(u"client_id"_s), u"client"_s);
    const QString state = QUrlQuery(authorize).queryItemValue(u"state"_s);
    ASSERT_FALSE(state.isEmpty());
    ASSERT_TRUE(shell.linearSignInWindow()->isWaiting());

    // The scheme's case does not matter; the code goes on to Linear's token endpoint.
    transport_->answerJson(400, R"({"error":"invalid_grant"})");
    // The state must equal the one from the authorize URL; only the scheme's case differs from the
    // earlier callback.
    shell.deliverCallback(u"ORG.PELLANS.PELLANS://linear?code=x&state="_s + state);
    run(std::move(connecting));
    // Exactly one request: the earlier callback, which had nothing waiting for it, sent none.
    ASSERT_EQ(transport_->requestCount(), 1);
    EXPECT_EQ(transport_->requests().first().method, QByteArrayLiteral("POST"));
    EXPECT_TRUE(transport_->requests().first().body.contains("code=x"));
    EXPECT_FALSE(shell.linearSignInWindow()->isWaiting());
}

// ---- Launch ----

TEST_F(Shell, AnUpdateTestRunStartsUpdatesLeavesAutostartAndEndsOnGeneral) {
    QList<SettingsPage> pages;
    AppShell& shell = compose(isolated(u"1"_s));
    // Connected before launch so that every page change during start is recorded in order.
    QObject::connect(&shell.settingsNavigation(), &SettingsNavigation::pageChanged,
                     [&] { pages.append(shell.settingsNavigation().page()); });
    shell.launch();
    // Waiting on started() also lets the update test finish its own page change.
    ASSERT_TRUE(spinUntil([&] { return shell.started(); }));

    EXPECT_TRUE(shell.isolated());
    EXPECT_EQ(record_.checkersMade, 1);
    EXPECT_EQ(record_.checkerStarts, 1);
    EXPECT_TRUE(shell.updates().isAvailable());
    EXPECT_EQ(record_.registrations, 0);
    // The isolated run writes no first-run autostart mark into its own settings.
    EXPECT_FALSE(shell.defaults().contains(u"launchAtLoginTurnedOnAtFirstRun"_s));
    // No account: the first refresh asks for one on Accounts; the update test ends on General.
    EXPECT_EQ(pages, (QList<SettingsPage>{SettingsPage::accounts, SettingsPage::general}));
    EXPECT_FALSE(shell.settingsOpener().isPending());
    ASSERT_NE(shell.settingsWindow(), nullptr);
    EXPECT_TRUE(shell.settingsWindow()->isVisible());
    EXPECT_EQ(shell.model().refreshesInFlight(), 0);
    EXPECT_TRUE(shell.model().lastRefreshAt().has_value());
    // The isolated run keeps its store in its own folder.
    EXPECT_TRUE(QFile::exists(folder_.filePath(u"run/store.json"_s)));
    EXPECT_FALSE(QFile::exists(folder_.filePath(u"support/store.json"_s)));
}

TEST_F(Shell, AnIsolatedRunStartsNoUpdatesUnlessAskedWithOne) {
    // "2" is given, yet no checker is made.
    AppShell& shell = launchIsolated(u"2"_s);
    EXPECT_EQ(record_.checkersMade, 0);
    EXPECT_EQ(shell.updates().controller(), nullptr);
    EXPECT_EQ(record_.registrations, 0);
    // Settings opens by the start step's own rule only.
    EXPECT_EQ(shell.settingsNavigation().page(), SettingsPage::accounts);
}

TEST_F(Shell, TheSchedulerWaitsAnIntervalAndTheNetworksReturnRefreshes) {
    AppShell& shell = launchIsolated(std::nullopt);
    ASSERT_NE(shell.scheduler(), nullptr);
    const QTimer* timer = shell.scheduler()->timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // The interval is the shared refreshInterval, checked directly in the scheduler's own tests.
    EXPECT_EQ(timer->intervalAsDuration(), refreshInterval);
    EXPECT_EQ(timer->timerType(), Qt::CoarseTimer);
    const QDateTime first = *shell.model().lastRefreshAt();

    // Online again after being away: one refresh through the command actor.
    ASSERT_TRUE(record_.network);
    // Counts every change seen while any refresh is in flight. Exactly 1 means a single refresh
    // that never overlapped another.
    int started = 0;
    QObject::connect(&shell.model(), &AppModel::refreshesInFlightChanged,
                     [&] { started += shell.model().refreshesInFlight() > 0 ? 1 : 0; });
    // Worked sequence: the first report, online, does not refresh. Offline, then online again,
    // refreshes once.
    record_.network(true);
    record_.network(false);
    record_.network(true);
    ASSERT_TRUE(spinUntil([&] { return started == 1 && shell.model().refreshesInFlight() == 0; }));
    // GE rather than GT, because the clock may give the same time twice.
    EXPECT_GE(*shell.model().lastRefreshAt(), first);
}

TEST_F(Shell, OnceSettingsIsClosedOnlyTheRefreshTimerRuns) {
    AppShell& shell = launchIsolated(std::nullopt);
    ASSERT_NE(shell.settingsWindow(), nullptr);
    int ticks = 0;
    QObject::connect(shell.accountSettings().ticker(), &MinuteTicker::ticked, [&] { ++ticks; });
    // Hiding and showing again tests the reaction to show alone; launch had already shown the
    // window.
    shell.settingsWindow()->hide();
    shell.settingsWindow()->show();
    // Showing the window reads the clock again at once.
    EXPECT_EQ(ticks, 1);
    // The scheduler's timer plus one other. The other stops with the window, as the closing check
    // shows.
    EXPECT_EQ(activeTimers(shell).size(), 2);
    shell.settingsWindow()->close();
    settle();
    EXPECT_EQ(activeTimers(shell), QList<const QTimer*>{shell.scheduler()->timer()});
}

TEST_F(Shell, ClosedSettingsGoesWithItsWidgetsAndReopensFromWhatTheObjectsKept) {
    AppShell& shell = launchIsolated(std::nullopt);
    const QPointer<SettingsView> first = shell.settingsWindow();
    ASSERT_NE(first, nullptr);
    shell.settingsNavigation().open(SettingsPage::linear);
    shell.settingsNavigation().setAccountsExpanded(false);
    // Nothing is scheduled to trim while the window is open.
    EXPECT_FALSE(shell.heapTrim().isScheduled());
    EXPECT_EQ(QPixmapCache::cacheLimit(), AppShell::pixmapCacheKilobytes);

    first->close();
    settle();
    // Deletions posted with deleteLater are forced here, so the QPointer can be checked as
    // cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the closed window and its widgets are gone";
    EXPECT_EQ(shell.settingsWindow(), nullptr);
    EXPECT_EQ(activeTimers(shell), QList<const QTimer*>{shell.scheduler()->timer()});
    // What the window took is given back once, a moment later.
    EXPECT_TRUE(shell.heapTrim().isScheduled());
    // flush runs the scheduled trim at once instead of after its delay.
    shell.heapTrim().flush();
    EXPECT_EQ(record_.heapTrims, 1);

    int ticks = 0;
    QObject::connect(shell.accountSettings().ticker(), &MinuteTicker::ticked, [&] { ++ticks; });
    // The second window is rebuilt from the navigation object, which outlived the first window and
    // kept the page and the collapsed Accounts state.
    shell.settingsOpener().open();
    SettingsView* second = shell.settingsWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->pageView()->page(), SettingsPage::linear);
    EXPECT_FALSE(shell.settingsNavigation().accountsExpanded());
    // The new window's times "ago" move on as the first one's did.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(activeTimers(shell).size(), 2);
}

TEST_F(Shell, TheHeapIsTrimmedOnceAfterEachFoldAndNotWhileTheNotchIsOpen) {
    AppShell& shell = launchIsolated(std::nullopt);
    shell.settingsWindow()->close();
    settle();
    // The trim caused by closing Settings is flushed first, so before excludes it.
    shell.heapTrim().flush();
    const int before = record_.heapTrims;
    using Phase = NotchPresence::Phase;
    AppModel& model = shell.model();

    // Hovered and left before it unfolded: nothing was built, nothing to give back.
    model.setPresence({Phase::opening});
    // Opening and then collapsing without ever reaching open schedules nothing.
    model.setPresence({Phase::collapsed});
    EXPECT_FALSE(shell.heapTrim().isScheduled());

    // Folded: one trim waits; unfolded again before it ran, it is dropped.
    model.setPresence({Phase::open});
    model.setPresence({Phase::collapsing});
    EXPECT_FALSE(shell.heapTrim().isScheduled()) << "still showing its column";
    // A trim is scheduled only on reaching collapsed after open.
    model.setPresence({Phase::collapsed});
    EXPECT_TRUE(shell.heapTrim().isScheduled());
    // Reopening cancels the pending trim.
    model.setPresence({Phase::open});
    EXPECT_FALSE(shell.heapTrim().isScheduled());

    // A repeated collapsed and a repeated flush still give one trim: before + 1.
    model.setPresence({Phase::collapsed});
    model.setPresence({Phase::collapsed});
    shell.heapTrim().flush();
    shell.heapTrim().flush();
    EXPECT_EQ(record_.heapTrims, before + 1);
}

TEST_F(Shell, WithoutAnAccountThePanelAppearsAtTheFirstSignedInRender) {
    AppShell& shell = launchIsolated(std::nullopt);
    ASSERT_NE(shell.notch(), nullptr);
    EXPECT_FALSE(shell.model().showsNotch());
    EXPECT_FALSE(shell.notch()->window().isVisible());

    // Linear connected with a key; the next refresh renders it and the Notch comes up.
    run(LinearCredentials::save(LinearCredentials::apiKey(u"lin_api_key"_s),
                                shell.linearCredentials()));
    // The rig's network handler follows the scheduler's rule: a report of online after offline
    // refreshes once.
    record_.network(false);
    record_.network(true);
    ASSERT_TRUE(spinUntil([&] { return shell.notch()->window().isVisible(); }));
    EXPECT_TRUE(shell.model().showsNotch());
    // The first signed-in render records signedInOnce in the isolated settings, which the next
    // launch reads.
    EXPECT_TRUE(shell.defaults().value(u"signedInOnce"_s).toBool());
    // The Settings window's account count, cards and Linear page follow.
    EXPECT_EQ(shell.connectedAccounts().sources(), QSet<SourceName>{SourceName::linear});
    EXPECT_EQ(shell.accountSettings().values().linear,
              shell.model().sourceCard(SourceName::linear));
    EXPECT_EQ(shell.linearSettings().values().linearConnection, LinearConnection::apiKey);
}

TEST_F(Shell, AfterAnEarlierSignInThePanelIsShownAtLaunch) {
    {
        // The scope ends this QSettings before composing, so the value is written for the shell to
        // read.
        QSettings isolatedDomain(QSettings::NativeFormat, QSettings::UserScope,
                                 shell::isolatedDomainName(folder_.filePath(u"run"_s)));
        isolatedDomain.setValue(u"signedInOnce"_s, true);
    }
    AppShell& shell = compose(isolated(std::nullopt));
    shell.launch();
    ASSERT_NE(shell.notch(), nullptr);
    // The Notch is checked right after launch, before the start step ends.
    EXPECT_TRUE(shell.notch()->window().isVisible());
    ASSERT_TRUE(spinUntil([&] { return shell.started(); }));
}

} // namespace appshelltest
