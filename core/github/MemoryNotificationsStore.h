#pragma once

#include "core/persistence/NotificationsStore.h"

namespace pellans {

// A notifications store kept only in memory, for use where the full store is not wanted.
class MemoryNotificationsStore : public NotificationsStore {
public:
    explicit MemoryNotificationsStore(std::optional<NotificationsPoll> kept = std::nullopt)
        : kept_(std::move(kept)) {}

    QCoro::Task<std::optional<NotificationsPoll>> notificationsPoll() override;
    QCoro::Task<void> setNotificationsPoll(std::optional<NotificationsPoll> poll) override;

private:
    std::optional<NotificationsPoll> kept_;
};

} // namespace pellans
