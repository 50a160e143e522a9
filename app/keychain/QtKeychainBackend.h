#pragma once

#include "app/keychain/KeychainBackend.h"

namespace pellans {

// The desktop's Secret Service through QtKeychain. The plaintext fallback of QtKeychain is
// never used: without a secret store every call fails.
class QtKeychainBackend : public KeychainBackend {
public:
    QCoro::Task<KeychainAnswer> read(QString service, QString key) override;
    QCoro::Task<KeychainAnswer> write(QString service, QString key, QByteArray data) override;
    QCoro::Task<KeychainAnswer> remove(QString service, QString key) override;
};

} // namespace pellans
