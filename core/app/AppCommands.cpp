/*
 * Runs the application's commands against the state store and the engine. Start-up registers each
 * source unless reading shows it has no credentials. Refreshes and sign-in changes run as changes
 * passed to the state store's read, and run progress goes to a callback followed by a render.
 * Objects are made only through create, as a shared_ptr, because start and changedStep use
 * shared_from_this and weak_from_this. refresh awaits start itself, so the sources are registered
 * before any refresh runs. Sign-in changes read the credentials before and after the change and
 * compare them to decide which sources, runs and Pellans change.
 */
#include "core/app/AppCommands.h"

#include "core/app/CommandsLog.h"
#include "core/app/PellanCommands.h"
#include "core/linear/LinearCredentials.h"
#include "core/presentation/ModelHash.h"

#include <QHashFunctions>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

PELLANS_LOG(pellansCommandsLog, "commands")

namespace pellans {

void logCommandFailure(const QString& message, std::exception_ptr failure) {
    qCCritical(pellansCommandsLog).noquote() << message + u": "_s + failureText(failure);
}

// Folds each of the three optional runs into the seed behind a presence marker: 1 followed by the
// run's hash when present, 0 when absent. An absent run and a present one therefore hash
// differently, and the fields are folded in a fixed order.
size_t qHash(const AppCommandRuns& runs, size_t seed) noexcept {
    const QtPrivate::QHashCombine combine;
    seed = runs.allThreads ? modelHash(*runs.allThreads, combine(seed, 1)) : combine(seed, 0);
    seed = runs.linearRead ? modelHash(*runs.linearRead, combine(seed, 1)) : combine(seed, 0);
    seed =
        runs.linearDeletion ? modelHash(*runs.linearDeletion, combine(seed, 1)) : combine(seed, 0);
    return seed;
}

namespace {

// Renders the stored state again; a failure is only logged, since the transaction that
// called this renders once more when it ends.
QCoro::Task<void> renderIgnoringFailure(std::shared_ptr<AppStateStore> appState,
                                        AppStateOrigin origin) {
    try {
        co_await appState->reloadAndRender(std::move(origin));
    } catch (...) {
        qCWarning(pellansCommandsLog).noquote()
            << u"Showing a local change failed: "_s + failureText(std::current_exception());
    }
}

// Holds only a weak reference while waiting to run. If the actor is gone by then nothing is
// published; otherwise the lock keeps it alive for the whole publish.
QCoro::Task<void> publishWhileAlive(std::weak_ptr<AppCommands> actor, AppStateOrigin origin) {
    const std::shared_ptr<AppCommands> commands = actor.lock();
    if (!commands)
        co_return;
    co_await commands->publishRuns(std::move(origin));
}

// The stored traces of the previous GitHub account go; a first sign-in switches the GitHub
// Pellans on, on the engine's work chain.
QCoro::Task<void> forgetGitHubAccount(std::shared_ptr<Storage> store,
                                      std::shared_ptr<AppEngine> engine, bool switchOn) {
    // The poll, the done threads and the all-done marker are cleared one after another, each
    // awaited before the next.
    co_await store->setNotificationsPoll(std::nullopt);
    co_await store->setDoneThreads(DoneThreads());
    co_await store->setAllDoneThrough(std::nullopt);
    if (!switchOn)
        co_return;
    // The store is captured by copy, so it stays alive until engine->exclusively runs the
    // switch-on.
    std::function<QCoro::Task<void>()> operation = [store]() {
        return switchOnAllIn(store, SourceName::github);
    };
    co_await engine->exclusively(std::move(operation));
}

} // namespace

AppCommands::AppCommands(Parts parts)
    : store_(std::move(parts.store))
    , appState_(std::move(parts.appState))
    , tokens_(std::move(parts.tokens))
    , linearCredentials_(std::move(parts.linearCredentials))
    , github_(std::move(parts.github))
    , linear_(std::move(parts.linear))
    , engine_(std::move(parts.engine))
    , now_(std::move(parts.now))
    , signIn_(std::move(parts.signIn))
    , linearSignIn_(std::move(parts.linearSignIn))
    , open_(std::move(parts.open))
    , runsChanged_(std::move(parts.runsChanged))
    , refreshStarted_(std::move(parts.refreshStarted))
    , refreshFinished_(std::move(parts.refreshFinished)) {}

// Wraps the new object in a shared_ptr, which start needs for shared_from_this and changedStep
// needs for weak_from_this.
std::shared_ptr<AppCommands> AppCommands::create(Parts parts) {
    return std::shared_ptr<AppCommands>(new AppCommands(std::move(parts)));
}

QCoro::Task<void> AppCommands::start() {
    // Stored before anything is awaited, so a concurrent caller joins this start-up.
    if (!starting_)
        starting_.emplace(startUp(shared_from_this()));
    // After the first start has completed, later calls await the same finished task and return
    // without running start-up again.
    const SharedTask<void> starting = *starting_;
    co_await starting;
}

// Takes self as a shared_ptr, so the object stays alive across every suspension of start-up.
QCoro::Task<void> AppCommands::startUp(std::shared_ptr<AppCommands> self) {
    try {
        co_await self->appState_->migrated();
    } catch (...) {
        // A failed migration is only logged, and start-up goes on to register the sources.
        logCommandFailure(u"Moving to the fixed Pellans failed"_s, std::current_exception());
    }

    // An unreadable token store is no sign-out: GitHub stays registered and its fetches
    // say what is wrong.
    std::shared_ptr<Source> github = self->github_;
    try {
        const std::optional<QString> token = co_await self->tokens_->token();
        if (!token)
            github = nullptr;
    } catch (...) {
        qCWarning(pellansCommandsLog).noquote()
            << u"GitHub token not read at start, GitHub stays registered: "_s +
                   failureText(std::current_exception());
    }
    // A null source here unregisters GitHub; that happens only when the token store reports no
    // token.
    self->engine_->setSource(std::move(github), SourceName::github);

    // The same for Linear: a locked keyring must not unregister Linear, or the first
    // refresh would drop the Linear inbox's stored items. Its fetch fails for want of
    // credentials without sending anything, and the items stay.
    std::shared_ptr<Source> linear = self->linear_;
    try {
        const std::optional<LinearCredentials> credentials =
            co_await LinearCredentials::read(self->linearCredentials_);
        if (!credentials)
            linear = nullptr;
    } catch (...) {
        qCWarning(pellansCommandsLog).noquote()
            << u"Linear credentials not read at start, Linear stays registered: "_s +
                   failureText(std::current_exception());
    }
    self->engine_->setSource(std::move(linear), SourceName::linear);
}

QCoro::Task<bool> AppCommands::refresh() {
    co_await start();
    // refreshFinished_ is awaited even when the refresh throws, so the caller learns of the
    // failure only through the returned false.
    co_await refreshStarted_();
    bool succeeded = true;
    // The engine's refresh runs as the change of a read under the refresh origin.
    AppStateStore::Change change = [engine = engine_]() { return engine->refresh(); };
    try {
        co_await appState_->read(AppStateOrigin::refresh(), std::move(change));
    } catch (...) {
        logCommandFailure(u"Refresh failed"_s, std::current_exception());
        succeeded = false;
    }
    co_await refreshFinished_();
    co_return succeeded;
}

QCoro::Task<AppCommands::GitHubSignInChange> AppCommands::changeGitHubSignIn(Change change) {
    GitHubSignInChange result;
    // A failing token read is not caught and ends the whole call. A failing change only sets
    // succeeded to false, and the token is read again afterwards so the caller can compare before
    // and after.
    result.before = co_await tokens_->token();
    result.succeeded = true;
    try {
        co_await appState_->read(AppStateOrigin::local(), std::move(change));
    } catch (...) {
        logCommandFailure(u"App command failed"_s, std::current_exception());
        result.succeeded = false;
    }
    result.after = co_await tokens_->token();
    co_return result;
}

QCoro::Task<bool> AppCommands::gitHubSignInChanged(std::optional<QString> token,
                                                   std::optional<QString> previous) {
    // GitHub stays registered only when a token is present now.
    engine_->setSource(token ? github_ : nullptr, SourceName::github);
    try {
        co_await engine_->stopAllThreads();
    } catch (...) {
        qCWarning(pellansCommandsLog).noquote()
            << u"Stopping the all-threads run failed: "_s + failureText(std::current_exception());
    }
    // A first sign-in means a token now and none before. For example, replacing one token with
    // another clears the stored account traces but does not switch the GitHub Pellans on.
    const bool firstSignIn = token && !previous;
    AppStateStore::Change change = [store = store_, engine = engine_, firstSignIn]() {
        return forgetGitHubAccount(store, engine, firstSignIn);
    };
    try {
        co_await appState_->read(AppStateOrigin::accountChanged(SourceName::github),
                                 std::move(change));
    } catch (...) {
        logCommandFailure(u"Changing the GitHub sign-in failed"_s, std::current_exception());
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> AppCommands::linearSignInChanged(Change change) {
    const QString failed = u"Changing the Linear sign-in failed"_s;
    std::optional<LinearCredentials> before;
    try {
        // If the credentials cannot be read before the change, the call returns false without
        // running the change.
        before = co_await LinearCredentials::read(linearCredentials_);
    } catch (...) {
        logCommandFailure(failed, std::current_exception());
        co_return false;
    }

    bool changeSucceeded = true;
    try {
        co_await appState_->read(AppStateOrigin::local(), std::move(change));
    } catch (...) {
        logCommandFailure(u"App command failed"_s, std::current_exception());
        changeSucceeded = false;
    }

    std::optional<LinearCredentials> after;
    try {
        after = co_await LinearCredentials::read(linearCredentials_);
    } catch (...) {
        logCommandFailure(failed, std::current_exception());
        co_return false;
    }
    // Registration follows the credentials read after the change, whether or not the change
    // succeeded.
    engine_->setSource(after ? linear_ : nullptr, SourceName::linear);

    LinearSignInState state;
    try {
        state = co_await store_->linearSignInState();
    } catch (...) {
        logCommandFailure(failed, std::current_exception());
        co_return false;
    }

    // Connected again with the stored credentials counts as a change too.
    const bool connectedWithoutError = changeSucceeded && !state.error && after.has_value();
    // For example, when before and after are equal and the change failed, nothing is stopped or
    // reloaded and changeSucceeded, here false, is returned.
    if (after != before || connectedWithoutError) {
        try {
            co_await engine_->stopLinearRuns();
        } catch (...) {
            qCWarning(pellansCommandsLog).noquote()
                << u"Stopping the Linear runs failed: "_s + failureText(std::current_exception());
        }
        try {
            co_await appState_->reloadAndRender(AppStateOrigin::accountChanged(SourceName::linear));
        } catch (...) {
            logCommandFailure(failed, std::current_exception());
            co_return false;
        }
        // The Linear Pellans are switched on only when there were no credentials before and there
        // are now. The switch-on runs on the engine's work chain through a local read.
        if (!before && after) {
            std::function<QCoro::Task<void>()> switchOn = [store = store_]() {
                return switchOnAllIn(store, SourceName::linear);
            };
            AppStateStore::Change onChain = onWorkChain(std::move(switchOn));
            try {
                co_await appState_->read(AppStateOrigin::local(), std::move(onChain));
            } catch (...) {
                logCommandFailure(failed, std::current_exception());
                co_return false;
            }
        }
    }

    // A connect without error ends in a refresh, and the refresh's result is returned instead of
    // changeSucceeded.
    if (connectedWithoutError)
        co_return co_await refresh();
    co_return changeSucceeded;
}

AppCommandRuns AppCommands::runs() const {
    AppCommandRuns runs;
    // A snapshot of the engine's three runs at the moment of the call.
    runs.allThreads = engine_->allThreadsRun();
    runs.linearRead = engine_->linearInboxRead();
    runs.linearDeletion = engine_->linearDeletion();
    return runs;
}

QCoro::Task<void> AppCommands::publishRuns(AppStateOrigin origin) {
    // The callback gets the runs before the reload. A failed render is logged and not rethrown.
    co_await runsChanged_(runs());
    try {
        co_await appState_->reloadAndRender(std::move(origin));
    } catch (...) {
        logCommandFailure(u"Reading run progress failed"_s, std::current_exception());
    }
}

void AppCommands::setLooking(bool looking) {
    engine_->setLooking(looking);
}

AppEngine::Shown AppCommands::shownStep(AppStateOrigin origin) const {
    // Captures the state store and origin by value, so the engine can run the step after this call
    // returns.
    return [appState = appState_, origin = std::move(origin)]() {
        return renderIgnoringFailure(appState, origin);
    };
}

AppEngine::Changed AppCommands::changedStep(AppStateOrigin origin) {
    // Captures only a weak reference, so a pending step neither keeps the actor alive nor
    // publishes after it is destroyed.
    return [actor = weak_from_this(), origin = std::move(origin)]() {
        return publishWhileAlive(actor, origin);
    };
}

AppStateStore::Change AppCommands::onWorkChain(std::function<QCoro::Task<void>()> operation) const {
    return [engine = engine_, operation = std::move(operation)]() {
        // The operation is passed as a copy on each call, so the returned change can run more than
        // once.
        return engine->exclusively(operation);
    };
}

} // namespace pellans
