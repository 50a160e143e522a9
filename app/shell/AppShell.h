#pragma once

#include "app/appmodel/SettingsPage.h"
#include "app/shell/BuildConfiguration.h"
#include "app/shell/HeapTrim.h"
#include "app/shell/RefreshScheduler.h"
#include "app/shell/Storage.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QEvent;
class QSettings;
class QWidget;

namespace pellans {

class AccessibilityOptions;
class CardModel;
class FrameDriver;
class MenuActions;
class ViewActions;
class ViewEnvironment;
class AccountSettings;
class AppModel;
class AvatarCache;
class ConnectedAccounts;
class DesktopAccessibility;
class DisplaySettings;
class EscapeKeyGrab;
class HTTPTransport;
class LaunchAtLogin;
class LinearSettingsModel;
class LinearSignInWindow;
class LoginItem;
class NotchController;
class NotchScreens;
class PellanSettings;
class SettingsNavigation;
class SettingsOpener;
class SettingsView;
class SleepWatcher;
class SurfaceSettings;
class TextSizeSettings;
class TokenStore;
class UpdateChecker;
class Updates;

namespace shell {

class SingleInstance;

// The composition root of the application: builds every lasting object once, in a fixed
// order, wires the callbacks through which the core reaches the application model, and keeps
// all of it for the life of the process. launch() then brings the application up: the
// Settings window's opener, launch at login and the updater, the Notch, the refresh scheduler
// and the model's start step.
//
// Everything that reaches outside the process comes in through the Setup, so that tests can
// compose and launch the whole application against fakes; system() gives the real ones.
class AppShell : public QObject {
    Q_OBJECT

public:
    struct Setup {
        // The process environment and the build's settings.
        Environment environment;
        BuildConfiguration build;
        // The store of a normal run.
        Storage::ApplicationSupport applicationSupport = &JSONFileStore::applicationSupport;
        // Every request of the core and of the updater. Required.
        std::shared_ptr<HTTPTransport> transport;
        // The login item. Required.
        std::function<std::unique_ptr<LoginItem>()> loginItem;
        // The updater over the transport and the run's settings; made only when started.
        // Required.
        std::function<std::unique_ptr<UpdateChecker>(HTTPTransport*, QSettings*)> updateChecker;
        // Tells when the computer wakes (the refresh and the Notch's placement follow);
        // unset: no wake is heard.
        std::function<std::unique_ptr<SleepWatcher>()> sleepWatcher;
        // Fills the accessibility options from the desktop's preferences and follows them;
        // unset: they stay off.
        std::function<std::unique_ptr<DesktopAccessibility>(AccessibilityOptions&)>
            desktopAccessibility;
        // Reports the network's reachability to the scheduler; unset: not heard.
        RefreshScheduler::NetworkTrigger network;
        // The Notch's screens and Escape grab; unset: the application's own.
        std::function<std::unique_ptr<NotchScreens>()> screens;
        std::function<std::unique_ptr<EscapeKeyGrab>()> escapeGrab;
        // Opens an address with the user's default handler; unset: QDesktopServices.
        std::function<bool(const QUrl&)> openUrl;
        // Ends the application; unset: QCoreApplication::quit.
        std::function<void()> quit;
        // Gives freed heap back to the system; unset: the C library's trim.
        HeapTrim::Trim trimHeap;
    };

    // The system's environment, build settings, network, autostart entry, updater, wake and
    // network watchers, and the desktop's accessibility preferences.
    static Setup system();

    // What Qt may keep of drawn pixmaps (styles, icons) for reuse: little is drawn twice the
    // same, and its default of 10 MB would stay taken for good.
    static constexpr int pixmapCacheKilobytes = 1024;

    // The variable that starts the updater in an isolated run when it is exactly "1".
    static constexpr char testUpdatesVariable[] = "PELLANS_TEST_UPDATES";

    // Composes; starts nothing and shows nothing. Cannot fail: every part has a fallback.
    explicit AppShell(Setup setup, QObject* parent = nullptr);
    ~AppShell() override;

    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    // Brings the application up, once; the program calls it on the first turn of the event
    // loop. Under the test harness it does nothing at all.
    void launch();

    // An address another start of the program handed over: the Linear sign-in's callback
    // goes to the sign-in that waits for it, and is dropped when none waits.
    void deliverCallback(const QString& url);
    // The user started the program again, without arguments, while it runs: Settings comes
    // up on the page it showed last, in front. Without it a user who closed Settings before
    // connecting an account would have nothing on screen to reach Pellans by.
    void startedAgain();
    // What later starts of the program hand over to this one: callbacks, and starts again.
    void takeStartsFrom(SingleInstance& instance);

    // ---- What the composition built, for the program and for tests ----

