/*
 * Builds and runs the application. A Setup gathers the system dependencies, and the constructor
 * wires storage, sign-in, sources, the refresh engine, the model and the Settings objects
 * together, then follows each model state into those editors. launch() runs once, and not at all
 * under tests: it installs the Settings window factory, starts updates, the Notch controller with
 * its card views and the refresh scheduler, and finally starts the model in a detached coroutine
 * that emits startFinished. The Settings window is made for each open and watched through an event
 * filter, which runs the minute ticker only while the window is visible.
 */
#include "app/shell/AppShell.h"

#include "app/appmodel/AppCommandsActor.h"
#include "app/appmodel/AppModel.h"
#include "app/appmodel/CoreCallbacks.h"
#include "app/notch/NotchController.h"
#include "app/notch/NotchRootView.h"
#include "app/notchviews/AppModelActions.h"
#include "app/notchviews/AvatarCache.h"
#include "app/notchviews/CardModel.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/NotchCardView.h"
#include "app/notchviews/ViewEnvironment.h"
#include "app/platform/AccessibilityOptions.h"
#include "app/platform/DesktopAccessibility.h"
#include "app/platform/DisplaySettings.h"
#include "app/platform/FeedUpdateChecker.h"
#include "app/platform/LaunchAtLogin.h"
#include "app/platform/MainAppLoginItem.h"
#include "app/platform/ScreenDisplays.h"
#include "app/platform/SleepWatcher.h"
#include "app/platform/SurfaceSettings.h"
#include "app/platform/TextSizeSettings.h"
#include "app/platform/Updates.h"
#include "app/settings/AccountSettings.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/LinearSettingsModel.h"
#include "app/settings/LinearSignInWindow.h"
#include "app/settings/MinuteTicker.h"
#include "app/settings/PellanSettings.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsObjects.h"
#include "app/settings/SettingsOpener.h"
#include "app/settings/SettingsView.h"
#include "app/shell/ShellLog.h"
#include "app/shell/SingleInstance.h"
#include "core/app/AppCommands.h"
#include "core/app/AppEngine.h"
#include "core/app/AppStateStore.h"
#include "core/engine/RefreshEngine.h"
#include "core/github/GitHubSignIn.h"
#include "core/github/GitHubSource.h"
#include "core/linear/LinearSignIn.h"
#include "core/linear/LinearSource.h"
#include "core/support/Clock.h"
#include "core/support/Detached.h"
#include "core/support/NetworkTransport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QSettings>
#include <QThread>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace pellans::shell {

namespace {

// A key of earlier versions that nothing reads any more.
constexpr char inboxSectionsOpenKey[] = "inboxSectionsOpen";

// A plain function, so that it can be passed by pointer as the zone source of the model and the
// state store.
QTimeZone userZone() {
    return QTimeZone::systemTimeZone();
}

// The Linear source asks the sign-in actor for its header; the actor lives as long as the
// source.
LinearSource::Authorization authorizationOf(std::shared_ptr<LinearSignIn> signIn) {
    return [signIn]() { return signIn->authorization(); };
}

LinearSource::Reauthorize reauthorizationOf(std::shared_ptr<LinearSignIn> signIn) {
    return [signIn](QString rejected) { return signIn->authorization(std::move(rejected)); };
}

// Carries one command out; the command actor logs a failure itself.
QCoro::Task<void> send(std::shared_ptr<CommandActor> core, AppCommand command) {
    // A null core, as when the model is gone, drops the command without running it.
    if (core)
        co_await core->run(std::move(command));
}

std::shared_ptr<CommandActor> coreOf(const QPointer<AppModel>& model) {
    // Null once the model is destroyed, because the QPointer clears itself.
    return model ? model->core() : nullptr;
}

} // namespace

AppShell::Setup AppShell::system() {
    // openUrl, quit, screens, trimHeap, applicationSupport and escapeGrab are left as Setup
    // default-constructs them; an empty openUrl or quit falls back to QDesktopServices or
    // QCoreApplication::quit.
    Setup setup;
    setup.environment = processEnvironment();
    setup.build = BuildConfiguration::current();
    setup.transport = std::make_shared<NetworkTransport>();
    setup.loginItem = [] { return std::make_unique<MainAppLoginItem>(); };
    setup.updateChecker = [](HTTPTransport* transport,
                             QSettings* defaults) -> std::unique_ptr<UpdateChecker> {
        return FeedUpdateChecker::make(transport, defaults);
    };
    setup.sleepWatcher = [] { return std::make_unique<SleepWatcher>(); };
    setup.desktopAccessibility = [](AccessibilityOptions& options) {
        return std::make_unique<DesktopAccessibility>(options);
    };
    setup.network = RefreshScheduler::systemTriggers().network;
    return setup;
}

