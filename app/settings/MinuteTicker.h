#pragma once

#include "core/support/Clock.h"

#include <QObject>
#include <QTimer>

namespace pellans {

// Tells the views that show a time "ago" to read the clock again, at the start of every
// minute of that clock. One is shared by every such view of the Settings window, so they all
// move on together. A manual ticker never schedules itself: tests call fire().
class MinuteTicker : public QObject {
    Q_OBJECT

public:
    enum class Mode { automatic, manual };

    explicit MinuteTicker(Clock now, Mode mode = Mode::automatic, QObject* parent = nullptr);

    // The clock the views read; the ticker's minutes are its minutes.
    QDateTime now() const { return now_ ? now_() : QDateTime::currentDateTimeUtc(); }
    const Clock& clock() const { return now_; }

    // Emits `ticked`, then (automatic only) waits for the next minute boundary again.
    void fire();

    // Milliseconds from `now` to the next whole minute since the epoch: 60,000 on a
    // boundary itself, so a tick never repeats the minute it just marked.
    static qint64 untilNextMinute(const QDateTime& now);

    bool isScheduled() const { return timer_.isActive(); }

Q_SIGNALS:
    void ticked();

private:
    void schedule();

    Clock now_;
    Mode mode_;
    QTimer timer_;
};

} // namespace pellans
