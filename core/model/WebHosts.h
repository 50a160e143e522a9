#pragma once

#include <QString>

namespace pellans {

// The public web hosts of the two services, as the domain model names them: the pages the
// sources list, the GitHub avatar images, and the Linear domain whose addresses an account
// picture may come from.
struct WebHosts {
    static QString githubWeb() { return QStringLiteral("github.com"); }
    static QString githubAvatars() { return QStringLiteral("avatars.githubusercontent.com"); }
    static QString linearWeb() { return QStringLiteral("linear.app"); }
};

} // namespace pellans
