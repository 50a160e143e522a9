#pragma once

// Counts the timers of the main thread's event loop, by the objects that own them. Qt tells
// the census of every object made and destroyed once install() has run (its hooks for
// debugging tools), and the event dispatcher lists each object's running timers.

#include <QList>
#include <QString>

#include <chrono>

struct QMetaObject;

class QObject;

namespace pellans::test {

struct RunningTimer {
    // The owner's class, and its object name when it has one.
    QString owner;
    std::chrono::milliseconds interval{0};
};

// Time since main() began.
std::chrono::milliseconds sinceProcessStart();

class TimerCensus {
public:
    // Starts following objects; call before the application's objects are made.
    static void install();
    // The timers of the main thread that run now, of every object made since install().
    static QList<RunningTimer> running();
    // The live objects of a class (or derived from it), made since install().
    static QList<QObject*> objectsOf(const QMetaObject& type);
};

} // namespace pellans::test
