#pragma once

#include "core/github/GitHubHosts.h"
#include "core/model/SourceResults.h"
#include "core/persistence/NotificationsStore.h"
#include "core/support/Clock.h"
#include "core/support/Http.h"

#include <QString>

#include <memory>

namespace pellans {

// The REST requests that act on GitHub notification threads: done, read, unsubscribe and
// mark every thread read. Built for one call. Requests go out once, through the plain
// transport: nothing that changes state on GitHub is retried. After a successful read
// request the kept poll's threads are marked read too; nothing else is kept locally.
//
// Every operation answers succeeded or failed (with the retry time of a rate limit) and
// never throws.
struct ThreadActions {
    QString token;
    std::shared_ptr<HTTPTransport> transport;
    // Holds the kept poll of the notifications list.
    std::shared_ptr<NotificationsStore> store;
    // Read just before each request, for the retry time of a rate limit.
    Clock now;
    GitHubHosts hosts = {};

    // DELETE /notifications/threads/{id}.
    QCoro::Task<ActionResult> markDone(QString threadId) const;
    // PATCH /notifications/threads/{id}, then every kept thread with that identifier reads
    // as read.
    QCoro::Task<ActionResult> markRead(QString threadId) const;
    // Ignores the thread's subscription, then marks it done; when done fails, the ignore is
    // taken back and done's failure is the answer.
    QCoro::Task<ActionResult> unsubscribe(QString threadId) const;
    // Marks every thread read up to the kept poll's fetch time (not the current time, so
    // threads that changed since stay unread on GitHub), then every kept thread reads as
    // read. Needs a current kept poll with a fetch time.
    QCoro::Task<ActionResult> markAllRead() const;

    // A thread identifier as one path segment: letters, digits and -._~!$&'()*+,;=:@ stay,
    // everything else ("/" included) is percent-encoded as UTF-8.
    static QString pathSegment(const QString& threadId);
};

} // namespace pellans
