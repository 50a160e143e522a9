#pragma once

#include "app/notch/Animation.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QScreen;

namespace pellans {

// The one source of animation frames: a timer at the screen's refresh rate that runs only
// while something moves. Whoever starts a motion says when it settles (`runUntil`); each
// tick emits `frame` for the views to repaint, and the tick that finds the clock past the
// last settle time emits a final frame and stops the timer. Nothing runs while nothing
// moves.
class FrameDriver : public QObject {
    Q_OBJECT

public:
    explicit FrameDriver(MonotonicClock clock = steadyClock(), QObject* parent = nullptr);

    // The injected clock's reading.
    double now() const { return clock_(); }

    // Keeps frames coming until the clock reaches `time`; an earlier time than one already
    // asked for changes nothing.
    void runUntil(double time);

    // Sends a value to a target from now and keeps frames coming until it settles.
    template <typename Value, typename Target>
    void animate(Value& value, const Target& target, const Animation& animation) {
        value.animateTo(target, animation, now());
        runUntil(value.settleTime());
    }
    // Starts a keyframe track now and keeps frames coming until it ends.
    void play(KeyframePlayer& player) {
        player.start(now());
        runUntil(player.endTime());
    }

    // Frames are timed to this screen's refresh rate (the primary screen's by default).
    void setScreen(QScreen* screen);

    bool isRunning() const { return timer_.isActive(); }
    // The timer's interval in milliseconds.
    int interval() const { return timer_.interval(); }

    // One frame: what the timer calls; tests call it after moving their clock.
    void tick();

Q_SIGNALS:
    void frame();

private:
    void updateInterval();

    MonotonicClock clock_;
    QTimer timer_;
    QPointer<QScreen> screen_;
    double until_ = 0;
};

} // namespace pellans
