#pragma once

#include "app/notchgeometry/NotchAnimations.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <array>
#include <functional>
#include <variant>

namespace pellans {

// Seconds on a clock that never runs backwards; injected so that tests move time by hand.
using MonotonicClock = std::function<double()>;

// The process's steady clock, in seconds since an arbitrary start.
MonotonicClock steadyClock();

// How a value travels to a new target: at once, along a spring, or along a cubic timing
// curve, optionally after a delay. A plain value; every computation is in closed form, so a
// value's state at any instant follows from its start alone.
class Animation {
public:
    // A damped spring. `response` is the period of the undamped oscillation in seconds
    // (stiffness follows from omega = 2 pi / response); `dampingFraction` 1 is critical
    // damping, below 1 it overshoots, above 1 it creeps.
    struct Spring {
        double response = 0.55;
        double dampingFraction = 0.825;
        friend bool operator==(const Spring&, const Spring&) = default;
    };
    // A cubic Bézier easing from (0, 0) to (1, 1) with control points (x1, y1), (x2, y2),
    // over `duration` seconds.
    struct TimingCurve {
        double x1 = 0;
        double y1 = 0;
        double x2 = 1;
        double y2 = 1;
        double duration = 0;
        friend bool operator==(const TimingCurve&, const TimingCurve&) = default;
    };
    struct Immediate {
        friend bool operator==(const Immediate&, const Immediate&) = default;
    };

    Animation() = default;

    static Animation immediate() { return Animation(Immediate{}); }
    static Animation spring(double response, double dampingFraction) {
        return Animation(Spring{response, dampingFraction});
    }
    static Animation timingCurve(double x1, double y1, double x2, double y2, double duration) {
        return Animation(TimingCurve{x1, y1, x2, y2, duration});
    }
    static Animation linear(double duration) { return timingCurve(0, 0, 1, 1, duration); }
    static Animation easeIn(double duration) { return timingCurve(0.42, 0, 1, 1, duration); }
    static Animation easeOut(double duration) { return timingCurve(0, 0, 0.58, 1, duration); }
    static Animation easeInOut(double duration) { return timingCurve(0.42, 0, 0.58, 1, duration); }

    // The same animation, starting `seconds` later (the value stands still meanwhile).
    Animation delayed(double seconds) const;
    // The same animation, or an immediate change when the user asked for reduced motion.
    Animation orImmediate(bool reduceMotion) const { return reduceMotion ? immediate() : *this; }

    bool isImmediate() const { return std::holds_alternative<Immediate>(kind_); }
    double delay() const { return delay_; }
    const std::variant<Immediate, Spring, TimingCurve>& kind() const { return kind_; }

    friend bool operator==(const Animation&, const Animation&) = default;

private:
    template <typename Kind>
    explicit Animation(Kind kind)
        : kind_(kind) {}

    std::variant<Immediate, Spring, TimingCurve> kind_ = Immediate{};
    double delay_ = 0;
};

// One of the Notch's shared timings (focus, menu, row) as an animation.
Animation animation(const NotchAnimation& shared);

// The eased progress (0 to 1) of a cubic timing curve at linear progress `x` in [0, 1].
double timingCurveProgress(const Animation::TimingCurve& curve, double x);

// One number on its way to a target. Retargeting starts the new animation from the value
// and velocity of that moment, so a spring interrupted mid-flight carries on smoothly.
class AnimatedValue {
public:
    explicit AnimatedValue(double value = 0)
        : from_(value)
        , target_(value) {}

    // Sends the value to `target` from time `now`.
    void animateTo(double target, const Animation& animation, double now);
    // Puts the value at `value`, at rest, at once.
    void jumpTo(double value);

    double target() const { return target_; }
    double value(double now) const;
    // Units per second.
    double velocity(double now) const;
    // The instant from which the value rests at its target.
    double settleTime() const { return settleTime_; }
    bool isSettled(double now) const { return now >= settleTime_; }

private:
    // The distance to the target and its rate of change, `elapsed` seconds into the motion.
    std::array<double, 2> offset(double elapsed) const;

