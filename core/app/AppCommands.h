#pragma once

#include "core/app/AppCommand.h"
#include "core/app/AppEngine.h"
#include "core/app/AppStateStore.h"
#include "core/github/GitHubSignIn.h"
#include "core/linear/LinearSignIn.h"
#include "core/model/AllThreadsRun.h"
#include "core/model/LinearRunValues.h"
#include "core/model/Source.h"
#include "core/persistence/Store.h"
#include "core/persistence/TokenStore.h"
#include "core/support/Clock.h"
#include "core/support/SharedTask.h"
#include "core/support/Url.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellans {

// The three bulk runs the Notch shows, as the command actor hands them to the application.
struct AppCommandRuns {
    std::optional<AllThreadsRun> allThreads;
    std::optional<LinearInboxReadRun> linearRead;
    std::optional<LinearDeletionRun> linearDeletion;
    friend bool operator==(const AppCommandRuns&, const AppCommandRuns&) = default;
};

// Feeds each run in order: 0 when absent, else 1 and the run's own hash.
size_t qHash(const AppCommandRuns& runs, size_t seed = 0) noexcept;

// The one door through which the application hands work to the core. It holds every core
// object the commands need for the life of the process, runs a one-time start-up before the
// first refresh or command, and carries each command through the sign-in actors, the engine
// and the state store: every visible change is one state-store transaction, and every store
// edit runs on the engine's work chain so that it never overlaps a refresh.
//
// refresh() and run() never throw: they answer whether the work went through, and every
// failure is logged once in the "commands" category. Operations interleave only where they
// wait. Held by shared_ptr: the callbacks handed to the engine hold it weakly and do nothing
// once it is gone.
class AppCommands : public std::enable_shared_from_this<AppCommands> {
public:
    using Open = std::function<QCoro::Task<void>(Url)>;
    using RunsChanged = std::function<QCoro::Task<void>(AppCommandRuns)>;
    // The application's count of refreshes in flight; never throws.
    using RefreshCallback = std::function<QCoro::Task<void>()>;
    // A change to run inside a transaction, in practice one call on a sign-in actor.
    using Change = std::function<QCoro::Task<void>()>;

    struct Parts {
        std::shared_ptr<Storage> store;
        std::shared_ptr<AppStateStore> appState;
        // The GitHub token, and the Linear credentials as one text.
        std::shared_ptr<TokenStore> tokens;
        std::shared_ptr<TokenStore> linearCredentials;
        std::shared_ptr<GitHubSignIn> signIn;
        std::shared_ptr<LinearSignIn> linearSignIn;
        // Registered with the engine while their credentials are stored.
        std::shared_ptr<Source> github;
        std::shared_ptr<Source> linear;
        std::shared_ptr<AppEngine> engine;
        Clock now;
        // Opens a page in the browser; a failure ends the open command.
        Open open;
        RunsChanged runsChanged;
        RefreshCallback refreshStarted;
        RefreshCallback refreshFinished;
    };

    // What a change of the GitHub sign-in did to the stored token.
    struct GitHubSignInChange {
        std::optional<QString> before;
        std::optional<QString> after;
        // The change's transaction did not fail.
        bool succeeded = false;
    };

    // Starts nothing.
    static std::shared_ptr<AppCommands> create(Parts parts);

    AppCommands(const AppCommands&) = delete;
    AppCommands& operator=(const AppCommands&) = delete;

    // Returns once the one-time start-up has finished: the migration, then each source
    // registered with the engine by its stored credentials. Every caller, a concurrent one
    // too, waits for the same start-up.
    QCoro::Task<void> start();
    // One refresh as a transaction with origin refresh, between refreshStarted and
    // refreshFinished; true when it went through.
    QCoro::Task<bool> refresh();
    // Carries the command out; true when it went through (for the commands that end with a
    // refresh, that refresh's answer), false when a step failed and was logged.
    QCoro::Task<bool> run(AppCommand command);

    // Runs a change of the GitHub sign-in in a local transaction and reads the token on
    // both sides of it. A failed transaction is logged and makes `succeeded` false; only a
    // failed token read throws.
    QCoro::Task<GitHubSignInChange> changeGitHubSignIn(Change change);
    // What follows a change of the GitHub token: the engine's source, the end of any
    // all-threads run, and the previous account's poll and done marks forgotten; a first
    // sign-in switches the GitHub Pellans on. True when it went through.
    QCoro::Task<bool> gitHubSignInChanged(std::optional<QString> token,
                                          std::optional<QString> previous);
    // Runs a change of the Linear sign-in in a local transaction and follows it up the same
    // way; ends with a refresh when Linear is connected without error afterwards.
    QCoro::Task<bool> linearSignInChanged(Change change);

