/*
 * Checks requestMoveToCurrentDesktop against a private Xvfb server that has two xcb connections.
 * One connection acts as the application. The other acts as the window manager by taking the root
 * window's substructure redirect and reading back the client messages that reach the root. Round
 * trips on both connections make sure the server has handled each request before anything is
 * checked. The test first expects no message while the root lacks _NET_CURRENT_DESKTOP, then
 * publishes desktop 3 and expects exactly one _NET_WM_DESKTOP message for the new window carrying
 * that number.
 */
#include "app/settings/X11DesktopMover.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace pellans {
namespace x11desktopmovertest {

// An X server of the test's own; the test fails when it cannot start.
class Xvfb {
public:
    Xvfb() {
        // The server picks a free display itself and writes its number to our stdout.
        process_.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s,
                                   u"0"_s, u"320x240x24"_s});
        // If the start fails, display_ stays empty and the test reports that instead of hanging.
        if (!process_.waitForStarted(10000))
            return;
        // Waits up to 10 seconds at a time until a whole line is buffered. A timed-out wait ends
        // the loop early, and the line read below may then be empty.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        const QByteArray number = process_.readLine().trimmed();
        // A number such as 5 becomes the display name ":5", which xcb_connect takes as it is.
        if (!number.isEmpty())
            display_ = ":" + number;
    }
    // Asks the server to stop and kills it if it has not exited within 5 seconds, so the server
    // does not outlive the test.
    ~Xvfb() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const QByteArray& display() const { return display_; }

private:
    QProcess process_;
    QByteArray display_;
};

// Replies and events from xcb belong to the caller and are released with free, so Owned wraps them
// for release at scope end.
struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// One client connection. The test opens two on the same server so that one can see the other's
// requests arrive as events.
struct Connection {
    xcb_connection_t* connection;
    explicit Connection(const QByteArray& display)
        : connection(xcb_connect(display.constData(), nullptr)) {}
    ~Connection() { xcb_disconnect(connection); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // xcb_connect returns a connection object even when it fails, so success is read from that
    // object's error state.
    bool ok() const { return xcb_connection_has_error(connection) == 0; }
    xcb_window_t root() const {
        // The root of the first screen; the server was started with screen 0 only.
        return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    // Returns once the server has handled every request sent so far, and every event it
    // sent this client before that is queued here.
    void sync() const {
        // The reply is freed at once; only its arrival matters.
        Owned<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_atom_t atom(const char* name) const {
        // With only_if_exists set to 0, an atom missing on the fresh server is created, so both
        // connections get the same value for a name.
        const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
            nullptr));
        // A failed request gives no reply, and the result is then XCB_ATOM_NONE.
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
};

// The window manager's side: the client messages that reach the root window.
QList<xcb_client_message_event_t> clientMessages(const Connection& manager) {
    // Without this round trip, events already sent to this connection might not have been read
    // from the socket yet.
    manager.sync();
    QList<xcb_client_message_event_t> messages;
    // Drains every pending event and copies the client messages out before each event's memory is
    // freed.
    while (xcb_generic_event_t* event = xcb_poll_for_event(manager.connection)) {
        const Owned<xcb_generic_event_t> owned(event);
        // The server sets the top bit on events delivered through SendEvent, which is how a client
        // message reaches the root, so that bit is masked off before comparing.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
            messages.append(*reinterpret_cast<xcb_client_message_event_t*>(event));
    }
    return messages;
}

TEST(X11DesktopMover, AsksTheWindowManagerForTheCurrentDesktop) {
    Xvfb server;
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    Connection application(server.display());
    Connection manager(server.display());
    ASSERT_TRUE(application.ok() && manager.ok());
    const xcb_window_t root = application.root();

    // Stand in for a window manager: redirect the root's substructure to ourselves.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Only one client at a time may select substructure redirect on a window. The checked request
    // makes any refusal visible here as an error.
    const Owned<xcb_generic_error_t> error(xcb_request_check(
        manager.connection,
        xcb_change_window_attributes_checked(manager.connection, root, XCB_CW_EVENT_MASK, &mask)));
    ASSERT_FALSE(error);

    // The window is never mapped; it only needs an id that the message can name.
    const xcb_window_t window = xcb_generate_id(application.connection);
    xcb_create_window(application.connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);

    // No current desktop published: nothing is asked.
    EXPECT_FALSE(requestMoveToCurrentDesktop(application.connection, root, window));
    // Flushes the application's requests and waits until they are handled, so whatever it sent is
    // already queued for the manager.
    application.sync();
    EXPECT_TRUE(clientMessages(manager).isEmpty());

    const uint32_t desktop = 3;
    xcb_change_property(manager.connection, XCB_PROP_MODE_REPLACE, root,
                        manager.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &desktop);
    // The property has to exist on the server before the application reads it.
    manager.sync();

    EXPECT_TRUE(requestMoveToCurrentDesktop(application.connection, root, window));
    application.sync();
    const QList<xcb_client_message_event_t> messages = clientMessages(manager);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].type, manager.atom("_NET_WM_DESKTOP"));
    EXPECT_EQ(messages[0].window, window);
    EXPECT_EQ(messages[0].format, 32);
    EXPECT_EQ(messages[0].data.data32[0], desktop);
    EXPECT_EQ(messages[0].data.data32[1], 2u);
}

} // namespace x11desktopmovertest
} // namespace pellans
