#pragma once

#include "core/model/WebHosts.h"
#include "core/support/Url.h"

#include <QString>
#include <QUrl>

namespace pellans {

// Where GitHub lives: the origins (scheme, host and port, without a trailing "/") of its
// web pages, its API and its avatar images. The application always uses the public
// service; tests put a local server in their place.
struct GitHubHosts {
    Url web{QStringLiteral("https://") + WebHosts::githubWeb()};
    Url api{QStringLiteral("https://api.github.com")};
    Url avatars{QStringLiteral("https://") + WebHosts::githubAvatars()};

    // The web root: the web origin followed by "/". Every page address begins with it.
    QString webRoot() const { return web.text() + QLatin1Char('/'); }
    // The API origin followed by a path that begins with "/" (and maybe a query).
    Url apiUrl(const QString& pathAndQuery) const { return Url(api.text() + pathAndQuery); }
    // The GraphQL endpoint: the API origin's path "/graphql".
    Url graphQLEndpoint() const { return apiUrl(QStringLiteral("/graphql")); }

    // Whether an address lies on the API origin: the scheme exactly as written, the host
    // and the port all match.
    bool isOnApi(const QString& text) const { return isOn(text, api); }

    friend bool operator==(const GitHubHosts&, const GitHubHosts&) = default;

private:
    static bool isOn(const QString& text, const Url& origin);
};

} // namespace pellans
