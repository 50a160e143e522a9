#pragma once

#include "app/appmodel/CommandActor.h"
#include "app/appmodel/SettingsPage.h"
#include "app/appmodel/SourceCard.h"
#include "app/notchgeometry/NotchAttention.h"
#include "app/notchgeometry/NotchPresence.h"
#include "core/app/AppCommands.h"
#include "core/app/AppStateStore.h"
#include "core/engine/Badge.h"
#include "core/model/AllThreadsRun.h"
#include "core/model/LinearRunValues.h"
#include "core/presentation/AppState.h"
#include "core/presentation/NotchCommand.h"
#include "core/presentation/NotchView.h"
#include "core/support/Clock.h"
#include "core/support/SharedTask.h"
#include "core/support/Url.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QSettings;

namespace pellans {

// A task the model started and may stop: the started coroutine, which anyone may await to its
// end, and the stop source that cancels it. Cancelling stops the model's own waits and steps;
// a command already handed to the command actor runs to its end.
struct PendingTask {
    SharedTask<void> task;
    std::stop_source stop;

    void cancel() { stop.request_stop(); }

    // Starts `start(token)` as the pending task kept in `slot` and answers the started task.
    // The slot holds the new stop source before the coroutine's first step runs, so a cancel
    // from inside that step reaches it; a slot taken over meanwhile is left as it is.
    template <typename Start>
    static SharedTask<void> startIn(std::optional<PendingTask>& slot, Start start) {
        std::stop_source stop;
        slot = PendingTask{SharedTask<void>(), stop};
        SharedTask<void> task(start(stop.get_token()));
        if (slot && slot->stop == stop)
            slot->task = task;
        return task;
    }
};

// The one application model on the main thread. Every view of the Notch and of Settings reads
// it and calls it; the core renders into it and reports run progress and refreshes through
// the callbacks of makeCoreCallbacks().
//
// Observed fields have one signal each. A setter given a value equal to the stored one stores
// it silently; `attention` and the in-place writes (the presence's phase, the pulse count, the
// refreshes in flight, the attention's updates and expiries) signal on every write.
// notchView() depends on `state`, `finishedShown`, `moreActionsOpen`, `allThreadsRun`,
// `linearInboxRead` and `linearDeletion`; isExpanded() on `presence` and `attention`.
//
// The model raises no errors and logs nothing: the command actor logs its own failures, and
// what the user must see arrives as rendered state.
class AppModel : public QObject {
    Q_OBJECT

public:
    // The model's side effects, each called on the main thread.
    struct Effects {
        // Brings the Settings window up, on the page when one is given.
        std::function<void(std::optional<SettingsPage>)> openSettings;
        // Opens the URL with the user's default handler.
        std::function<void(Url)> open;
        // Puts the text on the clipboard as plain text.
        std::function<void(QString)> copy;
    };

    // What the model is built with.
    struct Setup {
        // Where "signedInOnce" is kept; must outlive the model.
        QSettings* defaults = nullptr;
        Effects effects;
        Clock now;
        // The user's time zone, for the times in the Notch's run texts.
        AppStateStore::ZoneProvider zone;
        // The presence waits. Both sleeps end early when their stop token is triggered, by
        // throwing or returning; the model treats either as the end of the wait.
        Sleep sleep;
        // The attention timer's waits.
        Sleep attentionSleep;
    };

    static constexpr char signedInOnceKey[] = "signedInOnce";
    static constexpr Duration openingDelay{150};
    static constexpr Duration closingDelay{300};
    // Opening the Notch refreshes only when the last refresh started longer ago than this.
    static constexpr Duration refreshAge{30000};

    // `initial` is the state of empty inputs; the Notch is shown when "signedInOnce" is.
    AppModel(AppState initial, Setup setup, QObject* parent = nullptr);
    ~AppModel() override;

    // ---- Observed fields ----

