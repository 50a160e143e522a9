/*
 * Works out when the application has handled what the X server sent, reads the screen back, saves
 * images, runs a compositing manager and provides the X11Test fixture. XSettler sends a numbered
 * mark through the other client to a window of the application's own, then runs the event loop
 * until its native event filter has seen that number. X11Test's SetUp and TearDown park the
 * pointer and settle, which joins that wait to test::settle. Compositor counts xcompmgr as running
 * while someone holds the _NET_WM_CM_S0 selection.
 */
#include "tests/testsupport/x11/X11Test.h"

#include "app/platform/XcbReply.h"
#include "tests/testsupport/Async.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans::test {

XSettler::XSettler(XClient& x)
    : x_(x) {
    // create gives the window a native X id without showing it; marks are addressed to that id.
    window_.create();
    // This is the atom name XClient::mark puts on its messages, so the filter can tell marks from
    // other client messages.
    atom_ = x_.atom("PELLANS_TEST_MARK");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XSettler::~XSettler() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XSettler::settle() {
    // Each call uses a higher serial, so a late mark from an earlier call cannot end this wait.
    // For example, after two calls sent_ is 2, and only a mark carrying 2 or more does.
    ++sent_;
    x_.mark(xcb_window_t(window_.winId()), sent_);
    const bool arrived = processUntil([this] { return seen_ >= sent_; });
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // A GetInputFocus round trip on the application's own connection; the reply is thrown away,
    // since only its arrival matters. This is skipped when Qt is not on X11.
    if (xcb_connection_t* connection = native ? native->connection() : nullptr) {
        XcbOwned<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    return arrived;
}

bool XSettler::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking with 0x7f clears the bit the server sets on events delivered through SendEvent,
    // which marks always are.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->type != atom_)
        return false;
    // max keeps seen_ from going back when marks arrive out of order. Returning true consumes the
    // mark, so Qt never handles it.
    seen_ = std::max(seen_, client->data.data32[0]);
    return true;
}

QImage grabScreen(XClient& x) {
    const XcbOwned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
        x.connection(), xcb_get_geometry(x.connection(), x.root()), nullptr));
    if (!geometry) {
        ADD_FAILURE() << "no geometry of the root window";
        return {};
    }
    const int width = geometry->width;
    const int height = geometry->height;
    // The image must hold at least 4 bytes per pixel for the check below. For example, a 1024×768
    // root window needs 3,145,728 bytes.
    const XcbOwned<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(x.connection(),
                            xcb_get_image(x.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0,
                                          uint16_t(width), uint16_t(height), ~0u),
                            nullptr));
    if (!reply || xcb_get_image_data_length(reply.get()) < width * height * 4) {
        ADD_FAILURE() << "GetImage failed";
        return {};
    }
    // copy() is needed because the QImage only wraps the reply's buffer, and that buffer is freed
    // when `reply` goes out of scope.
    return QImage(xcb_get_image_data(reply.get()), width, height, width * 4, QImage::Format_RGB32)
        .copy();
}

QString saveScreenshot(const QImage& image, const QString& name) {
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    const QString folder = QCoreApplication::applicationDirPath() + u"/snapshots"_s;
    // mkpath does nothing when the folder already exists.
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + u".png"_s;
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
}

bool Compositor::start() {
    process_.setProgram(u"xcompmgr"_s);
    // xcompmgr's output goes straight to the test program's own output.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start();
    return process_.waitForStarted(5000) && waitForOwner(true);
}

void Compositor::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    process_.waitForFinished(5000);
    // This waits for the selection to lose its owner, so a later test does not see a compositing
    // manager that is still going away.
    waitForOwner(false);
}

bool Compositor::owned() {
    const XcbOwned<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        x_.connection(), xcb_get_selection_owner(x_.connection(), x_.atom("_NET_WM_CM_S0")),
        nullptr));
    return reply && reply->owner != XCB_NONE;
}

bool Compositor::waitForOwner(bool wanted) {
    return processUntil([&] { return owned() == wanted; });
}

void X11Test::SetUp() {
    // A failed assertion in SetUp stops the case before its body runs.
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s)
        << "this program's X11 tests run on a display of their own: start them through "
           "tests/testsupport/with-xvfb";
    ASSERT_TRUE(x.isConnected());
    // The pointer is parked before settling, so the events the move causes are handled before the
    // case starts.
    x.movePointer(parking_);
    settle();
}

void X11Test::TearDown() {
    x.movePointer(parking_);
    settle();
}

void X11Test::settle() {
    // On failure the assertion returns at once, and posted events are not processed.
    ASSERT_TRUE(settler.settle()) << "the X server's events did not reach the application";
    test::settle();
}

} // namespace pellans::test
