/*
 * Queues work for a later event-loop turn: on the application object when one exists, else on a
 * zero-delay timer.
 */
#include "core/support/EventLoop.h"

#include <QCoreApplication>
#include <QTimer>

namespace pellans {

void postToEventLoop(std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
        return;
    }
    QTimer::singleShot(0, std::move(work));
}

} // namespace pellans