AppShell::AppShell(Setup setup, QObject* parent)
    : QObject(parent)
    , setup_(std::move(setup)) {
    // Must be built on the thread that owns it, since its child QObjects and its timer live there.
    Q_ASSERT(QThread::currentThread() == thread());
    Q_ASSERT(setup_.transport && setup_.loginItem && setup_.updateChecker);

    // The updater is made only when it starts, over the run's settings.
    updates_ = std::make_unique<Updates>([this]() -> std::unique_ptr<UpdateChecker> {
        return setup_.updateChecker(setup_.transport.get(), defaults_.get());
    });

    // Storage comes first: every settings object below works through defaults, and the sign-ins
    // and sources share store_, tokens_ and linearCredentials_.
    Storage storage = Storage::make(setup_.environment, setup_.build, setup_.applicationSupport);
    store_ = std::move(storage.store);
    tokens_ = std::move(storage.tokens);
    linearCredentials_ = std::move(storage.linearCredentials);
    defaults_ = std::move(storage.defaults);
    isolated_ = storage.isIsolated;
    QSettings* defaults = defaults_.get();

    displays_ = std::make_unique<DisplaySettings>(std::make_unique<ScreenDisplays>(), defaults);
    launchAtLogin_ = std::make_unique<LaunchAtLogin>(setup_.loginItem(), defaults);
    surfaces_ = std::make_unique<SurfaceSettings>(defaults);
    textSizes_ = std::make_unique<TextSizeSettings>(defaults);
    settingsNavigation_ = std::make_unique<SettingsNavigation>(defaults);
    settingsOpener_ = std::make_unique<SettingsOpener>();
    heapTrim_ = std::make_unique<HeapTrim>(setup_.trimHeap);
    // What the closed window held is free now.
    connect(settingsOpener_.get(), &SettingsOpener::windowClosed, heapTrim_.get(),
            &HeapTrim::schedule);
    accessibility_ = std::make_unique<AccessibilityOptions>();

    const std::shared_ptr<HTTPTransport>& transport = setup_.transport;
    // Created with an empty Sources set; the commands reach it through refreshEngineCommands
    // below.
    auto engine = std::make_shared<RefreshEngine>(RefreshEngine::Sources{}, store_, &systemNow,
                                                  &sleepOrReturn);

    LinearSignInWindow::Setup windowSetup;
    // Only an injected openUrl replaces the sign-in window's open function.
    if (setup_.openUrl)
        windowSetup.open = setup_.openUrl;
    linearSignInWindow_ = std::make_shared<LinearSignInWindow>(std::move(windowSetup));
    auto linearSignIn =
        std::make_shared<LinearSignIn>(setup_.build.linearClientId, linearCredentials_, store_,
                                       linearSignInWindow_, transport, &systemNow);
    auto signIn = std::make_shared<GitHubSignIn>(setup_.build.githubClientId, tokens_, store_,
                                                 transport, &sleepOrReturn, &systemNow);
    auto github =
        std::make_shared<GitHubSource>(tokens_, transport, store_, &systemNow, &sleepOrThrow);
    // The Linear source reaches the sign-in only through the two callbacks, which keep the sign-in
    // alive.
    auto linear = std::make_shared<LinearSource>(
        authorizationOf(linearSignIn), reauthorizationOf(linearSignIn), transport, &systemNow);

    AppModel::Setup modelSetup;
    modelSetup.defaults = defaults;
    // These effects route the model's requests for Settings, links and the clipboard back into
    // this shell.
    modelSetup.effects.openSettings = [this](std::optional<SettingsPage> page) {
        openSettings(page);
    };
    modelSetup.effects.open = [this](const Url& url) { openUrl(url.toQUrl()); };
    modelSetup.effects.copy = [this](const QString& text) { copyToClipboard(text); };
    modelSetup.now = &systemNow;
    modelSetup.zone = &userZone;
    modelSetup.sleep = &sleepOrReturn;
    modelSetup.attentionSleep = &sleepOrReturn;
    model_ = std::make_unique<AppModel>(AppState::initial(systemNow(), userZone()),
                                        std::move(modelSetup));

    AppModel::removeLegacyKeys(*defaults);
    // Earlier versions' keys are dropped at each start; this one is removed only when it is
    // stored.
    if (defaults->contains(QLatin1StringView(inboxSectionsOpenKey)))
        defaults->remove(QLatin1StringView(inboxSectionsOpenKey));

    // The callbacks carry core events into the model, so the model must exist before the state
    // store and the commands that call them.
    const CoreCallbacks callbacks = makeCoreCallbacks(model_.get());
    auto appState = std::make_shared<AppStateStore>(store_, tokens_, linearCredentials_, &systemNow,
                                                    &userZone, callbacks.render);
    model_->setAppState(appState);

    AppCommands::Parts parts;
    parts.store = store_;
    parts.appState = appState;
    parts.tokens = tokens_;
    parts.linearCredentials = linearCredentials_;
    parts.signIn = std::move(signIn);
    parts.linearSignIn = std::move(linearSignIn);
    parts.github = std::move(github);
    parts.linear = std::move(linear);
    parts.engine = refreshEngineCommands(std::move(engine));
    parts.now = &systemNow;
    parts.open = callbacks.open;
    parts.runsChanged = callbacks.runsChanged;
    parts.refreshStarted = callbacks.refreshStarted;
    parts.refreshFinished = callbacks.refreshFinished;
    // The engine, both sign-ins and both sources move into the commands here; the shell keeps the
    // storage handles and the Linear sign-in window.
    model_->setCore(std::make_shared<AppCommandsActor>(AppCommands::create(std::move(parts))));

    // The Settings window's editors read the last rendered state and send through the model.
    connectedAccounts_ = std::make_unique<ConnectedAccounts>();
    pellanSettings_ = std::make_unique<PellanSettings>();
    // A QPointer, so that a command sent after the model is gone finds a null core and is dropped.
    const QPointer<AppModel> model(model_.get());
    pellanSettings_->setRun([model](AppCommand command) {
        // Fire and forget: the editor does not wait for the command to finish.
        startDetached(send(coreOf(model), std::move(command)), lcApp(), u"A Settings command"_s);
    });
    avatars_ = std::make_unique<AvatarCache>(transport);
    // Its minutes move on only while the Settings window is shown.
    accountSettings_ = std::make_unique<AccountSettings>(
        &systemNow, new MinuteTicker(&systemNow, MinuteTicker::Mode::manual, this));
    accountSettings_->setAvatars(avatars_.get());
    accountSettings_->setOpenUrl([this](const QUrl& url) { openUrl(url); });
    accountSettings_->setHasGitHubClientID(setup_.build.githubClientId.has_value());
    accountSettings_->follow(model_.get());
    linearSettings_ = std::make_unique<LinearSettingsModel>(
        LinearSettingsModel::Run(), [this](const QUrl& url) { return openUrl(url); });
    linearSettings_->setAvatars(avatars_.get());
    // The Linear settings share the account settings' ticker, so both show their times moved on
    // together.
    linearSettings_->setTicker(accountSettings_->ticker());
    linearSettings_->follow(model_.get());
    minuteTimer_ = new QTimer(this);
    // Single shot, restarted after each fire with the time left until the next minute, so the
    // ticks keep landing on minute boundaries.
    minuteTimer_->setSingleShot(true);
    connect(minuteTimer_, &QTimer::timeout, this, [this] {
        accountSettings_->ticker()->fire();
        scheduleMinute();
    });

    connect(model_.get(), &AppModel::stateChanged, this, &AppShell::followState);
    // Run once now, so that the editors hold the initial state before any change arrives.
    followState();
}

