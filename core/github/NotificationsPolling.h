#pragma once

#include "core/github/GitHubHosts.h"
#include "core/model/NotificationThread.h"
#include "core/model/SourceResults.h"
#include "core/persistence/NotificationsStore.h"
#include "core/support/Http.h"
#include "core/support/Url.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace pellans {

// One poll of GitHub's REST notifications list for the "Notifications" Pellan, built for
// one refresh.
//
// The last poll is kept in the store, and the first page is not asked for again before the
// time GitHub's "X-Poll-Interval" gives. Further pages are asked for only when the user
// wants more pages than are kept. The user's done marks steer the paging: every page in
// view whose threads are all marked done brings one more page into view (at most three
// more), and once the list reaches threads at or before the all-done date that are all
// marked done, paging stops. Hiding the threads marked done is not done here.
struct NotificationsPolling {
    // A successful poll.
    struct Polled {
        // The kept poll's threads, in list order.
        QList<NotificationThread> threads;
        // More threads exist beyond these and are worth loading.
        bool cutOff = false;
        // How many of the leading threads make up the first page.
        qint64 firstPageCount = 0;
        friend bool operator==(const Polled&, const Polled&) = default;
    };
    using Result = std::variant<Polled, SourceFailure>;

    QString token;
    // Sends the page requests: the read transport, which retries bad-gateway answers.
    std::shared_ptr<HTTPTransport> transport;
    std::shared_ptr<NotificationsStore> store;
    // The time of this poll.
    QDateTime now;
    // How many pages the user wants to see: 1, and one more for each "load more".
    qint64 pages = 1;
    // The done marks: thread identifier to the thread's updatedAt when it was marked.
    QMap<QString, QDateTime> done;
    // Every thread updated at or before this instant was marked done at once.
    std::optional<QDateTime> allDoneThrough;
    GitHubHosts hosts = {};

    // Loads the kept poll once, sends page requests one at a time, and saves the poll at
    // most once. Never throws: a refusal or an unreadable page answers its failure (a
    // stopped poll answers offline), and a store failure counts as nothing kept or is
    // dropped when saving. A kept next poll more than an hour after `now` counts, and is
    // saved, as an hour after `now`.
    QCoro::Task<Result> poll(std::stop_token stop = {}) const;

    // How many pages to keep in view for `pages` asked for: one more for each leading page
    // in view whose threads are all marked done, at most three more.
    qint64 pagesWanted(const QList<NotificationThread>& threads, const QList<qint64>& pageSizes,
                       qint64 pages) const;
    // Whether the threads reach the all-done date: some are updated at or before it, and
    // all of those are marked done.
    bool reachesAllDone(const QList<NotificationThread>& threads) const;

    // The threads of one page that are shown: those of repositories on GitHub's web host
    // for which a page address can be made, in page order. Nothing when the page is not
    // an array of readable threads.
    static std::optional<QList<NotificationThread>> decodeThreads(const QByteArray& body,
                                                                  const GitHubHosts& hosts = {});

    // The list's first page: all threads, read ones included, 50 a page.
    static Url firstPageURL(const GitHubHosts& hosts = {});
    // Page n (2 or more): the first page's address followed by "&page=" and n.
    static Url pageURL(qint64 page, const GitHubHosts& hosts = {});

    // The next page GitHub announces in the "Link" header, taken only when it lies in
    // the notifications list.
    static std::optional<Url> nextPageURL(const HTTPResponse& response,
                                          const GitHubHosts& hosts = {});
    // How long GitHub asks to wait before polling again ("X-Poll-Interval"), an hour at
    // most; 60 seconds when the header is missing, not a whole number, or not above 0.
    static std::chrono::seconds pollInterval(const HTTPResponse& response);
};

} // namespace pellans
