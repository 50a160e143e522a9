#pragma once

#include "core/support/EventLoop.h"

#include <QCoroTask>
#include <QList>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellans {

// Awaits started tasks (they run side by side from the moment they were called) and
// answers their values in the order of the list. Every task is awaited to its end; then
// the first error, in list order, is rethrown.
template <typename T>
QCoro::Task<QList<T>> whenAll(std::vector<QCoro::Task<T>> tasks) {
    QList<T> values;
    values.reserve(qsizetype(tasks.size()));
    std::exception_ptr firstError;
    for (auto& task : tasks) {
        try {
            values.append(co_await std::move(task));
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return values;
}

inline QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks) {
    std::exception_ptr firstError;
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

// Runs jobs with at most `limit` of them in flight and hands their results out in the
// order they finish. A job's error is rethrown by the next() that hands out its result.
//
//     BoundedGroup<Result> group(4);
//     for (auto& thread : threads) group.add([=] { return send(thread); });
//     while (auto result = co_await group.next()) { ... }
template <typename T>
class BoundedGroup {
public:
    explicit BoundedGroup(int limit)
        : state_(std::make_shared<State>()) {
        state_->limit = limit < 1 ? 1 : limit;
    }

    // Starts the job at once when a slot is free, otherwise when one frees up.
    void add(std::function<QCoro::Task<T>()> job) {
        state_->waiting.push_back(std::move(job));
        startWaiting(state_);
    }

    // Forgets the jobs that have not started; running ones go on.
    void dropWaiting() { state_->waiting.clear(); }

    int runningCount() const noexcept { return state_->running; }
    bool isEmpty() const noexcept {
        return state_->running == 0 && state_->waiting.empty() && state_->finished.empty();
    }

    // The next result in finishing order; nothing once every job has been handed out.
    QCoro::Task<std::optional<T>> next() { return nextOf(state_); }

private:
    struct Finished {
        std::optional<T> value;
        std::exception_ptr error;
    };

    struct State {
        int limit = 1;
        int running = 0;
        std::deque<std::function<QCoro::Task<T>()>> waiting;
        std::deque<Finished> finished;
        std::coroutine_handle<> consumer;
    };

    struct Arrival {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->consumer = handle; }
        void await_resume() const noexcept {}
    };

    static void startWaiting(const std::shared_ptr<State>& state) {
        while (state->running < state->limit && !state->waiting.empty()) {
            auto job = std::move(state->waiting.front());
            state->waiting.pop_front();
            ++state->running;
            run(std::move(job), state);
        }
    }

    static QCoro::Task<void> run(std::function<QCoro::Task<T>()> job,
                                 std::shared_ptr<State> state) {
        Finished finished;
        try {
            finished.value.emplace(co_await job());
        } catch (...) {
            finished.error = std::current_exception();
        }
        state->finished.push_back(std::move(finished));
        --state->running;
        startWaiting(state);
        if (auto consumer = std::exchange(state->consumer, {}))
            consumer.resume();
    }

    static QCoro::Task<std::optional<T>> nextOf(std::shared_ptr<State> state) {
        while (state->finished.empty()) {
            if (state->running == 0 && state->waiting.empty())
                co_return std::nullopt;
            Arrival arrival{state}; // named: GCC 12 mishandles some co_await temporaries
            co_await arrival;
        }
        Finished finished = std::move(state->finished.front());
        state->finished.pop_front();
        if (finished.error)
            std::rethrow_exception(finished.error);
        co_return std::move(finished.value);
    }

    std::shared_ptr<State> state_;
};

} // namespace pellans