AppShell::~AppShell() {
    if (QWidget* window = settingsOpener_->window())
        window->removeEventFilter(this);
    // The Settings windows, the closed ones too, go while this shell still filters events.
    settingsOpener_.reset();
}

SettingsView* AppShell::settingsWindow() const {
    // The cast is static because the opener makes its windows through the factory set in launch(),
    // which makes a SettingsView.
    return settingsOpener_ ? static_cast<SettingsView*>(settingsOpener_->window()) : nullptr;
}

// ---- Effects ----

void AppShell::openSettings(std::optional<SettingsPage> page) {
    // Navigation is updated first, so the window that open() makes or raises reads the page that
    // was asked for.
    settingsNavigation_->open(page);
    settingsOpener_->open();
}

bool AppShell::openUrl(const QUrl& url) const {
    return setup_.openUrl ? setup_.openUrl(url) : QDesktopServices::openUrl(url);
}

void AppShell::copyToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setText(text);
}

void AppShell::quit() const {
    if (setup_.quit)
        setup_.quit();
    else
        QCoreApplication::quit();
}

void AppShell::followState() {
    const AppState& state = model_->state();
    // Called on every stateChanged, and pushes the state into the Settings editors whether or not
    // their part changed.
    connectedAccounts_->setSources(state.accounts.sources());
    pellanSettings_->setState(state.pellans, state.droppedPellansNote);
}

