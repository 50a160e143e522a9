#include "core/linear/LinearCredentials.h"

#include "core/linear/LinearAPI.h"
#include "core/support/Logging.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Expiry dates far outside any real token's life are clamped, so that any JSON number
// reads as a usable date (about 275,000 years either side of 1970).
constexpr double msecsLimit = 8.64e15;

} // namespace

QString LinearCredentials::headerValue() const {
    if (const auto* tokens = asOAuth())
        return u"Bearer "_s + tokens->accessToken;
    return std::get<ApiKey>(value).key;
}

QString LinearCredentials::encoded() const {
    return QString::fromUtf8(QJsonDocument(JsonCodec<LinearCredentials>::encode(*this).toObject())
                                 .toJson(QJsonDocument::Compact));
}

LinearCredentials LinearCredentials::decoded(const QString& text) {
    return JsonCodec<LinearCredentials>::decode(LinearAPI::parse(text.toUtf8()), JsonPath());
}

QCoro::Task<std::optional<LinearCredentials>>
LinearCredentials::read(std::shared_ptr<TokenStore> store) {
    const std::optional<QString> text = co_await store->token();
    if (!text)
        co_return std::nullopt;
    try {
        co_return decoded(*text);
    } catch (const DecodeError& error) {
        // Unreadable credentials count as none; the text stays until the next save. The
        // message names where the text is wrong, never what it holds.
        qCWarning(pellansLinearLog).noquote()
            << "The kept Linear credentials cannot be read, so there is no Linear connection:"
            << error.message();
        co_return std::nullopt;
    }
}

QCoro::Task<void> LinearCredentials::save(std::optional<LinearCredentials> credentials,
                                          std::shared_ptr<TokenStore> store) {
    std::optional<QString> text;
    if (credentials)
        text = credentials->encoded();
    co_await store->setToken(std::move(text));
}

std::optional<LinearConnection>
linearConnection(const std::optional<LinearCredentials>& credentials) {
    if (!credentials)
        return std::nullopt;
    return credentials->asOAuth() ? LinearConnection::oauth : LinearConnection::apiKey;
}

QJsonValue JsonCodec<LinearCredentials>::encode(const LinearCredentials& value) {
    JsonObjectWriter writer;
    if (const auto* tokens = value.asOAuth()) {
        writer.set("kind"_L1, u"oauth"_s)
            .set("accessToken"_L1, tokens->accessToken)
            .set("refreshToken"_L1, tokens->refreshToken)
            // Whole milliseconds since 1970, a plain JSON number.
            .setJson("expiresAt"_L1, double(tokens->expiresAt.toMSecsSinceEpoch()));
        if (tokens->refused)
            writer.set("refused"_L1, true);
    } else {
        writer.set("kind"_L1, u"api-key"_s).set("key"_L1, value.asApiKey()->key);
    }
    return writer.object();
}

LinearCredentials JsonCodec<LinearCredentials>::decode(const QJsonValue& json,
                                                       const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    const QString kind = reader.required<QString>("kind"_L1);
    if (kind == u"api-key"_s)
        return LinearCredentials::apiKey(reader.required<QString>("key"_L1));
    if (kind == u"oauth"_s) {
        LinearCredentials::OAuthTokens tokens;
        tokens.accessToken = reader.required<QString>("accessToken"_L1);
        tokens.refreshToken = reader.required<QString>("refreshToken"_L1);
        // Any number of milliseconds; a fraction is rounded to the nearest millisecond,
        // halves away from zero.
        const double msecs =
            std::clamp(reader.required<double>("expiresAt"_L1), -msecsLimit, msecsLimit);
        tokens.expiresAt = QDateTime::fromMSecsSinceEpoch(qint64(std::round(msecs)), Qt::UTC);
        tokens.refused = reader.optional<bool>("refused"_L1, false);
        return LinearCredentials::oauth(std::move(tokens));
    }
    throwDataCorrupted(reader.pathOf(u"kind"), u"Unknown kind "_s + kind);
}

} // namespace pellans
