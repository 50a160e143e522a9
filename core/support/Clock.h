#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <stop_token>

namespace pellans {

// The current date and time; injected everywhere so tests control it.
using Clock = std::function<QDateTime()>;

using Duration = std::chrono::milliseconds;

// Waits for a duration. The injected kinds differ in how they treat cancellation: see
// sleepFor and sleepOrThrow.
using Sleep = std::function<QCoro::Task<void>(Duration, std::stop_token)>;

// The system clock.
QDateTime systemNow();

// Waits on a clock that keeps counting while the computer sleeps. Answers true when the
// whole duration passed and false when the stop token was triggered first (before or
// during the wait); never throws. A stopped wait returns on a later turn of the event
// loop, never inside request_stop().
QCoro::Task<bool> sleepFor(Duration duration, std::stop_token stop);

// Like sleepFor, but a stopped wait throws Cancelled.
QCoro::Task<void> sleepOrThrow(Duration duration, std::stop_token stop);

// Like sleepFor, but a stopped wait simply returns early.
QCoro::Task<void> sleepOrReturn(Duration duration, std::stop_token stop);

} // namespace pellans
