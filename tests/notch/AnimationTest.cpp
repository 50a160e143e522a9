/*
 * Checks the animation maths and the frame timer that drives it. AnimatedValue and Animated<T>
 * compute value and velocity at any time from closed forms: springs given by a period and a
 * damping ratio, or timing curves with a delay. A retarget starts from the current value and
 * velocity. KeyframeTrack chains segments, KeyframePlayer replays one from a start time, and
 * FrameDriver runs a timer, emitting frame, only while some animation it started has not settled.
 * Time comes from a MonotonicClock that ManualClock lets the test move by hand.
 */
#include "app/notch/Animation.h"
#include "app/notch/FrameDriver.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace pellans;

namespace animationtest {

// A monotonic clock that the test moves.
struct ManualClock {
    // Shared so the clock function handed out keeps seeing later calls to advance.
    std::shared_ptr<double> seconds = std::make_shared<double>(100);
    MonotonicClock function() const {
        return [s = seconds] { return *s; };
    }
    void advance(double by) { *seconds += by; }
    double now() const { return *seconds; }
};

// The values of a motion from 0 to 1 sampled every millisecond until it settles.
std::vector<double> samples(const AnimatedValue& value, double start) {
    // Sampling runs 10 ms past the settle time, so values after settling are checked too.
    std::vector<double> out;
    for (double t = start; t <= value.settleTime() + 0.01; t += 0.001)
        out.push_back(value.value(t));
    return out;
}

// A damping ratio of 1 from rest must rise without ever falling back, within rounding. It must
// land exactly on the target with zero velocity at its settle time.
TEST(Spring, CriticallyDampedNeverOvershoots) {
    AnimatedValue value(0);
    value.animateTo(1, Animation::spring(0.24, 1.0), 0);
    double previous = 0;
    for (double v : samples(value, 0)) {
        EXPECT_LE(v, 1.0);
        EXPECT_GE(v, previous - 1e-12) << "a critically damped spring from rest never turns back";
        previous = v;
    }
    EXPECT_GT(value.settleTime(), 0.1);
    EXPECT_LT(value.settleTime(), 1.0);
    EXPECT_EQ(value.value(value.settleTime()), 1.0);
    EXPECT_EQ(value.velocity(value.settleTime()), 0.0);
}

// A ratio of 0.7 overshoots by between 3 and 10 percent. It is within 0.001 of the target a
// millisecond before settling and snaps to it exactly at settleTime. It does not count as settled
// 10 ms earlier.
TEST(Spring, UnderdampedOvershootsThenSettles) {
    AnimatedValue value(0);
    value.animateTo(1, Animation::spring(0.36, 0.7), 0);
    const auto values = samples(value, 0);
    const double peak = *std::max_element(values.begin(), values.end());
    EXPECT_GT(peak, 1.03);
    EXPECT_LT(peak, 1.1);
    EXPECT_LT(value.settleTime(), 2.0);
    EXPECT_NEAR(value.value(value.settleTime() - 0.001), 1.0, 1e-3);
    EXPECT_EQ(value.value(value.settleTime()), 1.0);
    EXPECT_TRUE(value.isSettled(value.settleTime()));
    EXPECT_FALSE(value.isSettled(value.settleTime() - 0.01));
}

// The first argument of spring is the period, hence omega = 2π / 0.3.
TEST(Spring, ClosedFormMatchesTheSpringEquation) {
    // x'' = -omega^2 (x - target) - 2 zeta omega x', integrated finely, agrees with the
    // closed forms of all three damping regimes, including a starting velocity.
    for (double zeta : {0.5, 1.0, 1.6}) {
        AnimatedValue value(3);
        // Give it velocity first: a retarget mid-flight.
        value.animateTo(-2, Animation::spring(0.4, 0.8), 0);
        const double v0 = value.velocity(0.05);
        const double x0 = value.value(0.05);
        // Ratios 0.5, 1.0 and 1.6 cover the under-, critically and over-damped forms. Each starts
        // with the value and velocity left by the first motion at 0.05 s.
        value.animateTo(5, Animation::spring(0.3, zeta), 0.05);

        const double omega = 2 * M_PI / 0.3;
        double x = x0;
        double v = v0;
        const double dt = 1e-5;
        // Semi-implicit Euler, velocity first: 20000 steps of 10 µs span 0.2 s, checked every 5000
        // steps at t = 0.1, 0.15, 0.2 and 0.25.
        for (int i = 1; i <= 20000; ++i) {
            const double a = -omega * omega * (x - 5) - 2 * zeta * omega * v;
            v += a * dt;
            x += v * dt;
            if (i % 5000 == 0) {
                const double t = 0.05 + i * dt;
                EXPECT_NEAR(value.value(t), x, 2e-3) << "zeta " << zeta << " t " << t;
                EXPECT_NEAR(value.velocity(t), v, 5e-2) << "zeta " << zeta << " t " << t;
            }
        }
    }
}

// Value and velocity are continuous across a retarget, and so is the direction of motion at first.
TEST(Spring, RetargetKeepsValueAndVelocity) {
    AnimatedValue value(0);
    value.animateTo(100, Animation::spring(0.36, 0.7), 0);
    const double at = 0.08;
    const double before = value.value(at);
    const double speed = value.velocity(at);
    ASSERT_GT(speed, 0);
    value.animateTo(-50, Animation::spring(0.24, 1.0), at);
    EXPECT_DOUBLE_EQ(value.value(at), before);
    EXPECT_DOUBLE_EQ(value.velocity(at), speed);
    // Still moving the old way for an instant, then turning toward the new target.
    EXPECT_GT(value.value(at + 0.001), before);
    EXPECT_EQ(value.target(), -50);
    EXPECT_EQ(value.value(value.settleTime()), -50);
}

// orImmediate(false) returns the same animation. orImmediate(true) makes it jump, so the target
// holds and is settled at the very instant of the change.
TEST(Animation, ReduceMotionJumps) {
    const Animation spring = Animation::spring(0.36, 0.7);
    EXPECT_EQ(spring.orImmediate(false), spring);
    EXPECT_TRUE(spring.orImmediate(true).isImmediate());

    AnimatedValue value(0);
    value.animateTo(1, spring.orImmediate(true), 10);
    EXPECT_EQ(value.value(10), 1.0);
    EXPECT_TRUE(value.isSettled(10));
}

// Linear over 0.5 s after a 0.25 s delay. At 0.2 the value is still 0. At 0.5 it is halfway, 5,
// moving at 10 / 0.5 = 20 per second. It reaches 10 and settles at 0.75.
TEST(Animation, TimingCurvesEaseAndDelay) {
    AnimatedValue value(0);
    value.animateTo(10, Animation::linear(0.5).delayed(0.25), 0);
    EXPECT_EQ(value.value(0.2), 0.0);
    EXPECT_NEAR(value.value(0.5), 5.0, 1e-9);
    EXPECT_NEAR(value.velocity(0.5), 20.0, 1e-3);
    EXPECT_EQ(value.value(0.75), 10.0);
    EXPECT_DOUBLE_EQ(value.settleTime(), 0.75);

    // Ease-in starts slowly, ease-out quickly; both are symmetric images of each other.
    const Animation::TimingCurve in{0.42, 0, 1, 1, 1};
    const Animation::TimingCurve out{0, 0, 0.58, 1, 1};
    // With control points (0.42, 0) and (0.58, 1) mirrored, progress in(0.3) plus out(0.7) is 1,
    // and the curve using both points passes through 0.5 at 0.5.
    EXPECT_LT(timingCurveProgress(in, 0.25), 0.25);
    EXPECT_GT(timingCurveProgress(out, 0.25), 0.25);
    EXPECT_NEAR(timingCurveProgress(in, 0.3) + timingCurveProgress(out, 0.7), 1.0, 1e-6);
    EXPECT_NEAR(timingCurveProgress({0.42, 0, 0.58, 1, 1}, 0.5), 0.5, 1e-6);
}

TEST(Animation, SharedTimingsOfTheNotch) {
    EXPECT_EQ(animation(NotchAnimations::focus), Animation::easeInOut(0.14));
    EXPECT_EQ(animation(NotchAnimations::menu), Animation::easeInOut(0.16));
    EXPECT_EQ(animation(NotchAnimations::row), Animation::easeOut(0.12));
}

// Each component moves on the same curve. At 0.5 an ease-in-out is halfway, giving x 50, y 25 and
// width 15.
TEST(Animation, PointsAndRectanglesMoveByComponent) {
    Animated<QRectF> frame(QRectF(0, 0, 10, 10));
    frame.animateTo(QRectF(100, 50, 20, 10), Animation::easeInOut(1), 0);
    const QRectF half = frame.value(0.5);
    EXPECT_NEAR(half.x(), 50, 1e-6);
    EXPECT_NEAR(half.y(), 25, 1e-6);
    EXPECT_NEAR(half.width(), 15, 1e-6);
    EXPECT_EQ(frame.value(1), QRectF(100, 50, 20, 10));
    EXPECT_DOUBLE_EQ(frame.settleTime(), 1);
}

TEST(Keyframes, PulseRisesAndFalls) {
    // Starts at 0, rises on a cubic to 1 over 0.12 s and falls back to 0 over 0.24 s. The duration
    // is the sum, 0.36, and after the end the last value holds.
    KeyframeTrack pulse(0, {{Keyframe::Kind::cubic, 1, 0.12}, {Keyframe::Kind::cubic, 0, 0.24}});
    EXPECT_DOUBLE_EQ(pulse.duration(), 0.36);
    EXPECT_EQ(pulse.value(0), 0.0);
    EXPECT_NEAR(pulse.value(0.12), 1.0, 1e-12);
    EXPECT_NEAR(pulse.value(0.36), 0.0, 1e-12);
    EXPECT_EQ(pulse.value(1), 0.0);
    EXPECT_GT(pulse.value(0.06), 0.3);
    EXPECT_LT(pulse.value(0.06), 0.7);
    for (double t = 0; t <= 0.36; t += 0.005) {
        EXPECT_GE(pulse.value(t), -1e-12);
        EXPECT_LE(pulse.value(t), 1 + 1e-12);
    }

    // Linear from 2 to 4 over 1 s, so a quarter of the way through gives 2.5.
    KeyframeTrack ramp(2, {{Keyframe::Kind::linear, 4, 1}});
    EXPECT_DOUBLE_EQ(ramp.value(0.25), 2.5);

    // Before start the player shows 0 and counts as settled. After start(5) the track plays with
    // time measured from 5.
    KeyframePlayer player(pulse);
    EXPECT_EQ(player.value(5), 0.0);
    EXPECT_TRUE(player.isSettled(5));
    player.start(5);
    EXPECT_NEAR(player.value(5.12), 1.0, 1e-12);
    EXPECT_FALSE(player.isSettled(5.2));
    EXPECT_TRUE(player.isSettled(5.36));
}

// The first tick emits a frame while moving, and the tick at the settle time emits the final frame
// and stops the timer, giving two frames.
TEST(FrameDriver, RunsOnlyWhileSomethingMoves) {
    ManualClock clock;
    FrameDriver driver(clock.function());
    QSignalSpy frames(&driver, &FrameDriver::frame);
    EXPECT_FALSE(driver.isRunning());
    EXPECT_GE(driver.interval(), 1);
    EXPECT_LE(driver.interval(), 1000);

    AnimatedValue value(0);
    driver.animate(value, 1.0, Animation::spring(0.24, 1.0));
    EXPECT_TRUE(driver.isRunning());

    clock.advance(0.1);
    driver.tick();
    EXPECT_TRUE(driver.isRunning());
    EXPECT_GT(value.value(driver.now()), 0.0);

    // Settle time is on the clock's own scale, so this moves the clock exactly onto it.
    clock.advance(value.settleTime() - clock.now());
    driver.tick();
    EXPECT_FALSE(driver.isRunning()) << "settled: the timer stops";
    EXPECT_EQ(frames.count(), 2) << "the last frame draws the settled value";
    EXPECT_EQ(value.value(driver.now()), 1.0);

    // An immediate change asks for no frames at all.
    driver.animate(value, 0.0, Animation::spring(0.24, 1.0).orImmediate(true));
    EXPECT_FALSE(driver.isRunning());

    // A keyframe track runs the timer for its length.
    KeyframePlayer pulse(
        KeyframeTrack(0, {{Keyframe::Kind::cubic, 1, 0.12}, {Keyframe::Kind::cubic, 0, 0.24}}));
    driver.play(pulse);
    EXPECT_TRUE(driver.isRunning());
    clock.advance(0.36);
    driver.tick();
    EXPECT_FALSE(driver.isRunning());
}

} // namespace animationtest
