/*
 * Evaluates animated values as pure functions of time instead of stepping frames. AnimatedValue
 * stores its start time, start value and velocity, target and settle time, and computes easing
 * curves or closed-form damped springs on demand. Retargeting captures the current value and
 * velocity, so a new motion continues from where the old one was. KeyframeTrack chains linear or
 * cubic Hermite segments with Catmull-Rom slopes, and KeyframePlayer plays a track from a start
 * time.
 */
#include "app/notch/Animation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace pellans {

MonotonicClock steadyClock() {
    return [] {
        using namespace std::chrono;
        // Seconds as a double since the steady clock's epoch; only differences between readings
        // matter.
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

Animation Animation::delayed(double seconds) const {
    Animation copy = *this;
    // Delays accumulate and negative amounts are ignored: delayed(0.2).delayed(-1) still waits 0.2
    // s.
    copy.delay_ += std::max(0.0, seconds);
    return copy;
}

Animation animation(const NotchAnimation& shared) {
    // Milliseconds to seconds: 250 gives 0.25.
    const double seconds = shared.durationMs / 1000.0;
    switch (shared.curve) {
    case NotchAnimation::Curve::easeInOut:
        return Animation::easeInOut(seconds);
    case NotchAnimation::Curve::easeOut:
        return Animation::easeOut(seconds);
    }
    // Reached only when the curve holds a value outside the listed cases.
    return Animation::easeInOut(seconds);
}

namespace {

// The x or y coordinate of a cubic Bézier from 0 to 1 with inner controls a and b.
double bezier(double a, double b, double s) {
    const double r = 1 - s;
    // Bernstein form with endpoints 0 and 1: with a = 0.42, b = 0.58 and s = 0.5 this gives 0.1575
    // + 0.2175 + 0.125 = 0.5.
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

double bezierSlope(double a, double b, double s) {
    const double r = 1 - s;
    // The derivative of bezier with respect to s, used as Newton's slope.
    return 3 * r * r * a + 6 * r * s * (b - a) + 3 * s * s * (1 - b);
}

// How far a spring is from its target, and how fast that distance changes, `t` seconds
// after it started at distance d0 with velocity v0.
struct SpringMotion {
    double omega = 0; // 2 pi / response
    double zeta = 1;  // damping fraction
    double d0 = 0;
    double v0 = 0;

    std::array<double, 2> at(double t) const {
        // Underdamped: the motion oscillates at omegaD inside an envelope decaying at sigma; b is
        // chosen so that d and v at t = 0 equal d0 and v0.
        if (zeta < 1) {
            const double sigma = zeta * omega;
            const double omegaD = omega * std::sqrt(1 - zeta * zeta);
            const double b = (v0 + sigma * d0) / omegaD;
            const double decay = std::exp(-sigma * t);
            const double c = std::cos(omegaD * t);
            const double s = std::sin(omegaD * t);
            const double d = decay * (d0 * c + b * s);
            const double v =
                decay * ((b * omegaD - sigma * d0) * c - (d0 * omegaD + sigma * b) * s);
            return {d, v};
        }
        // The exact comparison picks the critical case; b = v0 + omega·d0 makes the velocity at t
        // = 0 equal v0.
        if (zeta == 1) {
            const double b = v0 + omega * d0;
            const double decay = std::exp(-omega * t);
            return {(d0 + b * t) * decay, (v0 - omega * b * t) * decay};
        }
        // Overdamped: the sum of two real exponentials decaying at rates r1 and r2.
        const auto [r1, r2, c1, c2] = overdamped();
        const double e1 = std::exp(r1 * t);
        const double e2 = std::exp(r2 * t);
        return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
    }

    std::array<double, 4> overdamped() const {
        const double root = std::sqrt(zeta * zeta - 1);
        const double r1 = -omega * (zeta - root);
        const double r2 = -omega * (zeta + root);
        // Chosen so that c1 + c2 = d0 and c1·r1 + c2·r2 = v0.
        const double c2 = (v0 - r1 * d0) / (r2 - r1);
        return {r1, r2, d0 - c2, c2};
    }

    // An upper bound of |distance| and |velocity| / omega from `t` on.
    double bound(double t) const {
        if (zeta < 1) {
            const double sigma = zeta * omega;
            const double omegaD = omega * std::sqrt(1 - zeta * zeta);
            const double b = (v0 + sigma * d0) / omegaD;
            // The oscillation's amplitude is hypot(d0, b) times the decay; since omegaD² + sigma²
            // = omega², velocity/omega has that same envelope.
            return std::hypot(d0, b) * std::exp(-sigma * t);
        }
        if (zeta == 1) {
            const double b = std::abs(v0 + omega * d0);
            return (std::max(std::abs(d0), std::abs(v0) / omega) + b * t) * std::exp(-omega * t);
        }
        const auto [r1, r2, c1, c2] = overdamped();
        const double e1 = std::abs(c1) * std::exp(r1 * t);
        const double e2 = std::abs(c2) * std::exp(r2 * t);
        // Each exponential is bounded by its own magnitude, so the sum of magnitudes bounds both
        // the distance and the velocity/omega.
        return std::max(e1 + e2, (e1 * -r1 + e2 * -r2) / omega);
    }

    // When the motion has died down to well below anything drawn: from then on the value
    // is simply the target.
    double settleDuration() const {
        // Distance and velocity are folded into one scale; a spring already at rest on its target
        // settles at once.
        const double magnitude = std::abs(d0) + std::abs(v0) / omega;
        if (magnitude == 0)
            return 0;
        // Relative for small motions but capped at 0.005: a magnitude of 1 gives 1e-4, a magnitude
        // of 100 gives 0.005.
        const double tolerance = std::min(1e-4 * magnitude, 0.005);
        constexpr double step = 1.0 / 240;
        constexpr double longest = 60;
        double t = 0;
        // Scans forward in 1/240 s steps; with damping 0 the bound never falls, so the scan stops
        // at about 60 s.
        while (t < longest && bound(t) >= tolerance)
            t += step;
        return t;
    }
};

SpringMotion springMotion(const Animation::Spring& spring, double d0, double v0) {
    // Response is clamped to 1 ms so omega stays finite, and damping to non-negative; a response
    // of 0.5 s gives omega = 4·pi.
    const double response = std::max(spring.response, 1e-3);
    return {2 * std::numbers::pi / response, std::max(spring.dampingFraction, 0.0), d0, v0};
}

} // namespace

double timingCurveProgress(const Animation::TimingCurve& curve, double x) {
    // Progress is clamped at the ends, so no solve is needed outside (0, 1).
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // Solve bezier(x1, x2, s) = x: Newton's method, with bisection when it strays.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(curve.x1, curve.x2, s) - x;
        if (std::abs(error) < 1e-7)
            return bezier(curve.y1, curve.y2, s);
        const double slope = bezierSlope(curve.x1, curve.x2, s);
        // A near-flat slope would throw Newton far off, so bisection takes over.
        if (std::abs(slope) < 1e-6)
            break;
        s -= error / slope;
        if (s < 0 || s > 1)
            break;
    }
    double low = 0;
    double high = 1;
    s = x;
    // Sixty halvings shrink the interval below double precision; this relies on the x coordinate
    // rising with s.
    for (int i = 0; i < 60; ++i) {
        s = (low + high) / 2;
        if (bezier(curve.x1, curve.x2, s) < x)
            low = s;
        else
            high = s;
    }
    return bezier(curve.y1, curve.y2, s);
}

void AnimatedValue::animateTo(double target, const Animation& animation, double now) {
    // Read before the fields are overwritten, so the new motion starts from the old motion's
    // position and speed at `now`.
    const double current = value(now);
    const double currentVelocity = velocity(now);
    animation_ = animation;
    start_ = now;
    from_ = current;
    // A delayed value stands still until its motion begins, so the motion starts at rest.
    fromVelocity_ = animation.delay() > 0 ? 0 : currentVelocity;
    target_ = target;

    const double begin = now + animation.delay();
    // The settle time marks where value() stops evaluating and returns the exact target.
    settleTime_ = std::visit(
        [&](const auto& kind) -> double {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Animation::Immediate>)
                return begin;
            else if constexpr (std::is_same_v<Kind, Animation::TimingCurve>)
                return begin + std::max(kind.duration, 0.0);
            else
                return begin + springMotion(kind, from_ - target_, fromVelocity_).settleDuration();
        },
        animation.kind());
    // Nothing to move, so the value is settled immediately even if a delay or duration was given.
    if (from_ == target_ && fromVelocity_ == 0)
        settleTime_ = now;
}

void AnimatedValue::jumpTo(double value) {
    animation_ = Animation::immediate();
    from_ = value;
    fromVelocity_ = 0;
    target_ = value;
    // A settle time of 0 makes value() return the target and velocity() return 0 for any now at or
    // after 0.
    settleTime_ = start_ = 0;
}

std::array<double, 2> AnimatedValue::offset(double elapsed) const {
    // Offsets are measured from the target, so a settled motion has offset {0, 0}.
    const double t = elapsed - animation_.delay();
    // During the delay the value holds at from_ with no velocity.
    if (t < 0)
        return {from_ - target_, 0};
    return std::visit(
        [&](const auto& kind) -> std::array<double, 2> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Animation::Immediate>) {
                return {0, 0};
            } else if constexpr (std::is_same_v<Kind, Animation::TimingCurve>) {
                if (kind.duration <= 0 || t >= kind.duration)
                    return {0, 0};
                const double span = target_ - from_;
                const double x = t / kind.duration;
                const double eased = timingCurveProgress(kind, x);
                // The slope by a small central difference: the curve's own derivative is 0/0
                // at the ends of the usual eases.
                constexpr double h = 1e-4;
                const double slope = (timingCurveProgress(kind, std::min(1.0, x + h)) -
                                      timingCurveProgress(kind, std::max(0.0, x - h))) /
                                     (std::min(1.0, x + h) - std::max(0.0, x - h));
                // The offset is start plus eased progress, relative to the target; dividing by the
                // duration turns the slope per unit of progress into speed per second.
                return {(from_ - target_) + span * eased, span * slope / kind.duration};
            } else {
                return springMotion(kind, from_ - target_, fromVelocity_).at(t);
            }
        },
        animation_.kind());
}

