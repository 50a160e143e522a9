/*
 * Runs one poll of the notifications list. runPoll reads the kept poll, reuses it while its first
 * page is still fresh or else fetches page 1 anew, and then fetches later pages one at a time
 * while more are wanted. Finally it trims the list to the pages wanted, saves it and answers.
 * fetchPage sends one request and turns the answer into shown threads or a failure. pagesWanted
 * and reachesAllDone use the done marks to decide how far paging goes. Store exceptions are logged
 * and never thrown, so a failed save only means the next poll asks again.
 */
#include "core/github/NotificationsPolling.h"

#include "core/github/GitHubAPI.h"
#include "core/github/ThreadJSON.h"
#include "core/support/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Whether the thread is marked done and has not changed since.
bool isMarkedDone(const QMap<QString, QDateTime>& done, const NotificationThread& thread) {
    const auto found = done.constFind(thread.id);
    // A thread updated after its mark counts as not done; an equal time counts as done.
    return found != done.cend() && thread.updatedAt <= found.value();
}

// The address every page of the list begins with: the list's path followed by "?".
QString listPrefix(const GitHubHosts& hosts) {
    return hosts.api.text() + u"/notifications?"_s;
}

// Sums the first `count` sizes, with `count` clamped to the list, so a larger count sums them all.
// For example, {50, 12, 7} with count 2 gives 62.
qint64 sumOf(const QList<qint64>& sizes, qsizetype count) {
    return std::accumulate(sizes.cbegin(), sizes.cbegin() + std::min(count, sizes.size()),
                           qint64(0));
}

// What asking for one page gave.
struct PageOutcome {
    // Set when the request was refused or the page could not be read; the other members then stay
    // empty.
    std::optional<SourceFailure> failure;
    QList<NotificationThread> threads;
    // Whether the Link header named a next page inside the list.
    bool hasNext = false;
    // Present whenever failure is not; the first page's X-Poll-Interval is read from it.
    std::optional<HTTPResponse> response;
};

// What the log says the poll is for.
const QString pollPurpose = u"Polling GitHub's notifications for the Pellan \"notifications\""_s;

// The shown threads of one page (see decodeThreads); throws DecodeError when the page is not
// an array of readable threads.
QList<NotificationThread> readThreads(const QByteArray& body, const GitHubHosts& hosts) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A parse error or a top level that is not an array fails the whole page.
    if (error.error != QJsonParseError::NoError)
        throwDataCorrupted(JsonPath(), u"Not JSON: "_s + error.errorString());
    if (!document.isArray())
        throwTypeMismatch(JsonPath(), u"an array"_s, QJsonValue(document.object()));
    // Every element is decoded before any is filtered, so one unreadable thread makes the whole
    // page fail.
    QList<ThreadJSON> page;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i)
        page.append(ThreadJSON::decode(array.at(i), JsonPath().index(i)));

    const QString webRoot = hosts.webRoot();
    QList<NotificationThread> threads;
    for (const ThreadJSON& json : page) {
        // Threads of repositories outside the configured web root are dropped, as are those for
        // which webPage builds no address.
        if (!json.repository.htmlUrl.startsWith(webRoot))
            continue;
        const auto webPage = json.webPage(hosts);
        if (!webPage)
            continue;
        // A missing unread flag becomes false, so every freshly read thread carries the flag.
        threads.append(NotificationThread{
            json.id,
            json.reason,
            json.updatedAt,
            json.unread.value_or(false),
            json.subject.title,
            json.repository.fullName,
            json.repository.owner,
            webPage->kind,
            json.subject.type,
            webPage->number,
            webPage->url,
        });
    }
    return threads;
}

// All arguments are taken by value because the coroutine keeps them across co_await. A page that
// cannot be decoded is logged here and answered as other.
QCoro::Task<PageOutcome> fetchPage(NotificationsPolling polling, Url url, std::stop_token stop) {
    HTTPRequest request;
    request.url = url;
    const GitHubAPI::Answer answer =
        co_await GitHubAPI::send(pollPurpose, std::move(request), polling.token, polling.transport,
                                 polling.now, std::move(stop));
    PageOutcome outcome;
    if (const auto* refusal = std::get_if<GitHubRefusal>(&answer)) {
        outcome.failure = refusal->failure;
        co_return outcome;
    }
    const HTTPResponse& response = std::get<HTTPResponse>(answer);
    try {
        outcome.threads = readThreads(response.body, polling.hosts);
    } catch (const DecodeError& error) {
        logFailedRequest(pellansGitHubLog(), pollPurpose, enumText(SourceFailure::other), "GET",
                         url, u"answered a page that cannot be read: "_s + error.message());
        outcome.failure = SourceFailure::other;
        co_return outcome;
    }
    // Only whether a next page exists is kept; the following request is built by pageURL from the
    // page count, not from the Link address.
    outcome.hasNext = NotificationsPolling::nextPageURL(response, polling.hosts).has_value();
    outcome.response = response;
    co_return outcome;
}

