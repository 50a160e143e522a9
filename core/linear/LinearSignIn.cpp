/*
 * Runs the Linear sign-in, both the browser OAuth flow with a PKCE verifier and the pasted API
 * key, along with the sign-out. It also hands out the Authorization value for Linear requests,
 * refreshing OAuth tokens when they are near expiry or were just rejected. Credentials live only
 * in the token store and are read afresh at each step. A refresh therefore rereads them before and
 * after its token request, to notice a sign-in or sign-out made meanwhile. Concurrent refreshes
 * share one running task through refreshing_. Sign-in outcomes go to the sign-in state store,
 * while token endpoint failures come back as TokenFailure values rather than exceptions.
 */
#include "core/linear/LinearSignIn.h"

#include "core/linear/LinearAPI.h"
#include "core/support/Logging.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// An absent value never equals any text.
bool sameText(const std::optional<QString>& a, const QString& b) {
    return a && *a == b;
}

} // namespace

// An empty client identifier counts as none. connect then reports notConfigured, and no refresh is
// ever tried.
LinearSignIn::LinearSignIn(std::optional<QString> clientID, std::shared_ptr<TokenStore> credentials,
                           std::shared_ptr<LinearSignInStateStore> state,
                           std::shared_ptr<LinearWebAuthentication> webAuthentication,
                           std::shared_ptr<HTTPTransport> transport, Clock now,
                           RandomBytes randomBytes)
    : clientID_(clientID && !clientID->isEmpty() ? std::move(clientID) : std::nullopt)
    , credentials_(std::move(credentials))
    , state_(std::move(state))
    , webAuthentication_(std::move(webAuthentication))
    , transport_(std::move(transport))
    , now_(std::move(now))
    , randomBytes_(std::move(randomBytes)) {}

// ---- Fixed values ----

QString LinearSignIn::callbackScheme() {
    return QString::fromLatin1(bundleIdentifier);
}

QString LinearSignIn::redirectURI() {
    return callbackScheme() + u"://linear"_s;
}

const Url& LinearSignIn::authorizeEndpoint() {
    static const Url url(u"https://linear.app/oauth/authorize"_s);
    return url;
}

const Url& LinearSignIn::tokenEndpoint() {
    static const Url url(u"https://api.linear.app/oauth/token"_s);
    return url;
}

const Url& LinearSignIn::revokeEndpoint() {
    static const Url url(u"https://api.linear.app/oauth/revoke"_s);
    return url;
}

// Compares the text before the first colon with callbackScheme, ignoring case, and requires the
// host "linear", as in redirectURI.
bool LinearSignIn::isCallback(const Url& url) {
    const QString& text = url.text();
    const qsizetype colon = text.indexOf(u':');
    if (!url.isValid() || colon < 0)
        return false;
    // Browsers and QUrl lower-case the scheme; the bundle identifier is mixed case.
    return text.left(colon).compare(callbackScheme(), Qt::CaseInsensitive) == 0 &&
           url.toQUrl().host() == u"linear"_s;
}

QByteArray LinearSignIn::systemRandomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator* generator = QRandomGenerator::system();
    // bounded(256) gives 0 to 255, so every byte value can occur.
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = char(generator->bounded(256));
    return bytes;
}

