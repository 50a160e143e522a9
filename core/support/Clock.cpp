#include "core/support/Clock.h"

#include "core/support/Error.h"
#include "core/support/EventLoop.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <coroutine>
#include <memory>
#include <optional>

namespace pellans {

QDateTime systemNow() {
    return QDateTime::currentDateTimeUtc();
}

namespace {

// A one-shot timer on CLOCK_BOOTTIME, which keeps counting while the computer is
// suspended (Qt's timers stop with the monotonic clock).
class BootTimer {
public:
    BootTimer(Duration duration, std::function<void()> fired) {
        fd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ < 0) {
            // Without a timer descriptor there is nothing to wait on: fire at once
            // rather than never.
            postToEventLoop(std::move(fired));
            return;
        }
        const auto count = duration.count() < 1 ? 1 : duration.count();
        itimerspec spec{};
        spec.it_value.tv_sec = time_t(count / 1000);
        spec.it_value.tv_nsec = long((count % 1000) * 1'000'000);
        ::timerfd_settime(fd_, 0, &spec, nullptr);
        notifier_ = std::make_unique<QSocketNotifier>(qintptr(fd_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this, fired = std::move(fired)] {
                             notifier_->setEnabled(false);
                             fired();
                         });
    }

    ~BootTimer() {
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }

    BootTimer(const BootTimer&) = delete;
    BootTimer& operator=(const BootTimer&) = delete;

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

class SleepAwaiter {
public:
    SleepAwaiter(Duration duration, std::stop_token stop)
        : duration_(duration)
        , stop_(std::move(stop))
        , shared_(std::make_shared<Shared>()) {}

    bool await_ready() const noexcept { return stop_.stop_requested() || duration_.count() <= 0; }

    void await_suspend(std::coroutine_handle<> handle) {
        shared_->handle = handle;
        std::weak_ptr<Shared> weak = shared_;
        // The timer is destroyed with this awaiter once the sleeper goes on, so the
        // sleeper must not go on inside the timer's own notification.
        timer_ = std::make_unique<BootTimer>(duration_, [weak] {
            postToEventLoop([weak] {
                if (auto shared = weak.lock())
                    shared->finish(false);
            });
        });
        // request_stop() may come from anywhere; the sleeper goes on on a later turn.
        stopCallback_ = std::make_unique<StopCallback>(stop_, [weak] {
            postToEventLoop([weak] {
                if (auto shared = weak.lock())
                    shared->finish(true);
            });
        });
    }

    // True when the whole duration passed.
    bool await_resume() const noexcept {
        if (!shared_->handle)
            return !stop_.stop_requested();
        return !shared_->stopped;
    }

private:
    struct Shared {
        std::coroutine_handle<> handle;
        bool finished = false;
        bool stopped = false;
        void finish(bool byStop) {
            if (finished)
                return;
            finished = true;
            stopped = byStop;
            handle.resume();
        }
    };

    Duration duration_;
    std::stop_token stop_;
    std::shared_ptr<Shared> shared_;
    using StopCallback = std::stop_callback<std::function<void()>>;
    // Held by pointer: the awaiter is moved into the coroutine before it suspends.
    std::unique_ptr<BootTimer> timer_;
    std::unique_ptr<StopCallback> stopCallback_;
};

} // namespace

QCoro::Task<bool> sleepFor(Duration duration, std::stop_token stop) {
    // Named, not a temporary: GCC 12 destroys some temporaries of a co_await twice.
    SleepAwaiter awaiter(duration, std::move(stop));
    co_return co_await std::move(awaiter);
}

QCoro::Task<void> sleepOrThrow(Duration duration, std::stop_token stop) {
    const bool slept = co_await sleepFor(duration, std::move(stop));
    if (!slept)
        throw Cancelled();
}

QCoro::Task<void> sleepOrReturn(Duration duration, std::stop_token stop) {
    co_await sleepFor(duration, stop);
}

} // namespace pellans