double AnimatedValue::value(double now) const {
    if (now >= settleTime_)
        return target_;
    // Between start and settle time the value is the target plus the kind's offset at the elapsed
    // time.
    return target_ + offset(now - start_)[0];
}

double AnimatedValue::velocity(double now) const {
    if (now >= settleTime_)
        return 0;
    return offset(now - start_)[1];
}

KeyframeTrack::KeyframeTrack(double initial, QList<Keyframe> keyframes)
    : initial_(initial)
    , keyframes_(std::move(keyframes)) {
    // times_ gets count + 1 entries: the cumulative start of each keyframe and the total length at
    // the end.
    const qsizetype count = keyframes_.size();
    QList<double> values{initial_};
    times_.append(0);
    for (const Keyframe& keyframe : std::as_const(keyframes_)) {
        // Negative durations count as zero, so the times never decrease.
        times_.append(times_.last() + std::max(keyframe.duration, 0.0));
        values.append(keyframe.value);
    }
    // Catmull-Rom slopes for uneven spacing; the track starts and ends at rest.
    slopes_.fill(0, count + 1);
    // Interior slopes only; the ends stay 0. For times 0, 1, 3 and values 0, 2, 4, the slope at
    // index 1 is (4 − 0) / 3 ≈ 1.33.
    for (qsizetype i = 1; i < count; ++i) {
        const double span = times_[i + 1] - times_[i - 1];
        slopes_[i] = span > 0 ? (values[i + 1] - values[i - 1]) / span : 0;
    }
}

