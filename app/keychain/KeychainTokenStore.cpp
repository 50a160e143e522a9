/*
 * Reads and writes one secret through a KeychainBackend, using QtKeychainBackend when none is
 * given, and caches the last value read or written. A write counter reconciles overlapping
 * coroutines: a read fills the cache only if no write began while it waited, and a write touches
 * the cache only while it is still the latest.
 */
#include "app/keychain/KeychainTokenStore.h"

#include "app/keychain/KeychainError.h"
#include "app/keychain/QtKeychainBackend.h"
#include "core/support/Logging.h"

#include <qt6keychain/keychain.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

KeychainTokenStore::KeychainTokenStore(QString service, QString account, QString label,
                                       std::shared_ptr<KeychainBackend> backend)
    : service_(std::move(service))
    , account_(std::move(account))
    , label_(std::move(label))
    , backend_(backend ? std::move(backend) : std::make_shared<QtKeychainBackend>()) {}

std::unique_ptr<KeychainTokenStore> KeychainTokenStore::github() {
    return std::make_unique<KeychainTokenStore>(QLatin1StringView(bundleIdentifier) + u".github"_s,
                                                u"github"_s, u"Pellans: GitHub"_s);
}

std::unique_ptr<KeychainTokenStore> KeychainTokenStore::linear() {
    return std::make_unique<KeychainTokenStore>(QLatin1StringView(bundleIdentifier) + u".linear"_s,
                                                u"linear"_s, u"Pellans: Linear"_s);
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::token() {
    // An absent token is cached too: copy_ holding an empty inner optional means the item is known
    // to be missing.
    if (copy_)
        co_return std::as_const(*copy_);
    // If setToken starts while this read is suspended, the answer may predate that write, so it is
    // returned but not cached.
    const quint64 writesBefore = writes_;
    const KeychainAnswer answer = co_await backend_->read(service_, account_);
    std::optional<QString> token;
    if (answer.error == QKeychain::NoError)
        token = QString::fromUtf8(answer.data);
    else if (answer.error != QKeychain::EntryNotFound)
        throw KeychainError(answer.error, answer.errorString);
    if (writes_ == writesBefore && !copy_)
        copy_ = token;
    co_return token;
}

QCoro::Task<void> KeychainTokenStore::setToken(std::optional<QString> token) {
    // Numbered before suspending, so a later setToken increments writes_ and this write can tell
    // it has been overtaken.
    const quint64 write = ++writes_;
    KeychainAnswer answer;
    if (token) {
        const QByteArray data = token->toUtf8();
        answer = co_await backend_->write(service_, account_, data);
    } else {
        answer = co_await backend_->remove(service_, account_);
        if (answer.error == QKeychain::EntryNotFound)
            answer.error = QKeychain::NoError;
    }
    // An overtaken write neither sets nor clears the cache; the newer write owns it, even when
    // this one fails and throws.
    const bool latest = write == writes_;
    if (answer.error != QKeychain::NoError) {
        // The item is as the secret store left it: read it again next time.
        if (latest)
            copy_.reset();
        throw KeychainError(answer.error, answer.errorString);
    }
    if (latest)
        copy_ = std::move(token);
}

} // namespace pellans
