#include "core/github/MemoryNotificationsStore.h"

#include <utility>

namespace pellans {

// Reads hand out copies: QCoro's co_return moves from a non-const lvalue it is given, which
// would empty the kept member.

QCoro::Task<std::optional<NotificationsPoll>> MemoryNotificationsStore::notificationsPoll() {
    co_return std::as_const(kept_);
}

QCoro::Task<void>
MemoryNotificationsStore::setNotificationsPoll(std::optional<NotificationsPoll> poll) {
    kept_ = std::move(poll);
    co_return;
}

} // namespace pellans