QString LinearSignIn::base64url(const QByteArray& bytes) {
    // Uses the URL-safe alphabet with no padding. For example, 32 bytes give 43 characters and 16
    // bytes give 22.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString LinearSignIn::codeChallenge(const QString& verifier) {
    // The PKCE S256 challenge: SHA-256 of the verifier's Latin-1 bytes, in base64url. The verifier
    // is itself base64url, so the Latin-1 conversion is exact.
    return base64url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

QByteArray LinearSignIn::formBody(const QMap<QString, QString>& form) {
    QList<std::pair<QString, QString>> fields;
    // QMap iterates in key order, so the fields are encoded sorted by name.
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        fields.append({it.key(), it.value()});
    // formEncode leaves no "+" raw; the replacement keeps that promise whatever it does.
    return formEncode(fields).replace('+', "%2B");
}

// ---- Authorization ----

QCoro::Task<std::optional<LinearCredentials>> LinearSignIn::readCredentials() {
    std::optional<LinearCredentials> credentials;
    std::exception_ptr error;
    try {
        // Reading can throw only store failures here, since undecodable text already comes back as
        // none.
        credentials = co_await LinearCredentials::read(credentials_);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A store that cannot be read counts as no credentials here.
        qCWarning(pellansLinearLog).noquote()
            << "Reading the Linear credentials failed, so there is no Linear connection:"
            << failureText(error);
        co_return std::nullopt;
    }
    co_return credentials;
}

// An API key is offered as stored. Refused tokens give none. OAuth tokens are refreshed when the
// dates are invalid or less than five minutes remain.
QCoro::Task<std::optional<QString>> LinearSignIn::authorization() {
    const std::optional<LinearCredentials> credentials = co_await readCredentials();
    if (!credentials)
        co_return std::nullopt;
    const auto* tokens = credentials->asOAuth();
    if (!tokens)
        co_return credentials->headerValue();
    if (tokens->refused)
        co_return std::nullopt;
    const QDateTime now = now_();
    const bool valid = tokens->expiresAt.isValid() && now.isValid();
    // For example, with expiry at 10:04 and now at 10:00, 240,000 ms remain, which is under
    // 300,000, so a refresh runs. An expiry already past gives a negative count and refreshes too.
    const qint64 msecsLeft = valid ? now.msecsTo(tokens->expiresAt) : 0;
    if ((!valid || msecsLeft < 300'000) && clientID_)
        co_return co_await refresh(*credentials);
    // Without a client identifier even expired tokens are offered as they are.
    co_return credentials->headerValue();
}

// Called with the Authorization value a request was just rejected with.
QCoro::Task<std::optional<QString>> LinearSignIn::authorization(QString afterRejecting) {
    const std::optional<LinearCredentials> credentials = co_await readCredentials();
    if (!credentials)
        co_return std::nullopt;
    std::optional<QString> answer;
    // If the stored value differs, the rejected request used credentials that have since been
    // replaced, so the normal path decides.
    if (credentials->headerValue() != afterRejecting) {
        // The credentials changed after the rejected request was built.
        answer = co_await authorization();
    } else {
        const auto* tokens = credentials->asOAuth();
        // An API key or refused tokens cannot be refreshed, and neither can anything without a
        // client identifier.
        if (!tokens || tokens->refused || !clientID_)
            co_return std::nullopt;
        answer = co_await refresh(*credentials);
    }
    // The value just rejected is never handed back, so a caller gets none rather than retrying
    // with it.
    if (sameText(answer, afterRejecting))
        co_return std::nullopt;
    co_return answer;
}

QCoro::Task<std::optional<QString>> LinearSignIn::refresh(LinearCredentials credentials) {
    // A caller arriving during a refresh awaits the running one, and its own credentials are not
    // used.
    if (refreshing_) {
        const SharedTask<std::optional<QString>> running = *refreshing_;
        co_return co_await running;
    }
    const SharedTask<std::optional<QString>> task(performRefresh(std::move(credentials)));
    refreshing_ = task;
    // A later refresh may have replaced refreshing_ by the time this one resumes. The comparison
    // below then leaves that one in place.
    std::optional<QString> answer = co_await task;
    // Only the call that started the refresh ends it.
    if (refreshing_ && *refreshing_ == task)
        refreshing_.reset();
    co_return answer;
}

QCoro::Task<std::optional<QString>> LinearSignIn::performRefresh(LinearCredentials given) {
    const auto* givenTokens = given.asOAuth();
    if (!clientID_ || !givenTokens)
        co_return std::nullopt;
    const LinearCredentials::OAuthTokens old = *givenTokens;

    // If the store now holds nothing, current is none and the refresh goes on with the given
    // tokens.
    const std::optional<LinearCredentials> current = co_await readCredentials();
    if (current && *current != given) {
        // Somebody replaced the credentials since the caller read them.
        const auto* tokens = current->asOAuth();
        if (tokens && tokens->refused)
            co_return std::nullopt;
        co_return current->headerValue();
    }

    QMap<QString, QString> form;
    form.insert(u"grant_type"_s, u"refresh_token"_s);
    form.insert(u"refresh_token"_s, old.refreshToken);
    form.insert(u"client_id"_s, *clientID_);
    // Failures come back inside the answer, so the code below always runs.
    const TokenAnswer answer = co_await tokenRequest(std::move(form));

    // Read again, since a sign-in or sign-out may have happened while the request ran.
    const std::optional<LinearCredentials> latest = co_await readCredentials();
    const auto* latestTokens = latest ? latest->asOAuth() : nullptr;
    const auto* fresh = std::get_if<LinearCredentials>(&answer);

    // Matching on the old refresh token spots three cases: a sign-out (nothing stored), a switch
    // to an API key, and a new OAuth sign-in.
    if (!latestTokens || latestTokens->refreshToken != old.refreshToken) {
        // The user disconnected or connected anew while the request ran: nobody will use
        // the fresh refresh token.
        if (fresh)
            co_await revoke(fresh->asOAuth()->refreshToken);
        // After a sign-out or refused tokens, nothing is offered. An API key or the newer tokens
        // are offered as stored.
        if (!latest || (latestTokens && latestTokens->refused))
            co_return std::nullopt;
        co_return latest->headerValue();
    }

    if (fresh) {
        std::exception_ptr saveError;
        try {
            co_await LinearCredentials::save(*fresh, credentials_);
        } catch (...) {
            saveError = std::current_exception();
        }
        if (saveError) {
            // The old access token may already be spent; the fresh one still serves the
            // request that fetched it. It is lost afterwards, so say so.
            qCCritical(pellansLinearLog).noquote()
                << "Saving the refreshed Linear tokens failed:" << failureText(saveError);
        }
        // The fresh value is returned even when saving failed.
        co_return fresh->headerValue();
    }

    // Not refused covers no answer and any status other than 400 or 401. For example, a 500 offers
    // the old value unchanged.
    const TokenFailure failure = std::get<TokenFailure>(answer);
    if (!failure.refused) {
        qCWarning(pellansLinearLog).noquote().nospace()
            << "Refreshing the Linear tokens failed (" << enumText(failure.error)
            << "): " << failure.why << "; the old access token is offered as it is";
        co_return given.headerValue();
    }
    // Marking the tokens refused makes authorization offer nothing until a new sign-in replaces
    // them.
    LinearCredentials::OAuthTokens refused = old;
    refused.refused = true;
    std::exception_ptr saveError;
    try {
        co_await LinearCredentials::save(LinearCredentials::oauth(refused), credentials_);
    } catch (...) {
        saveError = std::current_exception();
    }
    if (saveError) {
        qCCritical(pellansLinearLog).noquote()
            << "Saving that Linear refused the tokens failed:" << failureText(saveError)
            << "(the refresh" << failure.why + u')';
        // The stored tokens stay unmarked, so a later call may try the refresh again.
        co_return given.headerValue();
    }
    qCWarning(pellansLinearLog).noquote().nospace()
        << "Refreshing the Linear tokens failed (" << enumText(failure.error)
        << "): " << failure.why << "; Linear turned the tokens down, so Linear needs a new sign-in";
    co_return std::nullopt;
}

QCoro::Task<std::optional<HTTPResponse>>
LinearSignIn::sendForm(Url endpoint, QMap<QString, QString> form, QString* why) {
    HTTPRequest request;
    request.url = endpoint;
    request.method = QByteArrayLiteral("POST");
    request.timeout = std::chrono::seconds(60);
    request.setHeader(QByteArrayLiteral("Content-Type"),
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    request.body = formBody(form);
    std::exception_ptr error;
    try {
        HTTPResponse response = co_await transport_->send(std::move(request));
        co_return response;
    } catch (...) {
        error = std::current_exception();
    }
    *why = u"POST "_s + loggedUrl(endpoint) + u" got no answer: "_s + failureText(error);
    co_return std::nullopt;
}

QCoro::Task<LinearSignIn::TokenAnswer> LinearSignIn::tokenRequest(QMap<QString, QString> form) {
    QString why;
    const std::optional<HTTPResponse> response =
        co_await sendForm(tokenEndpoint(), std::move(form), &why);
    if (!response)
        co_return TokenFailure{LinearSignInError::offline, false, why};

    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<double> expiresIn;
    QString unreadable;
    try {
        // A body that is not JSON, or a field of the wrong type, lands in the catch.
        const JsonObjectReader reader(LinearAPI::parse(response->body), JsonPath());
        accessToken = reader.optional<QString>("access_token"_L1);
        refreshToken = reader.optional<QString>("refresh_token"_L1);
        expiresIn = reader.optional<double>("expires_in"_L1);
    } catch (const DecodeError& error) {
        // An answer that does not decode counts as one without any field.
        accessToken.reset();
        refreshToken.reset();
        expiresIn.reset();
        unreadable = error.message();
    }

    const int status = response->statusCode;
    // Success needs a 2xx status and both tokens. expires_in is optional.
    if (status >= 200 && status <= 299 && accessToken && refreshToken) {
        LinearCredentials::OAuthTokens tokens;
        tokens.accessToken = *accessToken;
        tokens.refreshToken = *refreshToken;
        // Lifetimes beyond a century are cut there; a day when Linear names none.
        const double seconds = std::clamp(expiresIn.value_or(86400.0), -3.2e9, 3.2e9);
        tokens.expiresAt = now_().addMSecs(qint64(std::round(seconds * 1000.0)));
        co_return LinearCredentials::oauth(std::move(tokens));
    }
    // What the answer held is never logged: it may hold a token.
    QString what =
        u"POST "_s + loggedUrl(tokenEndpoint()) + u" answered "_s + QString::number(status);
    if (!unreadable.isEmpty())
        what += u" with what cannot be read: "_s + unreadable;
    else if (status >= 200 && status <= 299)
        what += u" without both tokens"_s;
    // Only 400 and 401 count as refused. For example, a 503 leaves refused false, so the caller
    // keeps the old tokens.
    co_return TokenFailure{LinearSignInError::other, status == 400 || status == 401, what};
}

QCoro::Task<void> LinearSignIn::revoke(QString refreshToken) {
    QMap<QString, QString> form;
    form.insert(u"token"_s, refreshToken);
    form.insert(u"token_type_hint"_s, u"refresh_token"_s);
    if (clientID_)
        form.insert(u"client_id"_s, *clientID_);
    // Nothing more is done about a failure than to log it.
    QString why;
    const std::optional<HTTPResponse> response =
        co_await sendForm(revokeEndpoint(), std::move(form), &why);
    // A non-2xx status gets its own reason. A 2xx ends quietly. With no response, why already
    // holds the transport failure.
    if (response && (response->statusCode < 200 || response->statusCode > 299))
        why = u"POST "_s + loggedUrl(revokeEndpoint()) + u" answered "_s +
              QString::number(response->statusCode);
    else if (response)
        co_return;
    qCWarning(pellansLinearLog).noquote().nospace()
        << "Revoking a Linear refresh token failed: " << why;
}

QCoro::Task<std::optional<LinearConnection>> LinearSignIn::connection() {
    co_return linearConnection(co_await readCredentials());
}

QCoro::Task<bool> LinearSignIn::isConnected() {
    co_return (co_await connection()).has_value();
}

// ---- Signing in and out ----

QCoro::Task<void> LinearSignIn::fail(LinearSignInError error, std::optional<QString> description) {
    // Reads the current state and replaces only the error fields, so the rest of the state is
    // kept. An empty description is stored as none.
    LinearSignInState state = co_await state_->linearSignInState();
    state.error = error;
    state.errorDescription =
        description && !description->isEmpty() ? std::move(description) : std::nullopt;
    co_await state_->setLinearSignInState(std::move(state));
}

QCoro::Task<void> LinearSignIn::connect() {
    if (!clientID_ || !webAuthentication_) {
        co_await fail(LinearSignInError::notConfigured);
        co_return;
    }
    // A fresh verifier of 43 characters and a state of 22 characters for each sign-in.
    const QString verifier = base64url(randomBytes_(32));
    const QString state = base64url(randomBytes_(16));
    const QString challenge = codeChallenge(verifier);

    const QList<std::pair<QString, QString>> items{
        {u"client_id"_s, *clientID_},     {u"redirect_uri"_s, redirectURI()},
        {u"response_type"_s, u"code"_s},  {u"scope"_s, u"read,write"_s},
        {u"actor"_s, u"user"_s},          {u"state"_s, state},
        {u"code_challenge"_s, challenge}, {u"code_challenge_method"_s, u"S256"_s},
    };
    // The query is appended to the endpoint text as is, with the parameters in the order listed.
    const Url authorizeUrl(authorizeEndpoint().text() + u'?' +
                           QString::fromLatin1(formEncode(items)));

    std::optional<Url> callback;
    std::exception_ptr error;
    try {
        callback = co_await webAuthentication_->signIn(authorizeUrl, callbackScheme());
    } catch (...) {
        // Closed, cancelled, or unable to start: whatever the error, nothing was connected.
        error = std::current_exception();
    }
    // Both a thrown error and an empty result count as a cancelled sign-in.
    if (!callback) {
        if (error)
            qCWarning(pellansLinearLog).noquote()
                << "Signing in to Linear in the browser failed (cancelled):" << failureText(error);
        else
            qCInfo(pellansLinearLog) << "Signing in to Linear in the browser was cancelled";
        co_await fail(LinearSignInError::cancelled);
        co_return;
    }

    // The callback's query, each name with its first value.
    QMap<QString, QString> query;
    // With a repeated name, the first value wins, so a later duplicate state cannot replace the
    // first.
    const QUrl parsed = callback->toQUrl();
    if (parsed.isValid() && parsed.hasQuery()) {
        const QUrlQuery items(parsed.query(QUrl::FullyEncoded));
        for (const auto& [name, value] : items.queryItems(QUrl::FullyDecoded)) {
            if (!query.contains(name))
                query.insert(name, value);
        }
    }

    // An answer that does not carry this sign-in's state is refused whatever else it holds.
    if (!query.contains(u"state"_s) || query.value(u"state"_s) != state) {
        qCWarning(pellansLinearLog)
            << "Signing in to Linear failed (state-mismatch): the answer does not carry this"
            << "sign-in's state, so it is refused";
        co_await fail(LinearSignInError::stateMismatch);
        co_return;
    }

    // A code is used before any error parameter is looked at.
    const QString code = query.value(u"code"_s);
    if (!code.isEmpty()) {
        QMap<QString, QString> form;
        form.insert(u"grant_type"_s, u"authorization_code"_s);
        form.insert(u"code"_s, code);
        form.insert(u"redirect_uri"_s, redirectURI());
        form.insert(u"client_id"_s, *clientID_);
        // The verifier behind the challenge that was sent, tying the exchange to this sign-in.
        form.insert(u"code_verifier"_s, verifier);
        const TokenAnswer answer = co_await tokenRequest(std::move(form));
        if (const auto* failure = std::get_if<TokenFailure>(&answer)) {
            qCWarning(pellansLinearLog).noquote().nospace()
                << "Exchanging the Linear sign-in code failed (" << enumText(failure->error)
                << "): " << failure->why;
            co_await fail(failure->error);
            co_return;
        }
        // The tokens are stored only after connectCredentials confirms them with Linear.
        co_await connectCredentials(std::get<LinearCredentials>(answer));
        co_return;
    }

    // access_denied is reported as cancelled, not as other.
    if (query.value(u"error"_s) == u"access_denied"_s) {
        qCInfo(pellansLinearLog) << "Signing in to Linear was turned down in the browser";
        co_await fail(LinearSignInError::cancelled);
        co_return;
    }
    qCWarning(pellansLinearLog).noquote().nospace()
        << "Signing in to Linear failed (other): the answer carries "
        << (query.contains(u"error"_s) ? u"the error "_s + query.value(u"error"_s)
                                       : u"neither a code nor an error"_s);
    std::optional<QString> description;
    if (query.contains(u"error_description"_s))
        description = query.value(u"error_description"_s);
    co_await fail(LinearSignInError::other, std::move(description));
}

QCoro::Task<void> LinearSignIn::connect(QString withKey) {
    // Whitespace around the pasted key is dropped before it is checked and stored.
    co_await connectCredentials(LinearCredentials::apiKey(withKey.trimmed()));
}

QCoro::Task<void> LinearSignIn::connectCredentials(LinearCredentials credentials) {
    // The credentials are checked by asking Linear for the account before anything is saved.
    const auto viewer = co_await fetchViewer(credentials.headerValue());
    const auto* tokens = credentials.asOAuth();
    if (const auto* error = std::get_if<LinearSignInError>(&viewer)) {
        // Tokens that will never be stored must not stay valid at Linear.
        if (tokens)
            co_await revoke(tokens->refreshToken);
        co_await fail(*error);
        co_return;
    }

    std::exception_ptr saveError;
    try {
        co_await LinearCredentials::save(credentials, credentials_);
    } catch (...) {
        saveError = std::current_exception();
    }
    if (saveError) {
        if (tokens)
            co_await revoke(tokens->refreshToken);
        // A failed save is rethrown after the revoke, and no sign-in state is written.
        std::rethrow_exception(saveError);
    }

    const Viewer& account = std::get<Viewer>(viewer);
    LinearSignInState state;
    // A fresh state replaces the whole stored state, so any earlier error is cleared.
    state.status = LinearSignInState::Status::signedIn(account.name, account.avatarUrl);
    co_await state_->setLinearSignInState(std::move(state));
}

QCoro::Task<std::variant<LinearSignIn::Viewer, LinearSignInError>>
LinearSignIn::fetchViewer(QString header) {
    LinearAPI::Body body;
    body.query = u"query { viewer { name avatarUrl } }"_s;
    HTTPRequest request = LinearAPI::request(header, body);
    const auto failed = [](LinearSignInError error, const QString& what) {
        logFailedRequest(pellansLinearLog(), u"Asking Linear for the signed-in account"_s,
                         enumText(error), "POST", LinearAPI::endpoint(), what);
    };
    std::optional<HTTPResponse> response;
    std::exception_ptr error;
    try {
        response = co_await transport_->send(std::move(request));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        failed(LinearSignInError::offline, u"got no answer: "_s + failureText(error));
        co_return LinearSignInError::offline;
    }
    const QString status = u"answered "_s + QString::number(response->statusCode);
    // An unknown API key is answered with 400 and an authentication error, not with 401.
    const bool authenticationError = LinearAPI::namesAuthenticationError(response->body);
    if (response->statusCode == 401 || authenticationError) {
        failed(LinearSignInError::rejected,
               authenticationError ? status + u" with an authentication error"_s : status);
        co_return LinearSignInError::rejected;
    }
    if (response->statusCode < 200 || response->statusCode > 299) {
        failed(LinearSignInError::other, status);
        co_return LinearSignInError::other;
    }
    try {
        const JsonObjectReader answer(LinearAPI::parse(response->body), JsonPath());
        if (!answer.has("data"_L1)) {
            failed(LinearSignInError::other, status + u" without data"_s);
            co_return LinearSignInError::other;
        }
        const JsonObjectReader data(answer.value("data"_L1), answer.pathOf(u"data"));
        if (!data.has("viewer"_L1)) {
            failed(LinearSignInError::other, status + u" without an account"_s);
            co_return LinearSignInError::other;
        }
        const JsonObjectReader viewer(data.value("viewer"_L1), data.pathOf(u"viewer"));
        // The name is required and the avatar address is optional. A wrong type throws into the
        // catch below.
        co_return Viewer{viewer.required<QString>("name"_L1), viewer.optional<Url>("avatarUrl"_L1)};
    } catch (const DecodeError& decodeError) {
        failed(LinearSignInError::other,
               status + u" with what cannot be read: "_s + decodeError.message());
        co_return LinearSignInError::other;
    }
}

QCoro::Task<void> LinearSignIn::disconnect() {
    // Read before deleting, so the refresh token is still known for the revoke.
    const std::optional<LinearCredentials> stored = co_await readCredentials();
    // If this save throws, disconnect stops here: the state is not reset and nothing is revoked.
    co_await LinearCredentials::save(std::nullopt, credentials_);

    std::exception_ptr stateError;
    try {
        co_await state_->setLinearSignInState(LinearSignInState());
    } catch (...) {
        stateError = std::current_exception();
    }
    // The credentials are gone from this computer: their refresh token goes at Linear too,
    // even when the signed-out state could not be stored.
    if (stored) {
        if (const auto* tokens = stored->asOAuth())
            co_await revoke(tokens->refreshToken);
    }
    if (stateError)
        std::rethrow_exception(stateError);
}

} // namespace pellans
