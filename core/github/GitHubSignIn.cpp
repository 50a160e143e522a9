/*
 * Connects to a GitHub account through OAuth's device flow or a pasted token, writing the token to
 * a token store and every outcome to a sign-in state store. Each public method hands the shared
 * state d_ to a free coroutine that holds it by shared_ptr, so work still running outlives the
 * object; the destructor only requests a stop. startDeviceFlow stores a waiting state with the
 * device code. pollDeviceFlow runs one shared pollLoop, which sleeps the interval, checks that the
 * stored state still waits for the same code, and asks for the token until it stores an ending
 * state.
 */
#include "core/github/GitHubSignIn.h"

#include "core/support/Error.h"
#include "core/support/Logging.h"
#include "core/support/SharedTask.h"

#include <algorithm>
#include <chrono>
#include <stop_token>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// GitHub's defaults when the device-code answer leaves them out.
constexpr qint64 defaultIntervalSeconds = 5;
constexpr qint64 defaultExpirySeconds = 900;
// "slow_down" without a new interval adds this much.
constexpr qint64 slowDownSeconds = 5;
// The longest wait a Duration can hold; GitHub's intervals are kept within it.
constexpr qint64 longestWaitSeconds =
    std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count();

// The grant_type value that marks a token request as a poll for a device code.
const QString deviceGrantType = u"urn:ietf:params:oauth:grant-type:device_code"_s;

} // namespace

// Owned by the object and by every coroutine it starts, so those coroutines can keep using the
// stores after the object is gone.
struct GitHubSignIn::Shared {
    // This is set only when non-empty; while it is unset, the device flow sends nothing.
    std::optional<QString> clientID;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<SignInStateStore> state;
    std::shared_ptr<HTTPTransport> transport;
    Sleep sleep;
    Clock now;
    GitHubHosts hosts;
    // The one device-flow poll that every caller of pollDeviceFlow shares.
    std::optional<SharedTask<void>> polling;
    // Stopped when the sign-in goes away.
    std::stop_source stop;
};