    // The engine's current bulk runs.
    AppCommandRuns runs() const;
    // Hands the current runs to the application, then renders again with the origin.
    QCoro::Task<void> publishRuns(AppStateOrigin origin);
    // Whether the Notch is open; returns at once, waiting for nothing.
    void setLooking(bool looking);

private:
    explicit AppCommands(Parts parts);

    static QCoro::Task<void> startUp(std::shared_ptr<AppCommands> self);

    // A transaction step that renders again with the origin and ignores a failure.
    AppEngine::Shown shownStep(AppStateOrigin origin) const;
    // A step that publishes the runs with the origin while this actor exists.
    AppEngine::Changed changedStep(AppStateOrigin origin);
    // A change that runs the operation on the engine's work chain.
    AppStateStore::Change onWorkChain(std::function<QCoro::Task<void>()> operation) const;

    QCoro::Task<bool> perform(AppCommand::SwitchPellan command);
    QCoro::Task<bool> perform(AppCommand::Dismiss command);
    QCoro::Task<bool> perform(AppCommand::Notch command);
    QCoro::Task<bool> perform(AppCommand::LoadMore command);
    QCoro::Task<bool> perform(AppCommand::Move command);
    QCoro::Task<bool> perform(AppCommand::MarkRead command);
    QCoro::Task<bool> perform(AppCommand::MarkDone command);
    QCoro::Task<bool> perform(AppCommand::Unsubscribe command);
    QCoro::Task<bool> perform(AppCommand::ConnectLinearWithKey command);
    QCoro::Task<bool> perform(AppCommand::SignInWithToken command);
    QCoro::Task<bool> perform(AppCommand::ToggleUnreadsOnly command);
    QCoro::Task<bool> perform(AppCommand::Open command);
    QCoro::Task<bool> perform(AppCommand::StartSignIn command);
    QCoro::Task<bool> perform(AppCommand::ResumeSignIn command);
    QCoro::Task<bool> perform(AppCommand::CancelSignIn command);
    QCoro::Task<bool> perform(AppCommand::SignOut command);
    QCoro::Task<bool> perform(AppCommand::DisconnectLinear command);
    QCoro::Task<bool> perform(AppCommand::ConnectLinear command);
    QCoro::Task<bool> perform(AppCommand::DismissDroppedPellans command);
    QCoro::Task<bool> perform(AppCommand::ResumeAllThreads command);

    QCoro::Task<bool> perform(NotchCommand::ViewRecentlyFinished command);
    QCoro::Task<bool> perform(NotchCommand::CountAllThreads command);
    QCoro::Task<bool> perform(NotchCommand::MarkAllThreadsRead command);
    QCoro::Task<bool> perform(NotchCommand::ConfirmAllThreads command);
    QCoro::Task<bool> perform(NotchCommand::CancelAllThreads command);
    QCoro::Task<bool> perform(NotchCommand::MarkLinearInboxRead command);
    QCoro::Task<bool> perform(NotchCommand::CloseLinearInboxRead command);
    QCoro::Task<bool> perform(NotchCommand::FindLinearDeletion command);
    QCoro::Task<bool> perform(NotchCommand::ConfirmLinearDeletion command);
    QCoro::Task<bool> perform(NotchCommand::CancelLinearDeletion command);

    // A transaction with the change; true when it went through (a failure throws).
    QCoro::Task<bool> transaction(AppStateOrigin origin, AppStateStore::Change change);
    // markDone and unsubscribe: the thread's rows leave at once.
    QCoro::Task<bool> actOnThread(QString threadId, bool unsubscribing);

    std::shared_ptr<Storage> store_;
    std::shared_ptr<AppStateStore> appState_;
    std::shared_ptr<TokenStore> tokens_;
    std::shared_ptr<TokenStore> linearCredentials_;
    std::shared_ptr<Source> github_;
    std::shared_ptr<Source> linear_;
    std::shared_ptr<AppEngine> engine_;
    Clock now_;
    std::shared_ptr<GitHubSignIn> signIn_;
    std::shared_ptr<LinearSignIn> linearSignIn_;
    Open open_;
    RunsChanged runsChanged_;
    RefreshCallback refreshStarted_;
    RefreshCallback refreshFinished_;
    std::optional<SharedTask<void>> starting_;
};

} // namespace pellans
