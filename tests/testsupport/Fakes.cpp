/*
 * Implements the test fakes: a fixture date parser, a sleeper whose waits the test resumes, a gate
 * that parks coroutines until it is opened, and a transport that replays queued answers. The
 * sleeper and the gate keep their data in a shared State. The sleeps, tasks and awaiters they
 * return also hold that State, so these stay usable after the owning object is gone. advance or
 * releaseAll can end a sleeper wait only after the wait has suspended and stored its handle. A
 * stop instead posts the resume to the event loop.
 */
#include "tests/testsupport/Fakes.h"

#include "core/support/Error.h"
#include "core/support/EventLoop.h"
#include "core/support/IsoDate.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans::test {

// Bad text records a non-fatal test failure and yields a null QDateTime, so the test goes on.
QDateTime date(const char* isoText) {
    const auto parsed = parseIsoDateWithFraction(QString::fromUtf8(isoText));
    EXPECT_TRUE(parsed.has_value()) << "bad date in a fixture: " << isoText;
    return parsed.value_or(QDateTime());
}

// ---- FakeSleeper ----

struct FakeSleeper::Waiter {
    // The fake time at which the wait is due: the elapsed time when it began plus its duration.
    Duration end{};
    // Set only when the waiting coroutine suspends. Until then it is empty, and advance and
    // releaseAll skip the waiter.
    std::coroutine_handle<> handle;
    // Set by whichever of advance, releaseAll or the stop callback resumes first. Each of them
    // checks it, so the handle is resumed only once.
    bool ended = false;
    // Makes the resumed sleep throw Cancelled instead of returning.
    bool stopped = false;
};

struct FakeSleeper::State {
    Mode mode = Mode::immediate;
    // The sum of every advance. Nothing else moves it.
    Duration elapsed{};
    std::vector<Duration> requested;
    std::vector<std::shared_ptr<Waiter>> waiters;
};

namespace {

// An awaiter that always suspends and hands the handle to a callback. keep holds the waiter or
// gate state alive for as long as the awaiter exists.
struct FakeWait {
    std::shared_ptr<void> keep;
    std::function<void(std::coroutine_handle<>)> suspend;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { suspend(handle); }
    void await_resume() const noexcept {}
};

} // namespace

const std::vector<Duration>& FakeSleeper::requested() const {
    return state_->requested;
}

FakeSleeper::FakeSleeper(Mode mode, FakeClock* clock)
    : state_(std::make_shared<State>())
    , clock_(clock) {
    state_->mode = mode;
}

namespace {

// Suspends until the waiter ends; answers whether it was stopped.
QCoro::Task<bool> fakeWait(std::shared_ptr<void> state,
                           std::function<void(std::coroutine_handle<>)> suspend,
                           std::function<bool()> stopped) {
    // Named, not a temporary: GCC 12 destroys some temporaries of a co_await twice.
    FakeWait wait{std::move(state), std::move(suspend)};
    co_await wait;
    co_return stopped();
}

} // namespace

Sleep FakeSleeper::throwing() {
    auto state = state_;
    return [state](Duration duration, std::stop_token stop) -> QCoro::Task<void> {
        // The inner coroutine takes its values as parameters, which are copied into its frame.
        // Captures would live in the closure, which is destroyed once this full expression ends,
        // while the coroutine may still be suspended.
        return [](std::shared_ptr<State> state, Duration duration,
                  std::stop_token stop) -> QCoro::Task<void> {
            // Recorded before the stop check, so even a sleep that is cancelled at once appears in
            // requested.
            state->requested.push_back(duration);
            if (stop.stop_requested())
                throw Cancelled();
            if (state->mode == Mode::immediate)
                co_return;
            auto waiter = std::make_shared<Waiter>();
            // For example, after advance(100ms) a 50 ms sleep is due at 150 ms. A further
            // advance(30ms) leaves it waiting, and then advance(20ms) resumes it.
            waiter->end = state->elapsed + duration;
            state->waiters.push_back(waiter);
            // Lives only until this coroutine ends, so a later stop does nothing. A stop during
            // the wait resumes it on a later event loop turn, not inside request_stop.
            std::stop_callback onStop(stop, [waiter] {
                postToEventLoop([waiter] {
                    // An advance or releaseAll may already have resumed this wait.
                    if (waiter->ended)
                        return;
                    waiter->ended = true;
                    waiter->stopped = true;
                    waiter->handle.resume();
                });
            });
            // The callbacks are named: GCC 12 destroys lambda temporaries of a co_await
            // statement twice.
            std::function<void(std::coroutine_handle<>)> suspend =
                [waiter](std::coroutine_handle<> h) { waiter->handle = h; };
            std::function<bool()> stopped = [waiter] { return waiter->stopped; };
            const bool wasStopped =
                co_await fakeWait(waiter, std::move(suspend), std::move(stopped));
            if (wasStopped)
                throw Cancelled();
        }(state, duration, std::move(stop));
    };
}