namespace {

using Shared = GitHubSignIn::Shared;

// Writes a whole new state, so the earlier status and error are both replaced.
QCoro::Task<void> save(std::shared_ptr<Shared> d, SignInState::Status status,
                       std::optional<SignInError> error) {
    SignInState state{std::move(status), error};
    co_await d->state->setSignInState(std::move(state));
}

const QString viewerPurpose = u"Asking GitHub for the account of a token"_s;
const QString deviceCodePurpose = u"Asking GitHub for a device code"_s;
const QString tokenPollPurpose = u"Asking GitHub whether the device code was entered"_s;

// Sorts the account query's outcome: a thrown send means offline, 401 means tokenRejected, and any
// other status outside 200–299 or an unreadable account means other. Each failure is logged with
// the request URL and status.
QCoro::Task<GitHubSignIn::ViewerResult> fetchViewerWith(std::shared_ptr<Shared> d, QString token) {
    HTTPRequest request = DeviceFlow::viewerRequest(token, d->hosts);
    const Url url = request.url;
    const auto failed = [&](SignInError error, const QString& what) {
        logFailedRequest(pellansGitHubLog(), viewerPurpose, enumText(error), "POST", url, what);
    };
    std::optional<HTTPResponse> response;
    std::exception_ptr error;
    try {
        response = co_await d->transport->send(std::move(request));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        failed(SignInError::offline, u"got no answer: "_s + failureText(error));
        co_return SignInError::offline;
    }
    const QString status = u"answered "_s + QString::number(response->statusCode);
    if (response->statusCode == 401) {
        failed(SignInError::tokenRejected, status);
        co_return SignInError::tokenRejected;
    }
    if (response->statusCode < 200 || response->statusCode > 299) {
        failed(SignInError::other, status);
        co_return SignInError::other;
    }
    std::optional<DeviceFlow::Viewer> viewer = DeviceFlow::Viewer::read(response->body);
    if (!viewer) {
        failed(SignInError::other, status + u" without a readable account"_s);
        co_return SignInError::other;
    }
    co_return std::move(*viewer);
}

// Sends a form request; nothing when it could not be sent.
QCoro::Task<std::optional<HTTPResponse>> sendForm(std::shared_ptr<Shared> d, QString purpose,
                                                  QString path, QMap<QString, QString> fields) {
    // The path is appended to the web host's text. A thrown error is logged here as offline, so
    // callers log only answers that did come back.
    HTTPRequest request = DeviceFlow::formRequest(Url(d->hosts.web.text() + path), fields);
    const Url url = request.url;
    std::exception_ptr error;
    try {
        HTTPResponse response = co_await d->transport->send(std::move(request));
        co_return response;
    } catch (...) {
        error = std::current_exception();
    }
    logFailedRequest(pellansGitHubLog(), purpose, enumText(SignInError::offline), "POST", url,
                     u"got no answer: "_s + failureText(error));
    co_return std::nullopt;
}

// Without a client ID, the state becomes signed out with notConfigured and nothing is sent.
QCoro::Task<void> startWith(std::shared_ptr<Shared> d) {
    if (!d->clientID) {
        co_await save(d, SignInState::Status::signedOut(), SignInError::notConfigured);
        co_return;
    }
    QMap<QString, QString> fields;
    fields.insert(u"client_id"_s, *d->clientID);
    fields.insert(u"scope"_s, u"repo"_s);
    const std::optional<HTTPResponse> response =
        co_await sendForm(d, deviceCodePurpose, u"/login/device/code"_s, std::move(fields));
    // The status is not examined: GitHub explains a refusal in the body.
    const auto answer =
        response ? DeviceFlow::DeviceCodeResponse::read(response->body) : std::nullopt;
    if (!answer) {
        // No answer at all was logged where it was sent.
        if (response)
            qCWarning(pellansGitHubLog).noquote().nospace()
                << deviceCodePurpose << " failed (" << enumText(SignInError::offline)
                << "): GitHub answered " << response->statusCode << " with nothing readable";
        co_await save(d, SignInState::Status::signedOut(), SignInError::offline);
        co_return;
    }
    // A readable answer can still lack the codes, for example when GitHub's body explains a
    // refusal instead.
    if (!answer->deviceCode || !answer->userCode || !answer->verificationURL) {
        qCWarning(pellansGitHubLog).noquote().nospace()
            << deviceCodePurpose << " failed (" << enumText(SignInError::other)
            << "): GitHub answered " << response->statusCode << " without a device code";
        co_await save(d, SignInState::Status::signedOut(), SignInError::other);
        co_return;
    }
    // A missing, zero or negative interval becomes 5 seconds. Expiry counts from the local clock,
    // so a missing expires_in gives now plus 900 seconds.
    const qint64 interval =
        answer->interval.value_or(0) > 0 ? *answer->interval : defaultIntervalSeconds;
    const qint64 expiresIn = answer->expiresIn.value_or(defaultExpirySeconds);
    DeviceCode code{*answer->userCode, *answer->verificationURL, *answer->deviceCode, interval,
                    d->now().addSecs(expiresIn)};
    // A new waiting state carries no error, which clears any left from an earlier attempt.
    co_await save(d, SignInState::Status::waiting(std::move(code)), std::nullopt);
}

// Compares device codes rather than whole states. A slow_down that only changed the stored
// interval still counts as the same flow, while a cancel, a sign-out or a newer flow does not.
QCoro::Task<bool> isStillWaiting(std::shared_ptr<Shared> d, DeviceCode code) {
    const SignInState state = co_await d->state->signInState();
    const DeviceCode* waiting = state.status.waitingCode();
    co_return waiting && waiting->deviceCode == code.deviceCode;
}

// The state to end the poll with, or nothing to go on polling.
QCoro::Task<std::optional<SignInState>> handleTokenAnswer(std::shared_ptr<Shared> d,
                                                          DeviceFlow::AccessTokenResponse answer,
                                                          DeviceCode code) {
    // The token is stored before the account is asked for, and the sign-in succeeds even if that
    // account query fails. The login and avatar are then left out.
    if (answer.accessToken) {
        co_await d->tokens->setToken(*answer.accessToken);
        const GitHubSignIn::ViewerResult viewer = co_await fetchViewerWith(d, *answer.accessToken);
        SignInState signedIn{SignInState::Status::signedIn(), std::nullopt};
        if (const auto* account = std::get_if<DeviceFlow::Viewer>(&viewer))
            signedIn.status = SignInState::Status::signedIn(account->login, account->avatarUrl);
        co_return signedIn;
    }
    const QString error = answer.error.value_or(QString());
    if (error == u"authorization_pending"_s)
        co_return std::nullopt;
    // A positive interval sent with slow_down is taken as it is. Otherwise 5 seconds are added to
    // the old interval, clamped first so the sum cannot overflow; pollLoop caps the result at the
    // longest wait. For example, 5 becomes 10.
    if (error == u"slow_down"_s) {
        code.intervalSeconds =
            answer.interval.value_or(0) > 0
                ? *answer.interval
                : std::clamp<qint64>(code.intervalSeconds, 0, longestWaitSeconds) + slowDownSeconds;
        // Stored so that the next pass of pollLoop reads the longer interval.
        co_await save(d, SignInState::Status::waiting(std::move(code)), std::nullopt);
        co_return std::nullopt;
    }
    // Any other error, whether unknown or absent, ends the flow with other.
    SignInError failure = SignInError::other;
    if (error == u"expired_token"_s)
        failure = SignInError::expired;
    else if (error == u"access_denied"_s)
        failure = SignInError::denied;
    qCWarning(pellansGitHubLog).noquote().nospace()
        << "The GitHub device flow ended (" << enumText(failure) << "): GitHub answered "
        << (error.isEmpty() ? u"neither a token nor an error"_s : u"the error "_s + error);
    co_return SignInState{SignInState::Status::signedOut(), failure};
}

// Each pass reads the stored state afresh, so changes made between passes decide whether it goes
// on. A state without a waiting code ends the loop without saving anything.
QCoro::Task<void> pollLoop(std::shared_ptr<Shared> d, QString clientID, std::stop_token stop) {
    while (!stop.stop_requested()) {
        const SignInState state = co_await d->state->signInState();
        const DeviceCode* waiting = state.status.waitingCode();
        if (!waiting)
            co_return;
        const DeviceCode code = *waiting;
        // Expiry is checked before sleeping, so an expired code ends the flow without another
        // request.
        if (d->now() >= code.expiresAt) {
            qCWarning(pellansGitHubLog).noquote().nospace()
                << "The GitHub device flow ended (" << enumText(SignInError::expired)
                << "): the device code expired before it was entered";
            co_await save(d, SignInState::Status::signedOut(), SignInError::expired);
            co_return;
        }

        // A stored interval of 0 would poll without pause; one beyond any wait is the
        // longest wait.
        const qint64 interval = code.intervalSeconds > 0
                                    ? std::min(code.intervalSeconds, longestWaitSeconds)
                                    : defaultIntervalSeconds;
        // A cancelled wait ends the loop quietly, leaving the stored state waiting.
        try {
            co_await d->sleep(std::chrono::seconds(interval), stop);
        } catch (const Cancelled&) {
            co_return;
        }
        // A stopped sleep may also return normally, so the stop is checked again before anything
        // is sent.
        if (stop.stop_requested())
            co_return;
        // A cancel, sign-out or new flow may have happened during the sleep, and the old code must
        // then not be polled.
        const bool stillWaiting = co_await isStillWaiting(d, code);
        if (!stillWaiting)
            co_return;

        QMap<QString, QString> fields;
        fields.insert(u"client_id"_s, clientID);
        fields.insert(u"device_code"_s, code.deviceCode);
        fields.insert(u"grant_type"_s, deviceGrantType);
        const std::optional<HTTPResponse> response = co_await sendForm(
            d, tokenPollPurpose, u"/login/oauth/access_token"_s, std::move(fields));
        // Whatever the status: GitHub answers "authorization_pending" with a 200 or a 400.
        const auto answer =
            response ? DeviceFlow::AccessTokenResponse::read(response->body) : std::nullopt;
        if (!answer) {
            // Asked again after the next interval. The body may hold a token: never logged.
            if (response)
                qCWarning(pellansGitHubLog).noquote().nospace()
                    << tokenPollPurpose << " failed: GitHub answered " << response->statusCode
                    << " with nothing readable; asking again";
            continue;
        }
        // Checked again because the user may have cancelled while the request was out. In that
        // case even a returned token is dropped unsaved.
        const bool stillWaitingAfter = co_await isStillWaiting(d, code);
        if (!stillWaitingAfter)
            co_return;
        const std::optional<SignInState> ending = co_await handleTokenAnswer(d, *answer, code);
        if (!ending)
            continue;
        // Both successful and failed endings are stored here. A slow_down was already stored
        // inside handleTokenAnswer.
        co_await d->state->setSignInState(*ending);
        co_return;
    }
}

// Lets concurrent callers share one pollLoop through d->polling. A caller that finds one running
// awaits it; otherwise it starts one and publishes it. Only the starter clears d->polling, and
// only while it still holds that same poll, so a newer poll published meanwhile is kept.
QCoro::Task<void> pollWith(std::shared_ptr<Shared> d) {
    if (!d->clientID)
        co_return;
    for (;;) {
        if (d->polling) {
            const SharedTask<void> running = *d->polling;
            co_await running;
        } else {
            QCoro::Task<void> loop = pollLoop(d, *d->clientID, d->stop.get_token());
            const SharedTask<void> started(std::move(loop));
            d->polling = started;
            try {
                co_await started;
            } catch (...) {
                if (d->polling == started)
                    d->polling.reset();
                throw;
            }
            if (d->polling == started)
                d->polling.reset();
        }
        // The poll ended. If the user cancelled and started a new flow within one
        // interval, the ended poll was still waiting for the old code: poll the new one.
        if (d->stop.stop_requested())
            co_return;
        const SignInState state = co_await d->state->signInState();
        if (!state.status.waitingCode())
            co_return;
    }
}

// A running poll notices the change at its next isStillWaiting check and ends without saving.
QCoro::Task<void> cancelWith(std::shared_ptr<Shared> d) {
    const SignInState state = co_await d->state->signInState();
    if (state.status.waitingCode())
        co_await save(d, SignInState::Status::signedOut(), std::nullopt);
}

QCoro::Task<void> signInWithTokenWith(std::shared_ptr<Shared> d, QString token) {
    const QString trimmed = token.trimmed();
    // Starts as tokenRejected, so an unusable token fails without any request.
    GitHubSignIn::ViewerResult result = SignInError::tokenRejected;
    // A control character would break the request's header block: never send it.
    if (DeviceFlow::isUsableToken(trimmed))
        result = co_await fetchViewerWith(d, trimmed);
    else
        qCWarning(pellansGitHubLog).noquote().nospace()
            << "Signing in with a pasted GitHub token failed ("
            << enumText(SignInError::tokenRejected)
            << "): it holds a control character, so it was not sent";
    if (const auto* viewer = std::get_if<DeviceFlow::Viewer>(&result)) {
        co_await d->tokens->setToken(trimmed);
        co_await save(d, SignInState::Status::signedIn(viewer->login, viewer->avatarUrl),
                      std::nullopt);
        co_return;
    }
    // Only the error is written into the stored state. For example, a user signed in as one
    // account who pastes a bad token stays signed in as that account, now with tokenRejected.
    SignInState state = co_await d->state->signInState();
    state.error = std::get<SignInError>(result);
    co_await d->state->setSignInState(std::move(state));
}

// save writes a whole new state, so any stored error is cleared along with the account.
QCoro::Task<void> signOutWith(std::shared_ptr<Shared> d) {
    co_await d->tokens->setToken(std::nullopt);
    co_await save(d, SignInState::Status::signedOut(), std::nullopt);
}

} // namespace

