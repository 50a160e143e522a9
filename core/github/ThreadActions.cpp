/*
 * Sends the thread actions to GitHub's REST API and, after a read request succeeds, copies the
 * read marks into the kept notifications poll. Each public method hands a copy of itself to a free
 * coroutine, which builds its request through sendAction. sendAction turns a refusal into a failed
 * result and any other answer into success. The store is reached only through loadPoll and
 * savePoll, which log store exceptions instead of throwing. A local failure therefore never
 * changes the answer GitHub gave.
 */
#include "core/github/ThreadActions.h"

#include "core/github/GitHubAPI.h"
#include "core/github/NotificationsPolling.h"
#include "core/support/IsoDate.h"
#include "core/support/Logging.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// For example, "42" gives "/notifications/threads/42". An id holding "/" is percent-encoded, so it
// stays one segment.
QString threadPath(const QString& threadId) {
    return u"/notifications/threads/"_s + ThreadActions::pathSegment(threadId);
}

// What the log says a thread action was for: `what` with "%1" standing for the thread.
QString threadPurpose(const QString& what, const QString& threadId) {
    // For example, "Marking %1 done" with id 42 gives "Marking GitHub thread 42 done".
    return what.arg(u"GitHub thread "_s + threadId);
}

QCoro::Task<ActionResult> sendAction(ThreadActions actions, QString purpose, QByteArray method,
                                     QString path, QByteArray body) {
    HTTPRequest request;
    request.url = actions.hosts.apiUrl(path);
    // An address that cannot be built is logged and answered as other, and nothing is sent.
    if (!request.url.isValid()) {
        logFailedRequest(pellansGitHubLog(), purpose, enumText(SourceFailure::other), method,
                         request.url, u"was not sent: not a valid address"_s);
        co_return ActionResult::failed(SourceFailure::other);
    }
    request.method = std::move(method);
    // Only a request with a body gets a JSON content type; the empty-body DELETE and PATCH go
    // without one.
    if (!body.isEmpty()) {
        request.body = std::move(body);
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    }
    const QDateTime now = actions.now();
    const GitHubAPI::Answer answer = co_await GitHubAPI::send(
        std::move(purpose), std::move(request), actions.token, actions.transport, now);
    // The response body is never read; any answer that is not a refusal counts as success.
    if (const auto* refusal = std::get_if<GitHubRefusal>(&answer))
        co_return ActionResult::failed(refusal->failure, refusal->retryAt);
    co_return ActionResult::succeeded();
}

QCoro::Task<std::optional<NotificationsPoll>> loadPoll(std::shared_ptr<NotificationsStore> store) {
    std::optional<NotificationsPoll> poll;
    std::exception_ptr error;
    try {
        poll = co_await store->notificationsPoll();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        qCWarning(pellansGitHubLog).noquote()
            << "Reading the kept notifications poll after a thread action failed:"
            << failureText(error);
        // A store failure answers nothing kept, so the caller leaves the local marks alone.
        co_return std::nullopt;
    }
    co_return poll;
}

QCoro::Task<void> savePoll(std::shared_ptr<NotificationsStore> store, NotificationsPoll poll) {
    std::exception_ptr error;
    try {
        co_await store->setNotificationsPoll(std::move(poll));
    } catch (...) {
        error = std::current_exception();
    }
    // GitHub has the change; the kept poll catches up at the next poll.
    if (error)
        qCWarning(pellansGitHubLog).noquote()
            << "Keeping the read marks of a thread action failed; the next poll brings them:"
            << failureText(error);
}

QCoro::Task<ActionResult> markDoneWith(ThreadActions actions, QString threadId) {
    ActionResult result =
        co_await sendAction(actions, threadPurpose(u"Marking %1 done"_s, threadId),
                            QByteArrayLiteral("DELETE"), threadPath(threadId), QByteArray());
    co_return result;
}

QCoro::Task<ActionResult> markReadWith(ThreadActions actions, QString threadId) {
    ActionResult result =
        co_await sendAction(actions, threadPurpose(u"Marking %1 read"_s, threadId),
                            QByteArrayLiteral("PATCH"), threadPath(threadId), QByteArray());
    // The kept poll is touched only after GitHub accepted the request. Every kept thread with that
    // id is updated.
    if (!result.isSucceeded())
        co_return result;
    // Because the poll is loaded after the request, a poll saved while the request was out is the
    // one updated.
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
    // The ignore goes first, and marking done is tried only after GitHub accepted it.
    ActionResult ignored = co_await sendAction(
        actions, threadPurpose(u"Unsubscribing from %1"_s, threadId), QByteArrayLiteral("PUT"),
        subscription, QByteArrayLiteral(R"({"ignored":true})"));
    if (!ignored.isSucceeded())
        co_return ignored;
    ActionResult done = co_await markDoneWith(actions, threadId);
    if (done.isSucceeded())
        co_return done;
    // The thread stays in the list, so it must not stay silenced either.
    co_await sendAction(actions,
                        threadPurpose(u"Taking back the unsubscription from %1"_s, threadId),
                        QByteArrayLiteral("DELETE"), subscription, QByteArray());
    co_return done;
}

QCoro::Task<ActionResult> markAllReadWith(ThreadActions actions) {
    const std::optional<NotificationsPoll> kept = co_await loadPoll(actions.store);
    const Url firstPage = NotificationsPolling::firstPageURL(actions.hosts);
    // last_read_at comes from the kept poll's fetch time, so without a current poll that has one,
    // nothing is sent.
    if (!kept || !kept->isCurrent(firstPage) || !kept->fetchedAt) {
        qCWarning(pellansGitHubLog)
            << "Marking every GitHub thread read failed (other): no current notifications poll"
            << "is kept to mark up to";
        co_return ActionResult::failed(SourceFailure::other);
    }

    QJsonObject body;
    body.insert("last_read_at"_L1, formatIsoDate(*kept->fetchedAt));
    // The body is compact JSON of the form {"last_read_at":"<fetchedAt in ISO form>"}.
    const QByteArray encoded = QJsonDocument(body).toJson(QJsonDocument::Compact);
    ActionResult result =
        co_await sendAction(actions, u"Marking every GitHub thread read"_s,
                            QByteArrayLiteral("PUT"), u"/notifications"_s, encoded);
    if (!result.isSucceeded())
        co_return result;

    // The poll is loaded a second time, after the request, so a poll saved meanwhile is the one
    // updated. Every one of its threads then reads as read.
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
    // The second argument lists the characters left unencoded besides the unreserved ones. For
    // example, "a/b c" becomes "a%2Fb%20c".
    return QString::fromLatin1(QUrl::toPercentEncoding(threadId, "!$&'()*+,;=:@"));
}

// The coroutine takes a copy of *this, so the task does not depend on this object staying alive.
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