// Catches anything the store throws and only logs it, so the caller's answer is never changed by a
// failed save.
QCoro::Task<void> save(std::shared_ptr<NotificationsStore> store, NotificationsPoll poll) {
    std::exception_ptr error;
    try {
        co_await store->setNotificationsPoll(std::move(poll));
    } catch (...) {
        error = std::current_exception();
    }
    // The answer stands; the next poll starts from whatever is kept.
    if (error)
        qCWarning(pellansGitHubLog).noquote()
            << "Keeping the notifications poll failed, so the next poll asks again:"
            << failureText(error);
}

QCoro::Task<NotificationsPolling::Result> runPoll(NotificationsPolling polling,
                                                  std::stop_token stop) {
    std::optional<NotificationsPoll> kept;
    std::exception_ptr error;
    try {
        kept = co_await polling.store->notificationsPoll();
    } catch (...) {
        error = std::current_exception();
    }
    // A store that throws counts as one holding nothing, so this poll fetches page 1.
    if (error) {
        kept.reset();
        qCWarning(pellansGitHubLog).noquote()
            << "Reading the kept notifications poll failed, so GitHub is asked afresh:"
            << failureText(error);
    }

    // A next poll further ahead than GitHub ever asks for (kept from an absurd header, or a
    // clock that was set back) would stop page 1 from being read again for that long.
    if (kept)
        kept->nextPollAt =
            std::min(kept->nextPollAt, polling.now.addSecs(GitHubRefusal::longestWait.count()));

    const Url firstPage = NotificationsPolling::firstPageURL(polling.hosts);
    NotificationsPoll poll;
    QList<qint64> sizes;
    bool wantsMore = false;

    // The kept poll is reused only while it is current for this first-page address and its next
    // poll time has not come. In that case only pages beyond those kept may be fetched.
    if (kept && kept->isCurrent(firstPage) && polling.now < kept->nextPollAt) {
        poll = std::move(*kept);
        // A kept poll without page sizes counts as one page holding all its threads: 73 kept
        // threads give sizes {73}.
        sizes = poll.pageSizes.value_or(QList<qint64>{qint64(poll.threads.size())});
        wantsMore = poll.cutOff && !polling.reachesAllDone(poll.threads) &&
                    sizes.size() < polling.pagesWanted(poll.threads, sizes, polling.pages);
    } else {
        const PageOutcome first = co_await fetchPage(polling, firstPage, stop);
        // A failed first page answers the failure without saving, so whatever was kept stays as it
        // was.
        if (first.failure)
            co_return SourceFailure(*first.failure);
        sizes = {qint64(first.threads.size())};
        // cutOff is whether a next page exists, fetchedAt is now, and nextPollAt is now plus the
        // poll interval. For example, a header of 90 gives now + 90 s.
        poll = NotificationsPoll{
            first.threads,
            firstPage,
            NotificationsPoll::currentVersion,
            sizes,
            first.hasNext,
            polling.now,
            polling.now.addSecs(NotificationsPolling::pollInterval(*first.response).count()),
        };
        // Exactly one page is kept at this point, so more are wanted only when pagesWanted gives
        // more than 1.
        wantsMore = poll.cutOff && !polling.reachesAllDone(poll.threads) &&
                    1 < polling.pagesWanted(poll.threads, sizes, polling.pages);
    }

    while (wantsMore) {
        // Pages are numbered from the count kept so far: with sizes {50, 50}, the next request is
        // page 3.
        const Url next = NotificationsPolling::pageURL(sizes.size() + 1, polling.hosts);
        const PageOutcome page = co_await fetchPage(polling, next, stop);
        // What was gathered so far is still saved, with its page sizes. While the first page stays
        // fresh, the next poll continues from there.
        if (page.failure) {
            poll.pageSizes = sizes;
            co_await save(polling.store, poll);
            co_return SourceFailure(*page.failure);
        }
        // A thread already kept is skipped, so an id that shows up on two pages is kept once. The
        // recorded size counts only added threads, which keeps the sizes summing to the thread
        // count.
        QSet<QString> known;
        for (const NotificationThread& thread : poll.threads)
            known.insert(thread.id);
        qint64 added = 0;
        for (const NotificationThread& thread : page.threads) {
            if (known.contains(thread.id))
                continue;
            poll.threads.append(thread);
            ++added;
        }
        sizes.append(added);
        poll.cutOff = page.hasNext;
        wantsMore = poll.cutOff && !polling.reachesAllDone(poll.threads) &&
                    sizes.size() < polling.pagesWanted(poll.threads, sizes, polling.pages);
    }

    const qint64 wanted = polling.pagesWanted(poll.threads, sizes, polling.pages);
    // When fewer pages are wanted than are kept (fewer done pages or fewer pages asked for), the
    // extra pages and their threads are cut, and the list counts as cut off. For example, sizes
    // {50, 50, 50} with 2 wanted keep 100 threads.
    if (wanted < sizes.size()) {
        sizes = sizes.mid(0, wanted);
        poll.threads = poll.threads.mid(0, sumOf(sizes, sizes.size()));
        poll.cutOff = true;
    }
    poll.pageSizes = sizes;
    co_await save(polling.store, poll);

    // Computed with pages = 1, so leading all-done pages widen the first page too. If page 1 of
    // {50, 50} is all done, firstPageCount is 100.
    const qint64 firstPages = polling.pagesWanted(poll.threads, sizes, 1);
    co_return NotificationsPolling::Polled{
        poll.threads,
        poll.cutOff && !polling.reachesAllDone(poll.threads),
        sumOf(sizes, firstPages),
    };
}

} // namespace