GitHubSignIn::GitHubSignIn(std::optional<QString> clientID, std::shared_ptr<TokenStore> tokens,
                           std::shared_ptr<SignInStateStore> state,
                           std::shared_ptr<HTTPTransport> transport, Sleep sleep, Clock now,
                           GitHubHosts hosts)
    : d_(std::make_shared<Shared>()) {
    if (clientID && !clientID->isEmpty())
        d_->clientID = std::move(clientID);
    d_->tokens = std::move(tokens);
    d_->state = std::move(state);
    d_->transport = std::move(transport);
    d_->sleep = std::move(sleep);
    d_->now = std::move(now);
    d_->hosts = std::move(hosts);
}

// Only requests a stop. A poll still running keeps d_ alive, and its cancelled sleep or next stop
// check ends it.
GitHubSignIn::~GitHubSignIn() {
    d_->stop.request_stop();
}

// Each public method forwards to a free coroutine that takes d_ by value, so the task keeps the
// shared state even if the object is destroyed first.
QCoro::Task<void> GitHubSignIn::startDeviceFlow() {
    return startWith(d_);
}

QCoro::Task<void> GitHubSignIn::pollDeviceFlow() {
    return pollWith(d_);
}

QCoro::Task<void> GitHubSignIn::cancelDeviceFlow() {
    return cancelWith(d_);
}

QCoro::Task<void> GitHubSignIn::signInWithToken(QString token) {
    return signInWithTokenWith(d_, std::move(token));
}

QCoro::Task<void> GitHubSignIn::signOut() {
    return signOutWith(d_);
}

QCoro::Task<GitHubSignIn::ViewerResult> GitHubSignIn::fetchViewer(QString token) const {
    return fetchViewerWith(d_, std::move(token));
}

} // namespace pellans
