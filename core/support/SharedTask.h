#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace pellans {

template <typename T>
class Promise;

namespace detail {

template <typename T>
struct SharedState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    bool done() const noexcept { return value.has_value() || error != nullptr; }

    void resumeWaiters() {
        // A resumed waiter may add new waiters (they see the result at once) or drop the
        // last handle to this state; the local copy keeps the vector alive meanwhile.
        auto waiting = std::move(waiters);
        waiters.clear();
        for (auto handle : waiting)
            handle.resume();
    }
};

} // namespace detail

// The result of one coroutine that any number of coroutines can await, before or after
// it finished. Awaiting gives each waiter a copy of the value, or rethrows the error.
// The coroutine runs to its end even when every handle has been dropped.
template <typename T = void>
class SharedTask {
public:
    using State = detail::SharedState<T>;

    SharedTask() = default;

    // Takes over a started task; its result is shared by every copy of this handle.
    explicit SharedTask(QCoro::Task<T> task)
        : state_(std::make_shared<State>()) {
        drive(std::move(task), state_);
    }

    bool isValid() const noexcept { return state_ != nullptr; }
    bool isDone() const noexcept { return state_ && state_->done(); }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done(); }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            T await_resume() const {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return *state->value;
            }
        };
        return Awaiter{state_};
    }

    friend bool operator==(const SharedTask& a, const SharedTask& b) noexcept {
        return a.state_ == b.state_;
    }

private:
    friend class Promise<T>;
    explicit SharedTask(std::shared_ptr<State> state)
        : state_(std::move(state)) {}

    // The returned task is dropped at once: the coroutine then owns itself and ends on
    // its own, holding the wrapped task and the state until it has finished.
    static QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value = true;
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->resumeWaiters();
    }

    std::shared_ptr<State> state_;
};

// The settable side of a SharedTask, for results that come from outside a coroutine.
template <typename T = void>
class Promise {
public:
    Promise()
        : state_(std::make_shared<typename SharedTask<T>::State>()) {}

    SharedTask<T> task() const { return SharedTask<T>(state_); }
    bool isDone() const noexcept { return state_->done(); }

    template <typename U = T>
    requires(!std::is_void_v<U>) void setValue(U value) {
        if (state_->done())
            return;
        const auto state = state_; // a resumed waiter may drop this promise
        state->value.emplace(std::move(value));
        state->resumeWaiters();
    }

    void setDone() requires std::is_void_v<T> {
        if (state_->done())
            return;
        const auto state = state_;
        state->value = true;
        state->resumeWaiters();
    }

    void setError(std::exception_ptr error) {
        if (state_->done())
            return;
        const auto state = state_;
        state->error = std::move(error);
        state->resumeWaiters();
    }

private:
    std::shared_ptr<typename SharedTask<T>::State> state_;
};

} // namespace pellans
