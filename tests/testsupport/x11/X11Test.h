#pragma once

// What the tests that run on an X display of their own share (tests/testsupport/with-xvfb
// starts the display): another client of the server, a way to know that the application has
// handled everything the server sent it, the screen read back through X, and a compositing
// manager to start and stop.

#include "tests/testsupport/Async.h"
#include "tests/testsupport/x11/XClient.h"

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace pellans::test {

// Knows when the application has handled every event the X server sent it so far: another
// client's message to a window of the application's own comes after all of them.
class XSettler final : private QAbstractNativeEventFilter {
public:
    explicit XSettler(XClient& x);
    ~XSettler() override;
    XSettler(const XSettler&) = delete;
    XSettler& operator=(const XSettler&) = delete;

    // Runs the event loop until that message has arrived, then makes one round trip on the
    // application's own connection, so that whatever it asked of the server while handling
    // the events has been done before another client looks. False when the message did not
    // arrive within seconds.
    bool settle();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

    XClient& x_;
    QWindow window_;
    uint32_t atom_ = 0;
    uint32_t sent_ = 0;
    uint32_t seen_ = 0;
};

// The whole screen as the X server shows it (GetImage on the root window), never a widget's
// own drawing.
QImage grabScreen(XClient& x);

// Saves an image as "snapshots/<name>.png" beside the test program, for a person to look at;
// the file's path.
QString saveScreenshot(const QImage& image, const QString& name);

// xcompmgr on the test's display, for as long as it lives.
class Compositor {
public:
    explicit Compositor(XClient& x)
        : x_(x) {}
    ~Compositor() { stop(); }
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Starts it and waits until it holds the compositing manager's selection.
    bool start();
    void stop();

private:
    bool owned();
    bool waitForOwner(bool wanted);

    XClient& x_;
    QProcess process_;
};

// A test on the display: checks that the program runs there, parks the pointer away from
// what the test looks at, and settles before and after each case.
class X11Test : public ::testing::Test {
protected:
    explicit X11Test(QPoint parking)
        : parking_(parking) {}

    void SetUp() override;
    void TearDown() override;

    // Everything the X server sent so far has been handled, then every posted event.
    void settle();

    XClient x;
    XSettler settler{x};

private:
    QPoint parking_;
};

} // namespace pellans::test
