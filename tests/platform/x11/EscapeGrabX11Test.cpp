// The Escape grab against a real X server (an Xvfb that tests/platform/with-xvfb starts for
// this program). Keys are pressed by another X11 client through XTest, as the user would
// press them while any application has the focus.

#include "app/platform/EscapeHotKey.h"
#include "app/platform/ScreenDisplays.h"
#include "app/platform/X11EscapeKeyGrab.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace pellans;

namespace {

constexpr xcb_keysym_t escapeKeysym = 0xff1b;
constexpr xcb_keysym_t capsLockKeysym = 0xffe5;
constexpr xcb_keysym_t numLockKeysym = 0xff7f;

// Another client of the same X server.
class OtherClient {
public:
    OtherClient() {
        int screen = 0;
        connection_ = xcb_connect(nullptr, &screen);
        EXPECT_EQ(xcb_connection_has_error(connection_), 0) << "no X display";
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&roots);
        root_ = roots.data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~OtherClient() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }

    xcb_keycode_t key(xcb_keysym_t keysym) const {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        const xcb_keycode_t code = codes ? codes[0] : XCB_NO_SYMBOL;
        std::free(codes);
        EXPECT_NE(code, XCB_NO_SYMBOL) << "no key for keysym " << keysym;
        return code;
    }

    // Presses and releases a key, and waits until the server has handled both.
    void tap(xcb_keysym_t keysym) {
        const xcb_keycode_t code = key(keysym);
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        sync();
    }

    // Takes the bare Escape key for itself; false when the server refused.
    bool grabEscape() {
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 0, root_, 0, key(escapeKeysym),
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrabEscape() {
        xcb_ungrab_key(connection_, key(escapeKeysym), root_, 0);
        sync();
    }

private:
    void sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

xcb_connection_t* applicationConnection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Runs the event loop until the condition holds or a few seconds passed; the X server
// answers in milliseconds, the limit only keeps a broken grab from hanging the test.
bool processUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Lets every event that the server has sent this application so far reach the filters: a
// round trip on the application's own connection comes back after them.
void drainApplicationEvents() {
    xcb_connection_t* connection = applicationConnection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(EscapeGrabX11Test, RunsOnTheTestsOwnX11Display) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "the X11 tests must run under tests/platform/with-xvfb";
    ASSERT_NE(applicationConnection(), nullptr);
    ASSERT_NE(X11EscapeKeyGrab::make(), nullptr);
}

TEST(EscapeGrabX11Test, EscapeRunsTheActionOnceWhileRegisteredAndNeverAfter) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    OtherClient other;
    int escapes = 0;
    EscapeHotKey hotKey([&] { ++escapes; });

    // Not yet registered: Escape goes elsewhere.
    other.tap(escapeKeysym);
    drainApplicationEvents();
    EXPECT_EQ(escapes, 0);

    hotKey.registerKey();
    hotKey.registerKey();
    ASSERT_TRUE(hotKey.isRegistered());
    // Held by this application, the key cannot be taken by another.
    EXPECT_FALSE(other.grabEscape());

    other.tap(escapeKeysym);
    EXPECT_TRUE(processUntil([&] { return escapes == 1; }));
    drainApplicationEvents();
    EXPECT_EQ(escapes, 1);

    // With Caps Lock and Num Lock on, Escape is still caught.
    for (const xcb_keysym_t lock : {capsLockKeysym, numLockKeysym}) {
        other.tap(lock);
        other.tap(escapeKeysym);
        other.tap(lock);
    }
    EXPECT_TRUE(processUntil([&] { return escapes == 3; }));
    drainApplicationEvents();
    EXPECT_EQ(escapes, 3);

    hotKey.unregisterKey();
    EXPECT_FALSE(hotKey.isRegistered());
    other.tap(escapeKeysym);
    drainApplicationEvents();
    EXPECT_EQ(escapes, 3);
    // Given back: another application can take it now.
    EXPECT_TRUE(other.grabEscape());
    other.ungrabEscape();
}

TEST(EscapeGrabX11Test, AKeyHeldElsewhereLeavesItUnregistered) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    OtherClient other;
    ASSERT_TRUE(other.grabEscape());
    int escapes = 0;
    EscapeHotKey hotKey([&] { ++escapes; });
    hotKey.registerKey();
    EXPECT_FALSE(hotKey.isRegistered());
    other.tap(escapeKeysym);
    drainApplicationEvents();
    EXPECT_EQ(escapes, 0);

    // Nothing of a refused grab stays behind: once the key is free it is taken whole.
    other.ungrabEscape();
    hotKey.registerKey();
    EXPECT_TRUE(hotKey.isRegistered());
    other.tap(escapeKeysym);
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

} // namespace