std::unique_ptr<QWidget> AppShell::makeSettingsWindow() {
    SettingsObjects objects;
    objects.navigation = settingsNavigation_.get();
    objects.accounts = connectedAccounts_.get();
    objects.textSizes = textSizes_.get();
    objects.accessibility = accessibility_.get();
    objects.launchAtLogin = launchAtLogin_.get();
    objects.updates = updates_.get();
    objects.displays = displays_.get();
    objects.surfaces = surfaces_.get();
    objects.pellans = pellanSettings_.get();
    objects.accountSettings = accountSettings_.get();
    objects.linear = linearSettings_.get();
    // Made for each open and gone once closed (the opener sees to it): everything it shows
    // lives in the objects above.
    auto window = std::make_unique<SettingsView>(objects, [this] { quit(); });
    // The filter is how the shell learns that this window was shown or hidden; see eventFilter.
    window->installEventFilter(this);
    return window;
}

bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    // Only the current window counts, so events from any other window are passed on untouched.
    if (watched && watched == settingsWindow()) {
        if (event->type() == QEvent::Show) {
            // Times "ago" read the clock afresh: the window may have been hidden for long.
            accountSettings_->ticker()->fire();
            scheduleMinute();
        } else if (event->type() == QEvent::Hide) {
            // No ticks while hidden; the next Show fires the ticker at once and restarts the
            // timer.
            minuteTimer_->stop();
        }
    }
    // Never consumes the event; it always goes on to the base class.
    return QObject::eventFilter(watched, event);
}

void AppShell::scheduleMinute() {
    // Schedules nothing unless a window is visible, so a timeout that fires after the window hid
    // does not restart the chain.
    if (settingsWindow() && settingsWindow()->isVisible())
        minuteTimer_->start(int(MinuteTicker::untilNextMinute(systemNow())));
}

void AppShell::deliverCallback(const QString& url) {
    // A callback URL that arrives through SingleInstance goes to the Linear sign-in window.
    linearSignInWindow_->deliverCallback(url);
}

void AppShell::startedAgain() {
    // A second start of the app opens Settings with no page asked for.
    openSettings(std::nullopt);
}

void AppShell::takeStartsFrom(SingleInstance& instance) {
    connect(&instance, &SingleInstance::callbackReceived, this, &AppShell::deliverCallback);
    connect(&instance, &SingleInstance::startedAgain, this, &AppShell::startedAgain);
}

// ---- Launch ----

