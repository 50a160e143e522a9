/*
 * Delays each trim on a single-shot coarse timer, so repeated requests collapse into one trim
 * `delay` after the last; flush brings it forward and cancel drops it.
 */
#include "app/shell/HeapTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pellans::shell {

HeapTrim::HeapTrim(Trim trim, QObject* parent)
    : QObject(parent)
    , trim_(trim ? std::move(trim) : Trim(&HeapTrim::trimSystemHeap)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    timer_.setInterval(delay);
    connect(&timer_, &QTimer::timeout, this, [this] { trim_(); });
}

void HeapTrim::schedule() {
    timer_.start();
}

void HeapTrim::cancel() {
    timer_.stop();
}

void HeapTrim::flush() {
    if (!timer_.isActive())
        return;
    timer_.stop();
    trim_();
}

void HeapTrim::trimSystemHeap() {
#if defined(__GLIBC__)
    // A pad of zero keeps nothing spare at the heap's top; elsewhere this does nothing.
    malloc_trim(0);
#endif
}

} // namespace pellans::shell
