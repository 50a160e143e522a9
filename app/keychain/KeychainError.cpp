/*
 * Formats the status and message; an empty message reads as unknown, for example "Keychain error
 * 5: unknown".
 */
#include "app/keychain/KeychainError.h"

using namespace Qt::StringLiterals;

namespace pellans {

KeychainError::KeychainError(int status, const QString& platformMessage)
    : StorageError(u"Keychain error "_s + QString::number(status) + u": "_s +
                   (platformMessage.isEmpty() ? u"unknown"_s : platformMessage))
    , status_(status) {}

} // namespace pellans
