/*
 * Resends a GitHub read while its answer is 502 or 504. `send` gives a free coroutine its own
 * copies of the shared transport pointer and the sleep, so each send keeps its own attempt counter
 * in its own frame.
 */
#include "core/github/GitHubReadTransport.h"

#include "core/support/Error.h"

#include <chrono>

namespace pellans {

namespace {

constexpr int maxRetries = 2;

QCoro::Task<HTTPResponse> sendWithRetries(std::shared_ptr<HTTPTransport> transport, Sleep sleep,
                                          HTTPRequest request, std::stop_token stop) {
    // For example, 502 on attempt 0 waits 1 second and 504 on attempt 1 waits 2 seconds. Attempt 2
    // returns whatever came back, so there are three sends at most.
    for (int retry = 0;; ++retry) {
        // The stop is checked before every attempt, including after a wait that returned normally,
        // so a stopped send ends with Cancelled and sends nothing more.
        if (stop.stop_requested())
            throw Cancelled();
        HTTPResponse response = co_await transport->send(request, stop);
        const bool badGateway = response.statusCode == 502 || response.statusCode == 504;
        if (!badGateway || retry >= maxRetries)
            co_return response;
        co_await sleep(std::chrono::seconds(retry + 1), stop);
    }
}

} // namespace

GitHubReadTransport::GitHubReadTransport(std::shared_ptr<HTTPTransport> transport, Sleep sleep)
    : transport_(std::move(transport))
    , sleep_(std::move(sleep)) {}

QCoro::Task<HTTPResponse> GitHubReadTransport::send(HTTPRequest request, std::stop_token stop) {
    return sendWithRetries(transport_, sleep_, std::move(request), std::move(stop));
}

} // namespace pellans
