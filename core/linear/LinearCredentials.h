#pragma once

#include "core/persistence/TokenStore.h"
#include "core/support/Json.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace pellans {

// How the system reaches Linear: a personal API key the user pasted, or OAuth tokens from
// the sign-in. Kept as one JSON text in the Linear token store and never cached: every
// reader decodes the stored text afresh.
struct LinearCredentials {
    struct ApiKey {
        QString key;
        friend bool operator==(const ApiKey&, const ApiKey&) = default;
    };
    struct OAuthTokens {
        QString accessToken;
        QString refreshToken;
        // When the access token stops being valid; kept to the millisecond.
        QDateTime expiresAt;
        // Linear's token endpoint turned the refresh token down: no Authorization value is
        // offered until the user signs in again.
        bool refused = false;
        friend bool operator==(const OAuthTokens&, const OAuthTokens&) = default;
    };

    std::variant<ApiKey, OAuthTokens> value;

    static LinearCredentials apiKey(QString key) { return {ApiKey{std::move(key)}}; }
    static LinearCredentials oauth(OAuthTokens tokens) { return {std::move(tokens)}; }

    const ApiKey* asApiKey() const { return std::get_if<ApiKey>(&value); }
    const OAuthTokens* asOAuth() const { return std::get_if<OAuthTokens>(&value); }

    // The Authorization header value: the key itself, or "Bearer " and the access token.
    QString headerValue() const;

    // The stored credentials; none when nothing is stored or the text does not decode.
    // Throws what the store throws.
    static QCoro::Task<std::optional<LinearCredentials>> read(std::shared_ptr<TokenStore> store);
    // Replaces the stored credentials; none removes them. Throws what the store throws.
    static QCoro::Task<void> save(std::optional<LinearCredentials> credentials,
                                  std::shared_ptr<TokenStore> store);

    // The JSON text kept in the token store, and its reading (throws DecodeError).
    QString encoded() const;
    static LinearCredentials decoded(const QString& text);

    friend bool operator==(const LinearCredentials&, const LinearCredentials&) = default;
};

// The bare kind of a Linear connection, as the application shows it.
enum class LinearConnection { apiKey, oauth };

// None without credentials; refused OAuth tokens are still an OAuth connection.
std::optional<LinearConnection>
linearConnection(const std::optional<LinearCredentials>& credentials);

template <>
struct JsonCodec<LinearCredentials> {
    static QJsonValue encode(const LinearCredentials& value);
    static LinearCredentials decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
