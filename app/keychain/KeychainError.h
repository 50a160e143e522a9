#pragma once

#include "core/support/Error.h"

#include <QString>

namespace pellans {

// A failure of the desktop's secret store. `status` is the secret store's error code;
// the text reads "Keychain error <status>: <the secret store's message, or unknown>".
class KeychainError : public StorageError {
public:
    KeychainError(int status, const QString& platformMessage);
    int status() const noexcept { return status_; }

private:
    int status_;
};

} // namespace pellans
