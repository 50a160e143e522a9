#include "core/persistence/MemoryTokenStore.h"

namespace pellans {

QCoro::Task<std::optional<QString>> MemoryTokenStore::token() {
    co_return stored_;
}

QCoro::Task<void> MemoryTokenStore::setToken(std::optional<QString> token) {
    stored_ = std::move(token);
    co_return;
}

} // namespace pellans
