#include "core/github/ThreadActions.h"

#include "core/github/GitHubAPI.h"
#include "core/github/NotificationsPolling.h"
#include "core/support/IsoDate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

QString threadPath(const QString& threadId) {
    return u"/notifications/threads/"_s + ThreadActions::pathSegment(threadId);
}

QCoro::Task<ActionResult> sendAction(ThreadActions actions, QByteArray method, QString path,
                                     QByteArray body) {
    HTTPRequest request;
    request.url = actions.hosts.apiUrl(path);
    if (!request.url.isValid())
        co_return ActionResult::failed(SourceFailure::other);
    request.method = std::move(method);
    if (!body.isEmpty()) {
        request.body = std::move(body);
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    }
    const QDateTime now = actions.now();
    const GitHubAPI::Answer answer =
        co_await GitHubAPI::send(std::move(request), actions.token, actions.transport, now);
    if (const auto* refusal = std::get_if<GitHubRefusal>(&answer))
        co_return ActionResult::failed(refusal->failure, refusal->retryAt);
    co_return ActionResult::succeeded();
}

QCoro::Task<std::optional<NotificationsPoll>> loadPoll(std::shared_ptr<NotificationsStore> store) {
    try {
        std::optional<NotificationsPoll> poll = co_await store->notificationsPoll();
        co_return poll;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> savePoll(std::shared_ptr<NotificationsStore> store, NotificationsPoll poll) {
    try {
        co_await store->setNotificationsPoll(std::move(poll));
    } catch (...) {
        // GitHub has the change; the kept poll catches up at the next poll.
    }
}

QCoro::Task<ActionResult> markDoneWith(ThreadActions actions, QString threadId) {
    ActionResult result = co_await sendAction(actions, QByteArrayLiteral("DELETE"),
                                              threadPath(threadId), QByteArray());
    co_return result;
}

QCoro::Task<ActionResult> markReadWith(ThreadActions actions, QString threadId) {
    ActionResult result = co_await sendAction(actions, QByteArrayLiteral("PATCH"),
                                              threadPath(threadId), QByteArray());
    if (!result.isSucceeded())
        co_return result;
    std::optional<NotificationsPoll> poll = co_await loadPoll(actions.store);
    if (!poll)
        co_return result;
    for (NotificationThread& thread : poll->threads) {
        if (thread.id == threadId)
            thread.unread = false;
    }
    co_await savePoll(actions.store, std::move(*poll));
    co_return result;
}

QCoro::Task<ActionResult> unsubscribeWith(ThreadActions actions, QString threadId) {
    const QString subscription = threadPath(threadId) + u"/subscription"_s;
    ActionResult ignored = co_await sendAction(actions, QByteArrayLiteral("PUT"), subscription,
                                               QByteArrayLiteral(R"({"ignored":true})"));
    if (!ignored.isSucceeded())
        co_return ignored;
    ActionResult done = co_await markDoneWith(actions, threadId);
    if (done.isSucceeded())
        co_return done;
    // The thread stays in the list, so it must not stay silenced either.
    co_await sendAction(actions, QByteArrayLiteral("DELETE"), subscription, QByteArray());
    co_return done;
}

QCoro::Task<ActionResult> markAllReadWith(ThreadActions actions) {
    const std::optional<NotificationsPoll> kept = co_await loadPoll(actions.store);
    const Url firstPage = NotificationsPolling::firstPageURL(actions.hosts);
    if (!kept || !kept->isCurrent(firstPage) || !kept->fetchedAt)
        co_return ActionResult::failed(SourceFailure::other);

    QJsonObject body;
    body.insert("last_read_at"_L1, formatIsoDate(*kept->fetchedAt));
    const QByteArray encoded = QJsonDocument(body).toJson(QJsonDocument::Compact);
    ActionResult result =
        co_await sendAction(actions, QByteArrayLiteral("PUT"), u"/notifications"_s, encoded);
    if (!result.isSucceeded())
        co_return result;

    std::optional<NotificationsPoll> poll = co_await loadPoll(actions.store);
    if (!poll)
        co_return result;
    for (NotificationThread& thread : poll->threads)
        thread.unread = false;
    co_await savePoll(actions.store, std::move(*poll));
    co_return result;
}

} // namespace

QString ThreadActions::pathSegment(const QString& threadId) {
    return QString::fromLatin1(QUrl::toPercentEncoding(threadId, "!$&'()*+,;=:@"));
}

QCoro::Task<ActionResult> ThreadActions::markDone(QString threadId) const {
    return markDoneWith(*this, std::move(threadId));
}

QCoro::Task<ActionResult> ThreadActions::markRead(QString threadId) const {
    return markReadWith(*this, std::move(threadId));
}

QCoro::Task<ActionResult> ThreadActions::unsubscribe(QString threadId) const {
    return unsubscribeWith(*this, std::move(threadId));
}

QCoro::Task<ActionResult> ThreadActions::markAllRead() const {
    return markAllReadWith(*this);
}

} // namespace pellans
