#pragma once

#include "core/support/Clock.h"
#include "core/support/Http.h"

#include <memory>

namespace pellans {

// Wraps a transport for GitHub reads: an answer with status 502 or 504 (GitHub's gateway
// gave up) is asked for again, at most three attempts in all, after waits of 1 second and
// then 2 seconds. Every other answer, 500 and 503 included, comes back at once, and an
// error of the wrapped transport is never retried. Only reads go through it: nothing that
// changes state on GitHub may be sent twice.
//
// The retry count belongs to each send, so one value serves any number of concurrent sends.
class GitHubReadTransport final : public HTTPTransport {
public:
    // `sleep` waits between attempts; when it throws (a stopped wait throws Cancelled), the
    // send fails with its error.
    GitHubReadTransport(std::shared_ptr<HTTPTransport> transport, Sleep sleep);

    QCoro::Task<HTTPResponse> send(HTTPRequest request, std::stop_token stop = {}) override;

    const std::shared_ptr<HTTPTransport>& transport() const { return transport_; }

private:
    std::shared_ptr<HTTPTransport> transport_;
    Sleep sleep_;
};

} // namespace pellans