    const AppState& state() const { return state_; }
    void setState(AppState state);
    // The last state's badge, unfiltered; readers pass it through shownBadge().
    const std::optional<Badge>& badge() const { return badge_; }
    void setBadge(std::optional<Badge> badge);
    // Grows by one each time the shown badge's count grows.
    qint64 pulses() const { return pulses_; }
    void setPulses(qint64 pulses);
    bool showsNotch() const { return showsNotch_; }
    void setShowsNotch(bool shows);
    const NotchPresence& presence() const { return presence_; }
    void setPresence(NotchPresence presence);
    const NotchAttention& attention() const { return attention_; }
    // Signals on every call.
    void setAttention(NotchAttention attention);
    // The Pellans whose recently finished list is open.
    const QSet<QString>& finishedShown() const { return finishedShown_; }
    void setFinishedShown(QSet<QString> shown);
    const std::optional<QString>& moreActionsOpen() const { return moreActionsOpen_; }
    void setMoreActionsOpen(std::optional<QString> id);
    // The thread row whose action menu is open.
    const std::optional<QString>& threadActionsOpen() const { return threadActionsOpen_; }
    void setThreadActionsOpen(std::optional<QString> id);
    const std::optional<AllThreadsRun>& allThreadsRun() const { return allThreadsRun_; }
    void setAllThreadsRun(std::optional<AllThreadsRun> run);
    const std::optional<LinearInboxReadRun>& linearInboxRead() const { return linearInboxRead_; }
    void setLinearInboxRead(std::optional<LinearInboxReadRun> run);
    const std::optional<LinearDeletionRun>& linearDeletion() const { return linearDeletion_; }
    void setLinearDeletion(std::optional<LinearDeletionRun> run);
    qint64 refreshesInFlight() const { return refreshesInFlight_; }
    void setRefreshesInFlight(qint64 count);

    // ---- Unobserved fields ----

    // A marking of seen finished items is under way.
    bool markingSeen() const { return markingSeen_; }
    const std::shared_ptr<AppStateStore>& appState() const { return appState_; }
    void setAppState(std::shared_ptr<AppStateStore> store) { appState_ = std::move(store); }
    // Every command goes through it; set once, before anything calls the model.
    const std::shared_ptr<CommandActor>& core() const { return core_; }
    void setCore(std::shared_ptr<CommandActor> core) { core_ = std::move(core); }
    // When the last refresh started.
    const std::optional<QDateTime>& lastRefreshAt() const { return lastRefreshAt_; }
    // The task carrying the latest confirmed or resumed all-threads run; never cancelled.
    const std::optional<PendingTask>& sendingAllThreads() const { return sendingAllThreads_; }
    // The pending presence step, or the opening started at once under attention.
    const std::optional<PendingTask>& presenceWait() const { return presenceWait_; }
    // The running attention timer.
    const std::optional<PendingTask>& attentionWait() const { return attentionWait_; }
    // The latest open command sent from the refresh warning.
    const std::optional<PendingTask>& markingRead() const { return markingRead_; }

    // ---- Reported by the core ----

    // Takes the command actor's copies of the three bulk runs.
    void applyRuns(const AppCommandRuns& runs);
    void refreshStarted();
    // No floor at zero: every start is reported with one finish.
    void refreshFinished();

    // ---- Read by the views ----

    // Built anew from the state and the Notch's memory on every call.
    NotchView notchView() const;
    // Open or folding up, or a cell is highlighted.
    bool isExpanded() const;
    // Stops the attention timer and unlights every cell; the baselines stay, so unchanged
    // activity does not light again.
    void clearAttention();

    // ---- Render path and start ----

    // Stores a rendered state, updates the highlights, the badge and its pulse, shows the
    // Notch once an account is signed in, then marks the open finished lists seen. Nothing
    // before that last step suspends.
    QCoro::Task<void> apply(AppState state, AppStateOrigin origin);
    // Opens the URL and closes the Notch; the command actor's open.
    void open(const Url& url);
    // After launch: the first refresh, Settings on Accounts when no account is connected, the
    // all-threads run left from an earlier launch, and a waiting GitHub device flow.
    QCoro::Task<void> start();

    // ---- Presence ----

    void hoverBegan();
    void hoverEnded();
    // The badge was tapped: open at once.
    QCoro::Task<void> openNotch();
    // Folds at once, unlights the cells, closes the lists and menus.
    void closeNotch();
    // Closes the menus and drops the runs that are only counting, finding or asking.
    void dismissMenus();

    // ---- Notch commands ----

    void toggleMoreActions(const QString& id);
    // Carries one command of a heading, menu or status line out, unless it no longer fits.
    QCoro::Task<void> perform(NotchCommand command);
    QCoro::Task<void> resumeAllThreads();
    QCoro::Task<void> openLink(Url url, std::optional<QString> threadId);

    // ---- Recently finished ----

