#pragma once

#include "core/github/GitHubHosts.h"
#include "core/support/Http.h"
#include "core/support/Url.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace pellans {

// The messages of GitHub's OAuth device flow and of the account query, as the sign-in
// reads and writes them. Answers are read strictly: a member of the wrong JSON type makes
// the whole answer unreadable; null counts as absent; other members are ignored.
namespace DeviceFlow {

// The answer to the device-code request.
struct DeviceCodeResponse {
    std::optional<QString> deviceCode;
    std::optional<QString> userCode;
    std::optional<Url> verificationURL;
    std::optional<qint64> expiresIn; // seconds
    std::optional<qint64> interval;  // seconds

    // Nothing when the body is not a readable answer.
    static std::optional<DeviceCodeResponse> read(const QByteArray& body);
    friend bool operator==(const DeviceCodeResponse&, const DeviceCodeResponse&) = default;
};

// The answer to one access-token poll.
struct AccessTokenResponse {
    std::optional<QString> accessToken;
    std::optional<QString> error;
    std::optional<qint64> interval; // the new interval sent with "slow_down"

    // Nothing when the body is not a readable answer. An empty access token is no token.
    static std::optional<AccessTokenResponse> read(const QByteArray& body);
    friend bool operator==(const AccessTokenResponse&, const AccessTokenResponse&) = default;
};

// The signed-in account, from the account query.
struct Viewer {
    QString login;
    std::optional<Url> avatarUrl;

    // Nothing when the body is unreadable or holds no viewer with a login.
    static std::optional<Viewer> read(const QByteArray& body);
    friend bool operator==(const Viewer&, const Viewer&) = default;
};

// The account query text.
inline constexpr char viewerQuery[] = "query { viewer { login avatarUrl(size: 128) } }";

// A POST of form fields, sorted by name, each name and value percent-encoded except
// letters, marks, digits and "-._~"; asks for a JSON answer.
HTTPRequest formRequest(const Url& url, const QMap<QString, QString>& fields);

// The account query for a token, sent to the GraphQL endpoint.
HTTPRequest viewerRequest(const QString& token, const GitHubHosts& hosts);

// The form-body encoding of one name or value.
QByteArray formEncode(const QString& text);

// Whether a token can travel in a header: no control character inside it.
bool isUsableToken(const QString& token);

} // namespace DeviceFlow

} // namespace pellans