double KeyframeTrack::duration() const {
    return times_.last();
}

double KeyframeTrack::value(double elapsed) const {
    double previous = initial_;
    for (qsizetype i = 0; i < keyframes_.size(); ++i) {
        const Keyframe& keyframe = keyframes_[i];
        const double begin = times_[i];
        const double end = times_[i + 1];
        // A zero-length keyframe has begin equal to end, so elapsed is never strictly between them
        // and the length is never zero here.
        if (elapsed < end) {
            if (elapsed <= begin)
                return previous;
            const double length = end - begin;
            const double u = (elapsed - begin) / length;
            if (keyframe.kind == Keyframe::Kind::linear)
                return previous + (keyframe.value - previous) * u;
            const double u2 = u * u;
            const double u3 = u2 * u;
            // Cubic Hermite between the previous and this value, with slopes scaled by the segment
            // length.
            return (2 * u3 - 3 * u2 + 1) * previous + (u3 - 2 * u2 + u) * length * slopes_[i] +
                   (-2 * u3 + 3 * u2) * keyframe.value + (u3 - u2) * length * slopes_[i + 1];
        }
        previous = keyframe.value;
    }
    // Past the last keyframe, or with no keyframes, the track holds its final value.
    return previous;
}

double KeyframePlayer::value(double now) const {
    // A player that is not running shows the track's value at time zero.
    if (!running_)
        return track_.value(0);
    return track_.value(now - start_);
}

} // namespace pellans