    QCoro::Task<void> toggleFinished(QString id);
    // Sends a viewRecentlyFinished command for each Pellan the Notch view asks for, looking
    // again after each pass, but never twice for one Pellan in one marking.
    QCoro::Task<void> markFinishedSeen();

    // ---- Accounts and sign-in ----

    // Starts the GitHub device flow: puts the code on the clipboard, opens the page, waits.
    QCoro::Task<void> startGitHubSignIn();
    // The page where the waiting device code is entered: GitHub's own page when the flow
    // names one on GitHub over https, else GitHub's fixed device-login page; none unless a
    // code waits.
    std::optional<Url> deviceVerificationURL() const;
    QCoro::Task<void> connect(SourceName source);
    SourceCard::State accountSummary(SourceName source) const;
    SourceCard sourceCard(SourceName source) const;
    void openRefreshWarning();
    // Removes two keys of earlier versions when present; writes nothing otherwise.
    static void removeLegacyKeys(QSettings& defaults);

Q_SIGNALS:
    void stateChanged();
    void badgeChanged();
    void pulsesChanged();
    void showsNotchChanged();
    void presenceChanged();
    void attentionChanged();
    void finishedShownChanged();
    void moreActionsOpenChanged();
    void threadActionsOpenChanged();
    void allThreadsRunChanged();
    void linearInboxReadChanged();
    void linearDeletionChanged();
    void refreshesInFlightChanged();

private:
    void writePhase(NotchPresence::Phase phase);
    bool attentionPending() const { return !attention_.expires.isEmpty(); }
    void schedulePresence(Duration delay, bool immediate);
    void scheduleAttentionExpiry();
    void expireAttention(const QDateTime& now);
    void markSignedIn();
    // Sends the command in a task that nothing waits for.
    void sendUnwaited(AppCommand command);
    // Starts a task that sends the command and keeps it as the all-threads sender.
    SharedTask<void> startSending(AppCommand command);
    static void cancel(std::optional<PendingTask>& task);

    static QCoro::Task<void> applyIn(QPointer<AppModel> self, AppState state,
                                     AppStateOrigin origin);
    static QCoro::Task<void> startSteps(QPointer<AppModel> self);
    static QCoro::Task<void> notchOpenedIn(QPointer<AppModel> self);
    static QCoro::Task<void> openNotchIn(QPointer<AppModel> self);
    static QCoro::Task<void> presenceStep(QPointer<AppModel> self, Sleep sleep, Duration delay,
                                          std::stop_token stop);
    static QCoro::Task<void> attentionTimer(QPointer<AppModel> self, Sleep sleep,
                                            std::stop_token stop);
    static QCoro::Task<void> performIn(QPointer<AppModel> self, NotchCommand command);
    static QCoro::Task<void> resumeAllThreadsIn(QPointer<AppModel> self);
    static QCoro::Task<void> openLinkIn(QPointer<AppModel> self, Url url,
                                        std::optional<QString> threadId);
    static QCoro::Task<void> toggleFinishedIn(QPointer<AppModel> self, QString id);
    static QCoro::Task<void> markFinishedSeenIn(QPointer<AppModel> self);
    static QCoro::Task<void> startGitHubSignInIn(QPointer<AppModel> self);
    static QCoro::Task<void> connectIn(QPointer<AppModel> self, SourceName source);

    AppState state_;
    std::optional<Badge> badge_;
    qint64 pulses_ = 0;
    bool showsNotch_ = false;
    NotchPresence presence_;
    NotchAttention attention_;
    QSet<QString> finishedShown_;
    bool markingSeen_ = false;
    std::optional<QString> moreActionsOpen_;
    std::optional<QString> threadActionsOpen_;
    std::optional<AllThreadsRun> allThreadsRun_;
    std::optional<PendingTask> sendingAllThreads_;
    std::optional<LinearInboxReadRun> linearInboxRead_;
    std::optional<LinearDeletionRun> linearDeletion_;
    qint64 refreshesInFlight_ = 0;
    std::shared_ptr<AppStateStore> appState_;
    std::shared_ptr<CommandActor> core_;
    QSettings* defaults_;
    Effects effects_;
    Clock now_;
    AppStateStore::ZoneProvider zone_;
    Sleep sleep_;
    Sleep attentionSleep_;
    std::optional<PendingTask> attentionWait_;
    std::optional<QDateTime> lastRefreshAt_;
    std::optional<PendingTask> presenceWait_;
    std::optional<PendingTask> markingRead_;
};

} // namespace pellans
