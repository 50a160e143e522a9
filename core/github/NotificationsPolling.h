#pragma once

#include "core/github/GitHubHosts.h"
#include "core/support/Http.h"
#include "core/support/Url.h"

#include <chrono>
#include <optional>

namespace pellans {

// One poll of GitHub's REST notifications list, and the readings of the list's answers
// that the count of every thread shares.
class NotificationsPolling {
public:
    // The list's first page: all threads, read ones included, 50 a page.
    static Url firstPageURL(const GitHubHosts& hosts = {});
    // Page n (2 or more): the first page's address followed by "&page=" and n.
    static Url pageURL(qint64 page, const GitHubHosts& hosts = {});
    // The address every page of the list begins with: the list's path followed by "?".
    static QString listPrefix(const GitHubHosts& hosts = {});

    // The next page GitHub announces in the "Link" header, taken only when it lies in
    // the notifications list.
    static std::optional<Url> nextPageURL(const HTTPResponse& response,
                                          const GitHubHosts& hosts = {});
    // How long GitHub asks to wait before polling again ("X-Poll-Interval"); 60 seconds
    // when the header is missing, not a whole number, or not above 0.
    static std::chrono::seconds pollInterval(const HTTPResponse& response);
};

} // namespace pellans
