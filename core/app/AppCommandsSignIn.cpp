// The commands that sign in to and out of GitHub and Linear. The sign-in actors do the
// work and store every error the user must see; these commands decide which follow-up runs
// and what they answer.

#include "core/app/AppCommands.h"

#include "core/app/CommandsLog.h"
#include "core/linear/LinearCredentials.h"

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

bool unchanged(const AppCommands::GitHubSignInChange& change) {
    return change.before == change.after;
}

} // namespace

QCoro::Task<bool> AppCommands::perform(AppCommand::StartSignIn) {
    AppStateStore::Change start = [signIn = signIn_]() { return signIn->startDeviceFlow(); };
    co_return co_await transaction(AppStateOrigin::local(), std::move(start));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::CancelSignIn) {
    AppStateStore::Change cancel = [signIn = signIn_]() { return signIn->cancelDeviceFlow(); };
    co_return co_await transaction(AppStateOrigin::local(), std::move(cancel));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::ResumeSignIn) {
    // Returns only when the polling has ended.
    Change poll = [signIn = signIn_]() { return signIn->pollDeviceFlow(); };
    const GitHubSignInChange change = co_await changeGitHubSignIn(std::move(poll));
    if (unchanged(change) && !change.succeeded)
        co_return false;
    if (!unchanged(change)) {
        const bool followed = co_await gitHubSignInChanged(change.after, change.before);
        if (!followed || !change.succeeded)
            co_return false;
    }
    const SignInState state = co_await store_->signInState();
    if (state.status.asSignedIn())
        co_return co_await refresh();
    co_return true;
}

QCoro::Task<bool> AppCommands::perform(AppCommand::SignInWithToken command) {
    // The sign-in actor trims the pasted text.
    Change signInWith = [signIn = signIn_, token = command.token]() {
        return signIn->signInWithToken(token);
    };
    const GitHubSignInChange change = co_await changeGitHubSignIn(std::move(signInWith));
    const SignInState state = co_await store_->signInState();
    if (unchanged(change) && !change.succeeded)
        co_return false;
    // The same token accepted again counts as a change of sign-in.
    if (!unchanged(change) || !state.error) {
        const bool followed = co_await gitHubSignInChanged(change.after, change.before);
        if (!followed || !change.succeeded)
            co_return false;
    }
    const SignInState after = co_await store_->signInState();
    if (!after.error)
        co_return co_await refresh();
    co_return true;
}

QCoro::Task<bool> AppCommands::perform(AppCommand::SignOut) {
    Change signOut = [signIn = signIn_]() { return signIn->signOut(); };
    const GitHubSignInChange change = co_await changeGitHubSignIn(std::move(signOut));
    if (unchanged(change) && !change.succeeded)
        co_return false;
    // Also with no token before and after: the follow-up clears what is left.
    const bool followed = co_await gitHubSignInChanged(change.after, change.before);
    if (followed && change.succeeded)
        co_return co_await refresh();
    co_return false;
}

QCoro::Task<bool> AppCommands::perform(AppCommand::ConnectLinear) {
    Change connect = [linearSignIn = linearSignIn_]() { return linearSignIn->connect(); };
    co_return co_await linearSignInChanged(std::move(connect));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::ConnectLinearWithKey command) {
    // The sign-in actor trims blanks and line breaks around the key.
    Change connect = [linearSignIn = linearSignIn_, key = command.key]() {
        return linearSignIn->connect(key);
    };
    co_return co_await linearSignInChanged(std::move(connect));
}

QCoro::Task<bool> AppCommands::perform(AppCommand::DisconnectLinear) {
    // A failed disconnect does not stop the rest: the runs stop and the engine's Linear
    // source follows whatever credentials remain.
    bool disconnected = true;
    AppStateStore::Change disconnect = [linearSignIn = linearSignIn_]() {
        return linearSignIn->disconnect();
    };
    try {
        co_await appState_->read(AppStateOrigin::local(), std::move(disconnect));
    } catch (...) {
        logCommandFailure(u"App command failed"_s, std::current_exception());
        disconnected = false;
    }
    co_await engine_->stopLinearRuns();
    const std::optional<LinearCredentials> credentials =
        co_await LinearCredentials::read(linearCredentials_);
    engine_->setSource(credentials ? linear_ : nullptr, SourceName::linear);
    if (!disconnected)
        co_return false;
    co_return co_await refresh();
}

} // namespace pellans
