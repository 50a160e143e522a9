#pragma once

#include "core/github/DeviceFlowMessages.h"
#include "core/github/GitHubHosts.h"
#include "core/model/SignInState.h"
#include "core/persistence/Store.h"
#include "core/persistence/TokenStore.h"
#include "core/support/Clock.h"
#include "core/support/Http.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace pellans {

// Connects the application to a GitHub account, through GitHub's OAuth device flow or a
// token the user pastes, and keeps that connection: the token in the token store, the
// sign-in state (waiting for a device code, signed in with the account's login and
// avatar, the last error) in the state store.
//
// Every outcome the user must see is written into the stored state; the operations fail
// only when a store fails. Operations interleave only where they wait (for a store, the
// network or the poll interval), and the device-flow poll re-reads the stored state after
// every wait, so a cancel, a sign-out or a new flow is noticed at its next check.
class GitHubSignIn {
public:
    using ViewerResult = std::variant<DeviceFlow::Viewer, SignInError>;

    // An empty client identifier counts as none: device-flow sign-in is not set up. `sleep`
    // waits between polls and returns early, without failing, when stopped.
    GitHubSignIn(std::optional<QString> clientID, std::shared_ptr<TokenStore> tokens,
                 std::shared_ptr<SignInStateStore> state, std::shared_ptr<HTTPTransport> transport,
                 Sleep sleep, Clock now, GitHubHosts hosts = {});
    // Stops a running poll at its next check.
    ~GitHubSignIn();

    GitHubSignIn(const GitHubSignIn&) = delete;
    GitHubSignIn& operator=(const GitHubSignIn&) = delete;

    // Asks GitHub for a device code (scope "repo") and records a state that waits for it.
    // Replaces any state, a signed-in one included; the token is not touched.
    QCoro::Task<void> startDeviceFlow();
    // Makes sure the waiting device flow is polled, and returns when the polling has ended.
    // Callers that come while a poll runs share it. When a poll ends while the state
    // waits for a newer code (the user cancelled and started again within one interval),
    // the newer code is polled in turn.
    QCoro::Task<void> pollDeviceFlow();
    // Abandons a waiting device flow; any other state stays as it is.
    QCoro::Task<void> cancelDeviceFlow();
    // Signs in with a pasted token once GitHub's account query accepts it. A token with a
    // control character inside is refused without being sent. A refused token records the
    // error and leaves the status and any earlier token as they were.
    QCoro::Task<void> signInWithToken(QString token);
    // Forgets the token and the account.
    QCoro::Task<void> signOut();

    // The account of a token, or why it could not be had.
    QCoro::Task<ViewerResult> fetchViewer(QString token) const;

    struct Shared;

private:
    std::shared_ptr<Shared> d_;
};

} // namespace pellans
