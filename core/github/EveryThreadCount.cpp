/*
 * Pages through the notifications list, starting from NotificationsPolling's first page URL and
 * following each answer's next-page link, and gathers every distinct thread with its id, update
 * time and unread flag. countAll carries three collections across pages: the URLs already fetched,
 * the thread ids already seen, and the threads in the order they were first seen. Each page goes
 * out through GitHubAPI::send. A rate-limit refusal hands control to the paused callback and then
 * asks for the same URL again. Any other refusal, or a page that cannot be decoded, ends the count
 * as failed.
 */
#include "core/github/EveryThreadCount.h"

#include "core/github/GitHubAPI.h"
#include "core/github/NotificationsPolling.h"
#include "core/support/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

const QString countPurpose = u"Counting every GitHub notification thread"_s;

// The threads of one page; throws DecodeError when the page is not an array of thread
// objects.
QList<CountedThread> decodePage(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throwDataCorrupted(JsonPath(), u"Not JSON: "_s + error.errorString());
    if (!document.isArray())
        throwTypeMismatch(JsonPath(), u"an array"_s, QJsonValue(document.object()));
    QList<CountedThread> threads;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Each element gets its own path ending in its index, so a DecodeError names the element
        // that failed; a missing id or updated_at throws, while a missing unread counts as false.
        const JsonObjectReader thread(array.at(i), JsonPath().index(i));
        threads.append(CountedThread{thread.required<QString>("id"_L1),
                                     thread.required<QDateTime>("updated_at"_L1),
                                     thread.optional<bool>("unread"_L1, false)});
    }
    return threads;
}

QCoro::Task<CountResult> countAll(EveryThreadCount count, CountedCallback counted,
                                  PausedCallback paused, std::stop_token stop) {
    std::optional<Url> next = NotificationsPolling::firstPageURL(count.hosts);
    QSet<Url> fetched;
    QSet<QString> seen;
    QList<CountedThread> threads;

    // The fetched check ends the walk when a next link points back to a page already read, instead
    // of looping.
    while (next && !fetched.contains(*next)) {
        HTTPRequest request;
        request.url = *next;
        const GitHubAPI::Answer answer = co_await GitHubAPI::send(
            countPurpose, request, count.token, count.transport, count.now(), stop);

        if (const auto* refusal = std::get_if<GitHubRefusal>(&answer)) {
            if (refusal->failure != SourceFailure::rateLimited)
                co_return CountResult::failed(refusal->failure);
            // The same page is asked for again once the caller has waited.
            const QDateTime retryAt = refusal->retryAt.value_or(count.now());
            const bool goOn = co_await paused(retryAt);
            if (!goOn)
                co_return CountResult::failed(SourceFailure::rateLimited);
            continue;
        }

        const HTTPResponse& response = std::get<HTTPResponse>(answer);
        // A URL is marked fetched only once it has been answered, so a rate-limited URL retried
        // through continue is not taken for a loop.
        fetched.insert(*next);
        QList<CountedThread> page;
        try {
            page = decodePage(response.body);
        } catch (const DecodeError& error) {
            logFailedRequest(pellansGitHubLog(), countPurpose, enumText(SourceFailure::other),
                             "GET", *next,
                             u"answered a page that cannot be read: "_s + error.message());
            co_return CountResult::failed(SourceFailure::other);
        }
        // A thread repeated on a later page keeps its first entry, so threads.size() is the
        // distinct count passed to counted.
        for (const CountedThread& thread : std::as_const(page)) {
            if (seen.contains(thread.threadId))
                continue;
            seen.insert(thread.threadId);
            threads.append(thread);
        }
        co_await counted(threads.size());
        // With no next link the loop ends and the threads gathered so far are returned.
        next = NotificationsPolling::nextPageURL(response, count.hosts);
    }
    co_return CountResult::counted(std::move(threads));
}

} // namespace

QCoro::Task<CountResult> EveryThreadCount::count(CountedCallback counted, PausedCallback paused,
                                                 std::stop_token stop) const {
    return countAll(*this, std::move(counted), std::move(paused), std::move(stop));
}

} // namespace pellans
