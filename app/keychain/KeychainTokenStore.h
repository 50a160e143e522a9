#pragma once

#include "app/keychain/KeychainBackend.h"
#include "core/persistence/TokenStore.h"

#include <QString>

#include <memory>
#include <optional>

namespace pellans {

// One secret text in one item of the desktop's Secret Service (through QtKeychain): the
// GitHub token, or the Linear credentials. A missing item reads as no token, and deleting
// a missing item succeeds; every other failure of the secret store is a KeychainError.
//
// After its first read the store keeps a copy of the secret in memory and writes through
// it: it is the item's only writer, and a render should not cost a D-Bus round trip.
class KeychainTokenStore : public TokenStore {
public:
    KeychainTokenStore(QString service, QString account, QString label,
                       std::shared_ptr<KeychainBackend> backend = nullptr);

    // The two stores of the application: service = bundle identifier + ".github" /
    // ".linear", account "github" / "linear".
    static std::unique_ptr<KeychainTokenStore> github();
    static std::unique_ptr<KeychainTokenStore> linear();

    const QString& service() const { return service_; }
    const QString& account() const { return account_; }
    // The name meant for the item; QtKeychain names items after their service itself, so
    // this is not what a keyring manager shows.
    const QString& label() const { return label_; }

    QCoro::Task<std::optional<QString>> token() override;
    QCoro::Task<void> setToken(std::optional<QString> token) override;

    // The copy is shared with nobody.
    KeychainTokenStore(const KeychainTokenStore&) = delete;
    KeychainTokenStore& operator=(const KeychainTokenStore&) = delete;

private:
    QString service_;
    QString account_;
    QString label_;
    std::shared_ptr<KeychainBackend> backend_;
    // The item as last read or written; absent until the first read.
    std::optional<std::optional<QString>> copy_;
    // Counts writes, so that an answer that arrives after a later write has started does
    // not replace the copy with a stale value.
    quint64 writes_ = 0;
};

} // namespace pellans
