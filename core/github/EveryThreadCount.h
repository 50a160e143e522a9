#pragma once

#include "core/github/GitHubHosts.h"
#include "core/model/Source.h"
#include "core/model/SourceResults.h"
#include "core/support/Clock.h"
#include "core/support/Http.h"

#include <QString>

#include <memory>
#include <stop_token>

namespace pellans {

// Walks GitHub's whole notifications list, page by page, and answers every thread in it
// with its identifier, update time and unread flag: the first step of the bulk run over
// all threads. Built for one count.
struct EveryThreadCount {
    QString token;
    // The read transport, which retries bad-gateway answers.
    std::shared_ptr<HTTPTransport> transport;
    // Read before each request and when a rate limit gives no retry time.
    Clock now;
    GitHubHosts hosts = {};

    // Tells `counted` the distinct total after every page read. On a rate limit, awaits
    // `paused` with the instant GitHub can be asked again: true asks for the same page
    // again, false ends the count with rateLimited. A thread seen again on a later page
    // (the list moved while it was read) keeps its first sighting. Never throws; a
    // stopped count ends as offline.
    QCoro::Task<CountResult> count(CountedCallback counted, PausedCallback paused,
                                   std::stop_token stop = {}) const;
};

} // namespace pellans
