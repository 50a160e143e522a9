#pragma once

#include "core/support/SharedTask.h"

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>

namespace pellans {

// Runs coroutine jobs one at a time, in the order they were enqueued.
//
// enqueue() never starts a job itself: the first job starts on a later turn of the event
// loop, so the caller can keep the returned handle before anything runs (coroutines
// start as soon as they are called). Each job's value or error reaches only the
// awaiters of its own handle; a failing job does not stop the queue.
class SerialQueue {
public:
    SerialQueue();

    template <typename T>
    SharedTask<T> enqueue(std::function<QCoro::Task<T>()> job) {
        Promise<T> promise;
        push([job = std::move(job), promise]() { return runJob<T>(job, promise); });
        return promise.task();
    }

    // Nothing is running and nothing waits.
    bool isIdle() const noexcept;
    // Jobs enqueued and not yet started.
    std::size_t waitingCount() const noexcept;

private:
    using Job = std::function<QCoro::Task<void>()>;
    struct Impl;

    template <typename T>
    static QCoro::Task<void> runJob(std::function<QCoro::Task<T>()> job, Promise<T> promise) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await job();
                promise.setDone();
            } else {
                promise.setValue(co_await job());
            }
        } catch (...) {
            promise.setError(std::current_exception());
        }
    }

    void push(Job job);
    static QCoro::Task<void> drain(std::shared_ptr<Impl> impl);

    std::shared_ptr<Impl> impl_;
};

} // namespace pellans
