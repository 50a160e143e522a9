#pragma once

#include "core/model/NotificationThread.h"

#include <QCoroTask>

#include <optional>

namespace pellans {

// Where the last poll of GitHub's notifications list is kept.
class NotificationsStore {
public:
    virtual ~NotificationsStore() = default;
    virtual QCoro::Task<std::optional<NotificationsPoll>> notificationsPoll() = 0;
    // Absent removes the kept poll, so that the next poll starts afresh.
    virtual QCoro::Task<void> setNotificationsPoll(std::optional<NotificationsPoll> poll) = 0;
};

} // namespace pellans
