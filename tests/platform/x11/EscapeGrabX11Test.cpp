// The Escape grab against a real X server (an Xvfb that tests/testsupport/with-xvfb starts
// for this program). Keys are pressed by another X11 client through XTest, as the user would
// press them while any application has the focus.

#include "app/platform/EscapeHotKey.h"
#include "app/platform/ScreenDisplays.h"
#include "app/platform/X11EscapeKeyGrab.h"
#include "tests/testsupport/x11/X11Test.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace pellans;
using pellans::test::processUntil;
using pellans::test::X11Test;

namespace escapegrabx11test {

constexpr xcb_keysym_t escapeKeysym = 0xff1b;
constexpr xcb_keysym_t capsLockKeysym = 0xffe5;
constexpr xcb_keysym_t numLockKeysym = 0xff7f;

xcb_connection_t* applicationConnection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Another client of the same X server: the keyboard, and the other applications.
class EscapeGrabX11Test : public X11Test {
protected:
    EscapeGrabX11Test()
        : X11Test(QPoint(1200, 700)) {}

    // Every key event the server sent the application so far has reached its filters.
    void drain() { EXPECT_TRUE(settler.settle()); }
};

TEST_F(EscapeGrabX11Test, RunsOnTheTestsOwnX11Display) {
    ASSERT_NE(applicationConnection(), nullptr);
    ASSERT_NE(X11EscapeKeyGrab::make(), nullptr);
}

TEST_F(EscapeGrabX11Test, EscapeRunsTheActionOnceWhileRegisteredAndNeverAfter) {
    int escapes = 0;
    EscapeHotKey hotKey([&] { ++escapes; });

    // Not yet registered: Escape goes elsewhere.
    x.tap(escapeKeysym);
    drain();
    EXPECT_EQ(escapes, 0);

    hotKey.registerKey();
    hotKey.registerKey();
    ASSERT_TRUE(hotKey.isRegistered());
    // Held by this application, the key cannot be taken by another.
    EXPECT_FALSE(x.grabKey(escapeKeysym));

    x.tap(escapeKeysym);
    EXPECT_TRUE(processUntil([&] { return escapes == 1; }));
    drain();
    EXPECT_EQ(escapes, 1);

    // With Caps Lock and Num Lock on, Escape is still caught.
    for (const xcb_keysym_t lock : {capsLockKeysym, numLockKeysym}) {
        x.tap(lock);
        x.tap(escapeKeysym);
        x.tap(lock);
    }
    EXPECT_TRUE(processUntil([&] { return escapes == 3; }));
    drain();
    EXPECT_EQ(escapes, 3);

    hotKey.unregisterKey();
    EXPECT_FALSE(hotKey.isRegistered());
    x.tap(escapeKeysym);
    drain();
    EXPECT_EQ(escapes, 3);
    // Given back: another application can take it now.
    EXPECT_TRUE(x.grabKey(escapeKeysym));
    x.ungrabKey(escapeKeysym);
}

TEST_F(EscapeGrabX11Test, AKeyHeldElsewhereLeavesItUnregistered) {
    ASSERT_TRUE(x.grabKey(escapeKeysym));
    int escapes = 0;
    EscapeHotKey hotKey([&] { ++escapes; });
    hotKey.registerKey();
    EXPECT_FALSE(hotKey.isRegistered());
    x.tap(escapeKeysym);
    drain();
    EXPECT_EQ(escapes, 0);

    // Nothing of a refused grab stays behind: once the key is free it is taken whole.
    x.ungrabKey(escapeKeysym);
    hotKey.registerKey();
    EXPECT_TRUE(hotKey.isRegistered());
    x.tap(escapeKeysym);
    EXPECT_TRUE(processUntil([&] { return escapes == 1; }));
}

TEST(ScreenDisplaysX11Test, AScreenWithoutEdidIsKnownByItsName) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 1);
    QScreen* screen = screens.first();
    // Xvfb's screen reports no EDID.
    ASSERT_TRUE(screen->manufacturer().isEmpty() && screen->model().isEmpty() &&
                screen->serialNumber().isEmpty());
    ASSERT_FALSE(screen->name().isEmpty());
    const QList<pellans::Display> displays = ScreenDisplays().displays();
    ASSERT_EQ(displays.size(), 1);
    EXPECT_EQ(displays.first().id, screen->name());
    EXPECT_EQ(displays.first().name, screen->name());
    EXPECT_EQ(ScreenDisplays::screenWithID(screen->name()), screen);
    EXPECT_EQ(ScreenDisplays::screenWithID(screen->name() + u'x'), nullptr);
}

} // namespace escapegrabx11test
