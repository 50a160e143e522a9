/*
 * Drives the Qt event loop for tests, either for a fixed number of flushing rounds or by polling
 * until a condition holds or a deadline passes.
 */
#include "tests/testsupport/Async.h"

#include <QDeadlineTimer>

namespace pellans::test {

void settle() {
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool processUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Checked once more, so a condition met during the last slice still counts.
    return condition();
}

} // namespace pellans::test
