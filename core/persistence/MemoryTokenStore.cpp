#include "core/persistence/MemoryTokenStore.h"

#include <utility>

namespace pellans {

// Reads hand out copies: QCoro's co_return moves from a non-const lvalue it is given, which
// would empty the kept member.

QCoro::Task<std::optional<QString>> MemoryTokenStore::token() {
    co_return std::as_const(stored_);
}

QCoro::Task<void> MemoryTokenStore::setToken(std::optional<QString> token) {
    stored_ = std::move(token);
    co_return;
}

} // namespace pellans
