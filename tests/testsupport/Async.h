#pragma once

#include "tests/testsupport/Printers.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace pellans::test {

// Runs the posted work of the event loop until nothing is left (a bounded number of rounds).
void settle();

// Runs the event loop in short slices until the condition holds; its last answer. The limit
// only keeps a fault from hanging the program, or bounds how soon something must happen.
bool processUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::seconds(5));

namespace detail {

template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task,
                          std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>& value,
                          std::exception_ptr& error, bool& done, QEventLoop& loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value = true;
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

// Runs the event loop until the task has finished and answers its value (or rethrows).
// A task that never finishes fails the test after a safety limit instead of hanging; a
// test must never rely on that limit.
template <typename T>
T run(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    auto collector = detail::collect<T>(std::move(task), value, error, done, loop);
    if (!done) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(std::chrono::seconds(20));
        loop.exec();
    }
    if (!done) {
        ADD_FAILURE() << "the task did not finish";
        throw std::runtime_error("the task did not finish");
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace pellans::test
