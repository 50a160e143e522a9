#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace pellans::shell {

// Hands the heap that the program has freed back to the system. The allocator keeps freed
// memory for later use, so the figures of an always-running program stay at its busiest
// moment (the open Notch's cards, the Settings window) unless it is told otherwise. A trim
// runs once, a moment after it is asked for: after the fold's animation, never on its frames.
class HeapTrim : public QObject {
    Q_OBJECT

public:
    using Trim = std::function<void()>;

    // Long enough for a fold's animation to have ended.
    static constexpr std::chrono::milliseconds delay{2000};

    // `trim` unset: the C library's own (nothing where there is none).
    explicit HeapTrim(Trim trim = {}, QObject* parent = nullptr);

    // Trims `delay` from now; asking again before then moves the trim later.
    void schedule();
    // Drops a trim that is waiting.
    void cancel();
    bool isScheduled() const { return timer_.isActive(); }
    // Trims now when a trim waits.
    void flush();

    // Gives back what the C library's allocator keeps unused.
    static void trimSystemHeap();

private:
    Trim trim_;
    QTimer timer_;
};

} // namespace pellans::shell
