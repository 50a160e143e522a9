#pragma once

#include "core/linear/LinearCredentials.h"
#include "core/linear/LinearWebAuthentication.h"
#include "core/model/LinearSignInState.h"
#include "core/persistence/Store.h"
#include "core/persistence/TokenStore.h"
#include "core/support/Clock.h"
#include "core/support/Http.h"
#include "core/support/SharedTask.h"
#include "core/support/Url.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace pellans {

// Owns the user's Linear credentials: answers the Authorization value of every Linear
// request (refreshing OAuth tokens one refresh at a time), and connects and disconnects
// the account.
//
// The credentials are read from the token store on every call; nothing is cached. The
// token side never throws: a failure becomes no Authorization value, or the old one. The
// sign-in operations record every failure in the stored sign-in state and throw only what
// the two stores throw. No token or key is ever logged or written outside the token store.
class LinearSignIn {
public:
    using RandomBytes = std::function<QByteArray(qsizetype count)>;

    // `clientID` empty or absent: OAuth sign-in is not set up in this build. Without a
    // web authentication, OAuth sign-in is not available either.
    LinearSignIn(std::optional<QString> clientID, std::shared_ptr<TokenStore> credentials,
                 std::shared_ptr<LinearSignInStateStore> state,
                 std::shared_ptr<LinearWebAuthentication> webAuthentication,
                 std::shared_ptr<HTTPTransport> transport, Clock now,
                 RandomBytes randomBytes = &LinearSignIn::systemRandomBytes);

    LinearSignIn(const LinearSignIn&) = delete;
    LinearSignIn& operator=(const LinearSignIn&) = delete;

    // ---- Fixed values ----

    // The application's own URL scheme: the bundle identifier.
    static QString callbackScheme();
    // The callback scheme with host "linear", the same text in the authorize URL and in
    // the code exchange.
    static QString redirectURI();
    static const Url& authorizeEndpoint();
    static const Url& tokenEndpoint();
    static const Url& revokeEndpoint();
    // Whether a URL handed to the application is the sign-in's callback: its scheme is the
    // callback scheme in any case, its host "linear".
    static bool isCallback(const Url& url);

    // Bytes from the system's secure random generator.
    static QByteArray systemRandomBytes(qsizetype count);
    // Base64 (RFC 4648) with "-" and "_" in place of "+" and "/", without padding.
    static QString base64url(const QByteArray& bytes);
    // The S256 code challenge of a PKCE code verifier.
    static QString codeChallenge(const QString& verifier);
    // The form body: fields in name order, every name and value percent-encoded ("+" too).
    static QByteArray formBody(const QMap<QString, QString>& form);

    // ---- Authorization ----

    // The Authorization value for the next Linear request, or none.
    QCoro::Task<std::optional<QString>> authorization();
    // A value to retry with after Linear rejected `rejected`, or none.
    QCoro::Task<std::optional<QString>> authorization(QString afterRejecting);
    QCoro::Task<std::optional<LinearConnection>> connection();
    QCoro::Task<bool> isConnected();

    // ---- Signing in and out ----

    // OAuth with PKCE through the browser.
    QCoro::Task<void> connect();
    // A pasted personal API key; blanks and line breaks around it are dropped.
    QCoro::Task<void> connect(QString withKey);
    QCoro::Task<void> disconnect();

private:
    struct TokenFailure {
        LinearSignInError error = LinearSignInError::other;
        // The endpoint turned the grant down (400 or 401).
        bool refused = false;
        // What happened, for the log of the caller that decides what the failure means:
        // the request and its status or error, never the answer's body.
        QString why;
    };
    using TokenAnswer = std::variant<LinearCredentials, TokenFailure>;
    struct Viewer {
        QString name;
        std::optional<Url> avatarUrl;
    };

    QCoro::Task<std::optional<LinearCredentials>> readCredentials();
    QCoro::Task<std::optional<QString>> refresh(LinearCredentials credentials);
    QCoro::Task<std::optional<QString>> performRefresh(LinearCredentials given);
    QCoro::Task<TokenAnswer> tokenRequest(QMap<QString, QString> form);
    QCoro::Task<void> revoke(QString refreshToken);
    // Nothing when no answer came; `why` then says what happened.
    QCoro::Task<std::optional<HTTPResponse>> sendForm(Url endpoint, QMap<QString, QString> form,
                                                      QString* why);

    QCoro::Task<void> connectCredentials(LinearCredentials credentials);
    QCoro::Task<std::variant<Viewer, LinearSignInError>> fetchViewer(QString header);
    QCoro::Task<void> fail(LinearSignInError error,
                           std::optional<QString> description = std::nullopt);

    std::optional<QString> clientID_;
    std::shared_ptr<TokenStore> credentials_;
    std::shared_ptr<LinearSignInStateStore> state_;
    std::shared_ptr<LinearWebAuthentication> webAuthentication_;
    std::shared_ptr<HTTPTransport> transport_;
    Clock now_;
    RandomBytes randomBytes_;
    // The token refresh in flight; every caller that needs a refresh meanwhile shares it.
    std::optional<SharedTask<std::optional<QString>>> refreshing_;
};

} // namespace pellans