    Animation animation_;
    double start_ = 0;
    double from_ = 0;
    double fromVelocity_ = 0;
    double target_ = 0;
    double settleTime_ = 0;
};

// How a value of type T splits into numbers that animate one by one.
template <typename T>
struct AnimatableParts;

template <>
struct AnimatableParts<double> {
    static constexpr int count = 1;
    static std::array<double, 1> split(double v) { return {v}; }
    static double join(const std::array<double, 1>& p) { return p[0]; }
};

template <>
struct AnimatableParts<QPointF> {
    static constexpr int count = 2;
    static std::array<double, 2> split(QPointF p) { return {p.x(), p.y()}; }
    static QPointF join(const std::array<double, 2>& p) { return {p[0], p[1]}; }
};

template <>
struct AnimatableParts<QRectF> {
    static constexpr int count = 4;
    static std::array<double, 4> split(const QRectF& r) {
        return {r.x(), r.y(), r.width(), r.height()};
    }
    static QRectF join(const std::array<double, 4>& p) { return {p[0], p[1], p[2], p[3]}; }
};

// A point or rectangle animated component by component with one animation.
template <typename T>
class Animated {
    using Parts = AnimatableParts<T>;

public:
    explicit Animated(const T& value = T()) { jumpTo(value); }

    void animateTo(const T& target, const Animation& animation, double now) {
        const auto targets = Parts::split(target);
        for (int i = 0; i < Parts::count; ++i)
            parts_[i].animateTo(targets[i], animation, now);
    }
    void jumpTo(const T& value) {
        const auto values = Parts::split(value);
        for (int i = 0; i < Parts::count; ++i)
            parts_[i].jumpTo(values[i]);
    }
    T value(double now) const {
        std::array<double, Parts::count> values{};
        for (int i = 0; i < Parts::count; ++i)
            values[i] = parts_[i].value(now);
        return Parts::join(values);
    }
    T target() const {
        std::array<double, Parts::count> values{};
        for (int i = 0; i < Parts::count; ++i)
            values[i] = parts_[i].target();
        return Parts::join(values);
    }
    double settleTime() const {
        double latest = parts_[0].settleTime();
        for (const auto& part : parts_)
            latest = std::max(latest, part.settleTime());
        return latest;
    }
    bool isSettled(double now) const { return now >= settleTime(); }

private:
    std::array<AnimatedValue, Parts::count> parts_;
};

// One stop of a keyframe track: the value reached `duration` seconds after the previous
// stop, and how it gets there.
struct Keyframe {
    enum class Kind {
        // A smooth curve through the stops (a cubic Hermite spline whose slope at each inner
        // stop follows its neighbours; it starts and ends at rest).
        cubic,
        linear,
    };
    Kind kind = Kind::cubic;
    double value = 0;
    double duration = 0;
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// A value that passes through fixed stops over time, starting from `initial`.
class KeyframeTrack {
public:
    KeyframeTrack(double initial, QList<Keyframe> keyframes);

    double value(double elapsed) const;
    double duration() const;

private:
    double initial_ = 0;
    QList<Keyframe> keyframes_;
    QList<double> times_;  // the instant of each stop, from the start
    QList<double> slopes_; // the slope at each stop; index 0 is the start
};

// A keyframe track played from a given instant: it rests at the track's initial value
// until it is started, and again once it has run through.
class KeyframePlayer {
public:
    explicit KeyframePlayer(KeyframeTrack track)
        : track_(std::move(track)) {}

    // (Re)starts the track at `now`.
    void start(double now) {
        start_ = now;
        running_ = true;
    }
    // Returns to the initial value at once.
    void stop() { running_ = false; }
    double value(double now) const;
    double endTime() const { return running_ ? start_ + track_.duration() : start_; }
    bool isSettled(double now) const { return !running_ || now >= endTime(); }

private:
    KeyframeTrack track_;
    double start_ = 0;
    bool running_ = false;
};

} // namespace pellans
