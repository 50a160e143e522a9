#include "tests/testsupport/Async.h"

namespace pellans::test {

void settle() {
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace pellans::test