void AppShell::launch() {
    Q_ASSERT(QThread::currentThread() == thread());
    // Only the first call does anything; later calls return at once.
    if (launched_)
        return;
    launched_ = true;
    // Under tests nothing starts: no window factory, no updates, no Notch or refresh, and
    // startFinished is never emitted.
    if (runningUnderTests(setup_.environment))
        return;

    QPixmapCache::setCacheLimit(pixmapCacheKilobytes);

    // Settings opens directly, without a window that captures how to open it: opens asked
    // for before now run as soon as the window can be made.
    settingsOpener_->setFactory([this] { return makeSettingsWindow(); });

    // An isolated run leaves the user's login item alone, and checks for updates only when
    // it is made to test them.
    bool updateTest = false;
    // updateTest is set only for an isolated run made to test updates, either by the test variable
    // set to "1" or by an update test directory in the build.
    if (isolated_) {
        if (setup_.environment.value(QLatin1StringView(testUpdatesVariable)) == u"1"_s ||
            setup_.build.updateTestDirectory.has_value()) {
            updates_->start();
            updateTest = true;
        }
    } else {
        // A normal run turns on launch at login at its first run and always checks for updates.
        launchAtLogin_->turnOnAtFirstRun();
        updates_->start();
    }

    // The desktop's answers come on the event loop, and every view follows them as they come.
    // An isolated run follows them too: they are only read.
    if (setup_.desktopAccessibility)
        desktopAccessibility_ = setup_.desktopAccessibility(*accessibility_);

    if (setup_.sleepWatcher)
        sleepWatcher_ = setup_.sleepWatcher();

    NotchController::Setup notch;
    notch.model = model_.get();
    notch.displays = displays_.get();
    notch.surfaces = surfaces_.get();
    notch.textSizes = textSizes_.get();
    notch.accessibility = accessibility_.get();
    notch.openSettings = [this](std::optional<SettingsPage> page) { openSettings(page); };
    if (setup_.screens)
        notch.screens = setup_.screens();
    notch.sleepWatcher = sleepWatcher_.get();
    notch.escapeGrab = setup_.escapeGrab;
    notch.quit = [this] { quit(); };
    notch_ = std::make_unique<NotchController>(std::move(notch));

    // The open Notch's cards: rows, sections and menus over the model, in the user's text
    // size, with the avatars Settings shares.
    cardFrames_ = std::make_unique<FrameDriver>();
    cardEnvironment_ = std::make_unique<ViewEnvironment>(
        ViewEnvironment::Host::notch, *accessibility_, *cardFrames_, avatars_.get());
    // Set now and again on every sizeChanged, so the cards follow the user's text size.
    cardEnvironment_->setTextSize(textSizes_->size());
    connect(textSizes_.get(), &TextSizeSettings::sizeChanged, cardEnvironment_.get(),
            [this] { cardEnvironment_->setTextSize(textSizes_->size()); });
    cardActions_ = std::make_unique<AppModelActions>(*model_);
    cardMenus_ = std::make_unique<AppModelMenuActions>(*model_);
    cardModel_ = std::make_unique<AppModelCardModel>(
        *model_, &systemNow, [this](std::optional<SettingsPage> page) { openSettings(page); });
    notch_->rootView().cardContent = NotchCardView::factory(
        CardServices{*cardEnvironment_, *cardActions_, *cardMenus_, *cardModel_});

    // The panel comes up once the model shows the Notch, and then stays: the model never
    // hides it again. A change is followed on the next turn, after the render that made it.
    connect(model_.get(), &AppModel::showsNotchChanged, this, &AppShell::observeShowsNotch,
            Qt::QueuedConnection);
    // Also called directly: the model may already show the Notch, and a signal emitted earlier is
    // not repeated.
    observeShowsNotch();
    // The open Notch's cards go when it folds; the heap they took is given back after.
    connect(model_.get(), &AppModel::presenceChanged, this, &AppShell::observePresence);

    RefreshScheduler::Triggers triggers;
    // A wake trigger exists only when a sleep watcher was made.
    if (SleepWatcher* watcher = sleepWatcher_.get()) {
        triggers.wake = [watcher](QObject* context, std::function<void()> woke) {
            QObject::connect(watcher, &SleepWatcher::woke, context, std::move(woke));
        };
    }
    triggers.network = setup_.network;
    // Each firing of the scheduler starts one detached refresh.
    scheduler_ = std::make_unique<RefreshScheduler>([this] { refresh(); }, std::move(triggers));
    scheduler_->start();

    // Started last, once the Notch and the scheduler exist; the QPointer lets the coroutine notice
    // that the shell is gone.
    startDetached(startStep(QPointer<AppShell>(this), updateTest), lcApp(), u"The start step"_s);
}

void AppShell::observeShowsNotch() {
    if (notch_ && model_->showsNotch())
        notch_->showPanel();
}

void AppShell::observePresence() {
    // Only a change between folded and expanded counts; repeated signals with the same state do
    // nothing.
    const bool folded = !model_->presence().isExpanded();
    if (folded == folded_)
        return;
    folded_ = folded;
    // Once per fold; unfolding again before the trim drops it.
    if (folded)
        heapTrim_->schedule();
    else
        heapTrim_->cancel();
}

void AppShell::refresh() {
    startDetached(refreshIn(QPointer<AppShell>(this)), lcApp(), u"A scheduled refresh"_s);
}

QCoro::Task<void> AppShell::refreshIn(QPointer<AppShell> self) {
    if (!self)
        co_return;
    // Held here, so that the refresh runs to its end whatever happens to the shell.
    const std::shared_ptr<CommandActor> core = self->model_->core();
    co_await core->refresh();
}

QCoro::Task<void> AppShell::startStep(QPointer<AppShell> self, bool updateTest) {
    if (!self)
        co_return;
    QCoro::Task<void> start = self->model_->start();
    co_await std::move(start);
    // Checked again after the await, because the shell may have been destroyed while the model was
    // starting.
    if (!self)
        co_return;
    // A run made to test updates ends on the General page, where the update controls are.
    if (updateTest) {
        self->settingsNavigation_->open(SettingsPage::general);
        self->settingsOpener_->open();
    }
    // started_ is set and startFinished emitted only once the model's start has completed and any
    // update-test window has been opened.
    self->started_ = true;
    Q_EMIT self->startFinished();
}

} // namespace pellans::shell