Sleep FakeSleeper::returning() {
    Sleep inner = throwing();
    return [inner](Duration duration, std::stop_token stop) -> QCoro::Task<void> {
        // Only Cancelled is swallowed; any other exception from the inner sleep still propagates.
        return [](Sleep inner, Duration duration, std::stop_token stop) -> QCoro::Task<void> {
            try {
                co_await inner(duration, std::move(stop));
            } catch (const Cancelled&) {
            }
        }(inner, duration, std::move(stop));
    };
}

// A stopped wait still counts here until its posted resume has run on a later turn.
int FakeSleeper::waitingCount() const {
    return int(std::count_if(state_->waiters.begin(), state_->waiters.end(),
                             [](const auto& waiter) { return !waiter->ended; }));
}

void FakeSleeper::advance(Duration duration) {
    state_->elapsed += duration;
    if (clock_)
        clock_->advance(duration);
    // Iterates a copy, because resumed coroutines may start new sleeps that grow the list, and the
    // copy keeps each waiter alive while it runs. Sleeps started during this call are not in the
    // copy and wait for the next advance or releaseAll.
    auto due = state_->waiters;
    // Earliest end first, with ties in the order the sleeps began, so resumed code runs in
    // fake-time order.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a->end < b->end; });
    for (const auto& waiter : due) {
        if (waiter->ended || waiter->end > state_->elapsed || !waiter->handle)
            continue;
        waiter->ended = true;
        waiter->handle.resume();
    }
    // Drops every ended waiter, including stopped ones whose posted resume has already run.
    std::erase_if(state_->waiters, [](const auto& waiter) { return waiter->ended; });
}

void FakeSleeper::releaseAll() {
    // Unlike advance, this resumes in the order the sleeps began, whatever their ends, and leaves
    // the fake time and the clock unchanged.
    auto due = state_->waiters;
    for (const auto& waiter : due) {
        if (waiter->ended || !waiter->handle)
            continue;
        waiter->ended = true;
        waiter->handle.resume();
    }
    std::erase_if(state_->waiters, [](const auto& waiter) { return waiter->ended; });
}

// ---- Gate ----

struct Gate::State {
    bool open = false;
    std::vector<std::coroutine_handle<>> waiters;
};

Gate::Gate()
    : state_(std::make_shared<State>()) {}

bool Gate::isOpen() const {
    return state_->open;
}

int Gate::waitingCount() const {
    return int(state_->waiters.size());
}

void Gate::open() {
    // The local copy keeps the state alive even if a resumed coroutine destroys this Gate.
    auto state = state_;
    state->open = true;
    // clear leaves the moved-from vector certainly empty, so waitingCount is zero while the
    // handles resume. Waits made during the resumes pass straight through, because open is already
    // set.
    auto waiting = std::move(state->waiters);
    state->waiters.clear();
    for (auto handle : waiting)
        handle.resume();
}

namespace {

QCoro::Task<void> waitAtGate(std::shared_ptr<Gate::State> state) {
    // An open gate lets the caller through without suspending.
    if (state->open)
        co_return;
    // Named, not a braced temporary: GCC 12 destroys braced temporaries of a co_await
    // statement twice.
    FakeWait wait{state, [state](std::coroutine_handle<> h) { state->waiters.push_back(h); }};
    co_await wait;
}

} // namespace

QCoro::Task<void> Gate::wait() {
    return waitAtGate(state_);
}

// ---- FakeTransport ----

void FakeTransport::answer(int status, QByteArray body, HTTPHeaders headers) {
    // Queued behind earlier answers and failures; send takes them from the front.
    answers_.push_back(HTTPResponse{status, std::move(headers), std::move(body)});
}

void FakeTransport::answerJson(int status, const char* json, HTTPHeaders headers) {
    // Appended after the caller's headers, so a Content-Type passed in stays and a second one
    // follows it.
    headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    answer(status, QByteArray(json), std::move(headers));
}

void FakeTransport::fail(TransportError error) {
    answers_.push_back(std::move(error));
}

namespace {

// Ends on a later turn of the event loop.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        postToEventLoop([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<HTTPResponse> FakeTransport::send(HTTPRequest request, std::stop_token stop) {
    // A send that is stopped before it starts throws without being recorded or using up an answer.
    if (stop.stop_requested())
        throw Cancelled();
    requests_.append(request);
    // Used only when there is neither a queued answer nor a handler, after the test has already
    // been failed.
    Answer next = TransportError(TransportError::Kind::other, u"no answer queued"_s);
    // The queue wins; the handler is asked only once the queue is empty.
    if (!answers_.empty()) {
        next = std::move(answers_.front());
        answers_.pop_front();
    } else if (handler_) {
        next = handler_(request);
    } else {
        ADD_FAILURE() << "unexpected request: " << request.method.constData() << ' '
                      << request.url.text().toStdString();
    }
    // The gate is read now, so a later holdAnswersAt does not affect this send. No stop callback
    // is registered, so a stop while held takes effect only after the gate opens.
    Gate* gate = gate_;
    if (gate)
        co_await gate->wait();
    // Even without a gate, the answer is never delivered within the send call itself.
    NextTurn nextTurn;
    co_await nextTurn;
    if (stop.stop_requested())
        throw Cancelled();
    if (auto* error = std::get_if<TransportError>(&next))
        throw *error;
    co_return std::get<HTTPResponse>(std::move(next));
}

} // namespace pellans::test