QCoro::Task<NotificationsPolling::Result> NotificationsPolling::poll(std::stop_token stop) const {
    return runPoll(*this, std::move(stop));
}

// The loop runs while j stays within `wanted`, so each all-done page lets it look one page
// further. For example, pages 1 with sizes {50, 50, 50}, where the first two are all done, gives
// 3.
qint64 NotificationsPolling::pagesWanted(const QList<NotificationThread>& threads,
                                         const QList<qint64>& pageSizes, qint64 pages) const {
    qint64 wanted = pages;
    // At most three pages more; a stored page count near the largest number gets none.
    const qint64 most = pages > std::numeric_limits<qint64>::max() - 3
                            ? std::numeric_limits<qint64>::max()
                            : pages + 3;
    qsizetype offset = 0;
    for (qsizetype j = 1; j <= wanted && j <= pageSizes.size(); ++j) {
        // A size read from an older file cannot be trusted to be sensible.
        const qsizetype size = qsizetype(std::max<qint64>(0, pageSizes.at(j - 1)));
        // Offsets are clamped to the thread count, so sizes that reach past the list give an empty
        // range.
        const qsizetype begin = std::min(offset, threads.size());
        const qsizetype end = std::min(offset + size, threads.size());
        // An empty range never counts as all done, so pages with no threads add nothing.
        const bool allDone =
            end > begin &&
            std::all_of(threads.cbegin() + begin, threads.cbegin() + end,
                        [this](const NotificationThread& t) { return isMarkedDone(done, t); });
        if (allDone && wanted < most)
            ++wanted;
        offset += size;
    }
    return wanted;
}

// isMarkedDone also requires that a thread has not changed since its mark, so a thread updated
// after being marked stops the list from reaching the date.
bool NotificationsPolling::reachesAllDone(const QList<NotificationThread>& threads) const {
    if (!allDoneThrough)
        return false;
    bool any = false;
    for (const NotificationThread& thread : threads) {
        if (thread.updatedAt > *allDoneThrough)
            continue;
        any = true;
        if (!isMarkedDone(done, thread))
            return false;
    }
    return any;
}

// Only DecodeError turns into nothing; any other exception passes through.
std::optional<QList<NotificationThread>>
NotificationsPolling::decodeThreads(const QByteArray& body, const GitHubHosts& hosts) {
    try {
        return readThreads(body, hosts);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

Url NotificationsPolling::firstPageURL(const GitHubHosts& hosts) {
    return hosts.apiUrl(u"/notifications?all=true&per_page=50"_s);
}

Url NotificationsPolling::pageURL(qint64 page, const GitHubHosts& hosts) {
    return Url(firstPageURL(hosts).text() + u"&page="_s + QString::number(page));
}

std::optional<Url> NotificationsPolling::nextPageURL(const HTTPResponse& response,
                                                     const GitHubHosts& hosts) {
    // For <a>; rel="prev", <b>; rel="next" the match takes b, because the capture cannot cross a
    // ">".
    static const QRegularExpression next(uR"(<([^>]+)>;\s*rel="next")"_s);
    const QString link = QString::fromUtf8(response.header("Link").value_or(QByteArray()));
    const QRegularExpressionMatch match = next.match(link);
    if (!match.hasMatch())
        return std::nullopt;
    const QString address = match.captured(1);
    // Only pages of the list itself: a token must not follow a link anywhere else.
    if (!address.startsWith(listPrefix(hosts)))
        return std::nullopt;
    return Url::parse(address);
}

// A longer interval is capped at GitHubRefusal::longestWait, so no next poll is set further ahead
// than that.
std::chrono::seconds NotificationsPolling::pollInterval(const HTTPResponse& response) {
    if (const auto header = response.header("X-Poll-Interval")) {
        if (const auto seconds = GitHubAPI::readInteger(*header); seconds && *seconds > 0)
            return std::min(std::chrono::seconds(*seconds), GitHubRefusal::longestWait);
    }
    return std::chrono::seconds(60);
}

} // namespace pellans
