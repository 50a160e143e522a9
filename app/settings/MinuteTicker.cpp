#include "app/settings/MinuteTicker.h"

namespace pellans {

MinuteTicker::MinuteTicker(Clock now, Mode mode, QObject* parent)
    : QObject(parent)
    , now_(std::move(now))
    , mode_(mode) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &MinuteTicker::fire);
    schedule();
}

void MinuteTicker::fire() {
    Q_EMIT ticked();
    schedule();
}

qint64 MinuteTicker::untilNextMinute(const QDateTime& now) {
    constexpr qint64 minute = 60'000;
    const qint64 into = now.toMSecsSinceEpoch() % minute;
    // Dates before the epoch leave a negative remainder.
    return minute - (into < 0 ? into + minute : into);
}

void MinuteTicker::schedule() {
    if (mode_ != Mode::automatic)
        return;
    // Re-read at every tick: the clock may have jumped (sleep, a changed time) meanwhile.
    timer_.start(int(untilNextMinute(now())));
}

} // namespace pellans