    AppModel& model() const { return *model_; }
    DisplaySettings& displays() const { return *displays_; }
    LaunchAtLogin& launchAtLogin() const { return *launchAtLogin_; }
    SurfaceSettings& surfaces() const { return *surfaces_; }
    TextSizeSettings& textSizes() const { return *textSizes_; }
    Updates& updates() const { return *updates_; }
    SettingsNavigation& settingsNavigation() const { return *settingsNavigation_; }
    SettingsOpener& settingsOpener() const { return *settingsOpener_; }
    bool isolated() const { return isolated_; }
    // Absent until launch.
    NotchController* notch() const { return notch_.get(); }
    RefreshScheduler* scheduler() const { return scheduler_.get(); }

    // The run's settings domain, and its token stores.
    QSettings& defaults() const { return *defaults_; }
    const std::shared_ptr<TokenStore>& tokens() const { return tokens_; }
    const std::shared_ptr<TokenStore>& linearCredentials() const { return linearCredentials_; }
    LinearSignInWindow* linearSignInWindow() const { return linearSignInWindow_.get(); }

    // The Settings window's account count, Pellan editors, account cards and Linear page,
    // kept in step with the model.
    ConnectedAccounts& connectedAccounts() const { return *connectedAccounts_; }
    PellanSettings& pellanSettings() const { return *pellanSettings_; }
    AccountSettings& accountSettings() const { return *accountSettings_; }
    LinearSettingsModel& linearSettings() const { return *linearSettings_; }
    // The Settings window while it is open; it goes, with every widget in it, once closed.
    SettingsView* settingsWindow() const;
    // Gives the heap that the program freed back to the system, a moment after the Notch
    // folds or Settings closes.
    HeapTrim& heapTrim() const { return *heapTrim_; }

    // Whether the start step has finished (the first refresh and what follows it).
    bool started() const { return started_; }

Q_SIGNALS:
    // The start step has finished.
    void startFinished();

private:
    void openSettings(std::optional<SettingsPage> page);
    void copyToClipboard(const QString& text);
    bool openUrl(const QUrl& url) const;
    void quit() const;
    // The Settings window's shared objects follow each rendered state.
    void followState();
    void observeShowsNotch();
    // The Settings window's maker, for the opener.
    std::unique_ptr<QWidget> makeSettingsWindow();
    void observePresence();
    // The times "ago" of the Settings window move on each minute while it is shown.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scheduleMinute();
    void refresh();

    static QCoro::Task<void> startStep(QPointer<AppShell> self, bool updateTest);
    static QCoro::Task<void> refreshIn(QPointer<AppShell> self);

    Setup setup_;
    std::shared_ptr<pellans::Storage> store_;
    std::shared_ptr<TokenStore> tokens_;
    std::shared_ptr<TokenStore> linearCredentials_;
    std::shared_ptr<QSettings> defaults_;
    bool isolated_ = false;

    // The objects below are declared in the order they may be destroyed in reverse: each is
    // gone before anything it uses.
    std::unique_ptr<AccessibilityOptions> accessibility_;
    std::unique_ptr<DesktopAccessibility> desktopAccessibility_;
    std::unique_ptr<Updates> updates_;
    std::unique_ptr<DisplaySettings> displays_;
    std::unique_ptr<LaunchAtLogin> launchAtLogin_;
    std::unique_ptr<SurfaceSettings> surfaces_;
    std::unique_ptr<TextSizeSettings> textSizes_;
    std::unique_ptr<SettingsNavigation> settingsNavigation_;
    std::unique_ptr<ConnectedAccounts> connectedAccounts_;
    std::unique_ptr<PellanSettings> pellanSettings_;
    std::unique_ptr<AvatarCache> avatars_;
    std::unique_ptr<AccountSettings> accountSettings_;
    std::unique_ptr<LinearSettingsModel> linearSettings_;
    std::shared_ptr<LinearSignInWindow> linearSignInWindow_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<SettingsOpener> settingsOpener_;
    std::unique_ptr<HeapTrim> heapTrim_;
    QTimer* minuteTimer_ = nullptr;
    std::unique_ptr<SleepWatcher> sleepWatcher_;
    // What the Notch's cards are made of; they outlive the controller, whose cards use them.
    std::unique_ptr<FrameDriver> cardFrames_;
    std::unique_ptr<ViewEnvironment> cardEnvironment_;
    std::unique_ptr<ViewActions> cardActions_;
    std::unique_ptr<MenuActions> cardMenus_;
    std::unique_ptr<CardModel> cardModel_;
    std::unique_ptr<NotchController> notch_;
    std::unique_ptr<RefreshScheduler> scheduler_;

    bool launched_ = false;
    bool started_ = false;
    bool folded_ = true;
};

} // namespace shell
} // namespace pellans
