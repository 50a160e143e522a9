#pragma once

#include "core/support/Url.h"

#include <QCoroTask>
#include <QString>

namespace pellans {

// The browser step of the Linear OAuth sign-in: shows the authorize page and answers the
// callback URL that the browser was sent to (a URL with the given scheme). Throws when the
// user closes or cancels the page, when the step cannot start, or on any other failure.
class LinearWebAuthentication {
public:
    virtual ~LinearWebAuthentication() = default;
    virtual QCoro::Task<Url> signIn(Url url, QString callbackScheme) = 0;
};

} // namespace pellans
