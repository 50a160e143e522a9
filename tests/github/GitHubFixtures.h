#pragma once

#include "core/model/NotificationThread.h"
#include "core/persistence/NotificationsStore.h"
#include "core/support/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace pellans::test {

// A notifications store that records its writes and can be made to fail.
class RecordingNotificationsStore : public NotificationsStore {
public:
    std::optional<NotificationsPoll> kept;
    QList<std::optional<NotificationsPoll>> saved;
    int loads = 0;
    bool failLoading = false;
    bool failSaving = false;

    QCoro::Task<std::optional<NotificationsPoll>> notificationsPoll() override {
        ++loads;
        if (failLoading)
            throw StorageError(QStringLiteral("cannot read"));
        // A copy: QCoro's co_return moves from a non-const lvalue.
        co_return std::optional<NotificationsPoll>(kept);
    }
    QCoro::Task<void> setNotificationsPoll(std::optional<NotificationsPoll> poll) override {
        if (failSaving)
            throw StorageError(QStringLiteral("cannot write"));
        saved.append(poll);
        kept = std::move(poll);
        co_return;
    }
};

// One thread of a notifications page, a pull request of o/r numbered like its id.
inline QByteArray threadJson(const QString& id, const QString& updatedAt,
                             const QByteArray& extra = {}) {
    const QByteArray number = QByteArray::number(id.toLongLong() > 0 ? id.toLongLong() : 1);
    return R"({"id":")" + id.toUtf8() + R"(","reason":"mention","updated_at":")" +
           updatedAt.toUtf8() + R"(","unread":true)" + extra +
           R"(,"subject":{"title":"T","url":"https://api.github.com/repos/o/r/pulls/)" + number +
           R"(","type":"PullRequest"},"repository":{"full_name":"o/r","html_url":"https://github.com/o/r"}})";
}

// A JSON array of the given thread objects.
inline QByteArray jsonArray(const QList<QByteArray>& elements) {
    return "[" + elements.join(',') + "]";
}

} // namespace pellans::test
