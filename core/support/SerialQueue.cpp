#include "core/support/SerialQueue.h"

#include "core/support/EventLoop.h"

namespace pellans {

struct SerialQueue::Impl {
    std::deque<Job> waiting;
    // A drain is scheduled or running; stays set until the queue is empty again.
    bool draining = false;
};

SerialQueue::SerialQueue()
    : impl_(std::make_shared<Impl>()) {}

bool SerialQueue::isIdle() const noexcept {
    return !impl_->draining && impl_->waiting.empty();
}

std::size_t SerialQueue::waitingCount() const noexcept {
    return impl_->waiting.size();
}

void SerialQueue::push(Job job) {
    impl_->waiting.push_back(std::move(job));
    if (impl_->draining)
        return;
    impl_->draining = true;
    postToEventLoop([impl = impl_] { drain(impl); });
}

QCoro::Task<void> SerialQueue::drain(std::shared_ptr<Impl> impl) {
    while (!impl->waiting.empty()) {
        Job job = std::move(impl->waiting.front());
        impl->waiting.pop_front();
        // runJob catches everything the job throws.
        co_await job();
    }
    impl->draining = false;
}

} // namespace pellans
