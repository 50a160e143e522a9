#include "tests/e2e/TimerCensus.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QThread>

#include <mutex>

// Qt's hooks for debugging tools (qhooks_p.h): slot 3 is called with every new object, slot
// 4 with every object about to go.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace pellans::test {

namespace {

constexpr int addObjectHook = 3;
constexpr int removeObjectHook = 4;

// Objects are made and destroyed on the network's threads too, and after main() returns:
// the lock and the set stay to the very end.
std::mutex& lock() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

QSet<QObject*>& objects() {
    static auto* live = new QSet<QObject*>;
    return *live;
}

void added(QObject* object) {
    const std::lock_guard guard(lock());
    objects().insert(object);
}

void removed(QObject* object) {
    const std::lock_guard guard(lock());
    objects().remove(object);
}

} // namespace

namespace {

QElapsedTimer& processClock() {
    static QElapsedTimer clock;
    return clock;
}

} // namespace

std::chrono::milliseconds sinceProcessStart() {
    return std::chrono::milliseconds(processClock().elapsed());
}

void TimerCensus::install() {
    processClock().start();
    qtHookData[addObjectHook] = reinterpret_cast<quintptr>(&added);
    qtHookData[removeObjectHook] = reinterpret_cast<quintptr>(&removed);
}

QList<RunningTimer> TimerCensus::running() {
    QList<RunningTimer> timers;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return timers;
    // Held throughout: no object can go while it is looked at.
    const std::lock_guard guard(lock());
    for (QObject* object : std::as_const(objects())) {
        if (object->thread() != QCoreApplication::instance()->thread())
            continue;
        const QList<QAbstractEventDispatcher::TimerInfo> infos =
            dispatcher->registeredTimers(object);
        for (const QAbstractEventDispatcher::TimerInfo& info : infos) {
            QString owner = QString::fromLatin1(object->metaObject()->className());
            if (!object->objectName().isEmpty())
                owner += QLatin1Char(' ') + object->objectName();
            if (QObject* parent = object->parent())
                owner +=
                    QLatin1String(" in ") + QString::fromLatin1(parent->metaObject()->className());
            timers.append(RunningTimer{owner, std::chrono::milliseconds(info.interval)});
        }
    }
    return timers;
}

QList<QObject*> TimerCensus::objectsOf(const QMetaObject& type) {
    QList<QObject*> found;
    const std::lock_guard guard(lock());
    for (QObject* object : std::as_const(objects())) {
        if (object->thread() == QCoreApplication::instance()->thread() &&
            object->metaObject()->inherits(&type))
            found.append(object);
    }
    return found;
}

} // namespace pellans::test
