/*
 * Implements the frame timer: a precise timer whose interval follows the refresh rate of the
 * chosen screen, or of the primary screen when none is set. Each tick emits frame until the
 * injected clock passes the latest time asked for through runUntil.
 */
#include "app/notch/FrameDriver.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace pellans {

FrameDriver::FrameDriver(MonotonicClock clock, QObject* parent)
    : QObject(parent)
    , clock_(std::move(clock)) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FrameDriver::tick);
    updateInterval();
}

void FrameDriver::setScreen(QScreen* screen) {
    // Drops the old screen's refresh-rate connection before following the new one.
    if (screen_)
        disconnect(screen_, nullptr, this, nullptr);
    screen_ = screen;
    if (screen_)
        connect(screen_, &QScreen::refreshRateChanged, this, &FrameDriver::updateInterval);
    updateInterval();
}

void FrameDriver::updateInterval() {
    QScreen* screen = screen_ ? screen_.data() : QGuiApplication::primaryScreen();
    double rate = screen ? screen->refreshRate() : 60;
    // A missing, zero or NaN rate falls back to 60 Hz. For example, 120 Hz gives lround(8.33) = 8
    // ms, and the interval is never below 1 ms.
    if (!(rate >= 1))
        rate = 60;
    timer_.setInterval(std::max(1, int(std::lround(1000 / rate))));
}

void FrameDriver::runUntil(double time) {
    until_ = std::max(until_, time);
    if (clock_() < until_ && !timer_.isActive())
        timer_.start();
}

void FrameDriver::tick() {
    // The stopping tick still emits frame, so views draw their settled state once.
    const bool last = clock_() >= until_;
    if (last)
        timer_.stop();
    Q_EMIT frame();
}

} // namespace pellans
