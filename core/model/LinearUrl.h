#pragma once

#include "core/support/Url.h"

namespace pellans {

// Whether a URL is a Linear address that may be loaded as a picture: the scheme exactly
// "https", no user, no password, no explicit port, and a host that, lower-cased, is the
// Linear web domain or ends with "." followed by it. Account avatars and notifier pictures
// come from Linear's answers, so anything else is not fetched.
bool isLinearURL(const Url& url);

// The same test under the name the row builders use.
inline bool isLinearAvatar(const Url& url) {
    return isLinearURL(url);
}

} // namespace pellans
