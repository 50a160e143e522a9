#include "core/github/MemoryNotificationsStore.h"

namespace pellans {

QCoro::Task<std::optional<NotificationsPoll>> MemoryNotificationsStore::notificationsPoll() {
    co_return kept_;
}

QCoro::Task<void>
MemoryNotificationsStore::setNotificationsPoll(std::optional<NotificationsPoll> poll) {
    kept_ = std::move(poll);
    co_return;
}

} // namespace pellans
