/*
 * Takes the Escape key away from other windows through passive X11 key grabs on every root window.
 * KeySymbols and numLockMask find the Escape keycodes and the Num Lock modifier bit. grab() queues
 * one request per screen, keycode and modifier state, then checks every request, keeping all or
 * none. While grabs_ is non-empty, the native event filter consumes matching key events and runs
 * onPress_ on presses. ungrab() and the destructor give the keys back.
 */
#include "app/platform/X11EscapeKeyGrab.h"

#include "app/platform/XcbReply.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb_keysyms.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr xcb_keysym_t escapeKeysym = 0xff1b;  // XK_Escape
constexpr xcb_keysym_t numLockKeysym = 0xff7f; // XK_Num_Lock

// Owns an xcb key-symbol table. If allocation fails, symbols is null and every lookup returns an
// empty list.
struct KeySymbols {
    xcb_key_symbols_t* symbols;
    explicit KeySymbols(xcb_connection_t* connection)
        : symbols(xcb_key_symbols_alloc(connection)) {}
    ~KeySymbols() {
        if (symbols)
            xcb_key_symbols_free(symbols);
    }
    KeySymbols(const KeySymbols&) = delete;
    KeySymbols& operator=(const KeySymbols&) = delete;

    QList<xcb_keycode_t> keycodes(xcb_keysym_t keysym) const {
        QList<xcb_keycode_t> keys;
        if (!symbols)
            return keys;
        // The returned array ends at XCB_NO_SYMBOL. The same keycode can appear in it more than
        // once, so duplicates are skipped.
        const XcbOwned<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
        for (const xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code) {
            if (!keys.contains(*code))
                keys.append(*code);
        }
        return keys;
    }
};

// The modifier bit that Num Lock sets, or 0 when no modifier carries it.
uint16_t numLockMask(xcb_connection_t* connection, const KeySymbols& symbols) {
    const QList<xcb_keycode_t> numLockKeys = symbols.keycodes(numLockKeysym);
    if (numLockKeys.isEmpty())
        return 0;
    // The mapping holds 8 modifiers, each with keycodes_per_modifier slots. For example, with 2
    // slots each, a Num Lock key found at index 9 belongs to modifier 4, giving the mask 1 << 4 =
    // 0x10.
    const XcbOwned<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!mapping)
        return 0;
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (numLockKeys.contains(keys[modifier * perModifier + i]))
                return uint16_t(1u << modifier);
        }
    }
    return 0;
}

} // namespace

// Returns null when there is no GUI application or it does not run on X11.
std::unique_ptr<X11EscapeKeyGrab> X11EscapeKeyGrab::make() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11EscapeKeyGrab>(x11->connection());
}

X11EscapeKeyGrab::X11EscapeKeyGrab(xcb_connection_t* connection)
    : connection_(connection) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The grabs are released first. The application may already be gone at destruction time, so it is
// checked before the filter is removed.
X11EscapeKeyGrab::~X11EscapeKeyGrab() {
    ungrab();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<QString> X11EscapeKeyGrab::grab(std::function<void()> onPress) {
    // A second grab first releases the first, so at most one set of grabs and one action are ever
    // held.
    ungrab();
    const KeySymbols symbols(connection_);
    const QList<xcb_keycode_t> keys = symbols.keycodes(escapeKeysym);
    if (keys.isEmpty())
        return u"The keyboard map has no Escape key."_s;
    const uint16_t numLock = numLockMask(connection_, symbols);
    // There are two states without a Num Lock modifier and four with one. For example, one screen
    // with one Escape keycode and Num Lock present needs 4 grabs.
    QList<uint16_t> modifiers{0, XCB_MOD_MASK_LOCK};
    if (numLock != 0)
        modifiers << numLock << uint16_t(numLock | XCB_MOD_MASK_LOCK);

    QList<Grab> grabs;
    // All requests are queued before any is checked, so no request has to wait for an answer
    // before the next is sent.
    QList<xcb_void_cookie_t> cookies;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection_));
         screen.rem > 0; xcb_screen_next(&screen)) {
        for (const xcb_keycode_t key : keys) {
            for (const uint16_t modifier : modifiers) {
                grabs.append({screen.data->root, key, modifier});
                // Keyboard events of the grab always come to the root window, so that the
                // filter recognises them whichever window has the focus.
                cookies.append(xcb_grab_key_checked(connection_, 0, screen.data->root, modifier,
                                                    key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
    }
    QList<Grab> held;
    bool refused = false;
    // grabs and cookies are appended in step, so index i of one matches index i of the other.
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        const XcbOwned<xcb_generic_error_t> error(xcb_request_check(connection_, cookies.at(i)));
        if (error)
            refused = true;
        else
            held.append(grabs.at(i));
    }
    if (refused) {
        // All or nothing: a grab that misses a modifier state would leave Escape half taken.
        release(held);
        return u"Another application holds the Escape key."_s;
    }
    // grabs_ and onPress_ are set only after every request succeeded.
    grabs_ = held;
    onPress_ = std::move(onPress);
    return std::nullopt;
}

void X11EscapeKeyGrab::ungrab() {
    if (grabs_.isEmpty())
        return;
    // The exchange empties grabs_ before the keys are released, so the filter stops claiming
    // events at once.
    const QList<Grab> grabs = std::exchange(grabs_, {});
    onPress_ = nullptr;
    release(grabs);
}

void X11EscapeKeyGrab::release(const QList<Grab>& grabs) {
    for (const Grab& grab : grabs)
        xcb_ungrab_key(connection_, grab.key, grab.root, grab.modifiers);
    // xcb_ungrab_key only queues its request; the flush sends the releases to the server.
    xcb_flush(connection_);
}

bool X11EscapeKeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // While nothing is grabbed, the filter passes every event on untouched.
    if (grabs_.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask removes the high bit that marks events sent through SendEvent, so those are
    // recognised too.
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    bool ours = false;
    for (const Grab& grab : grabs_)
        ours = ours || (grab.root == key->event && grab.key == key->detail);
    if (!ours)
        return false;
    if (type == XCB_KEY_PRESS) {
        // A copy: the action may give Escape back, which clears onPress_.
        const std::function<void()> onPress = onPress_;
        onPress();
    }
    return true;
}

} // namespace pellans
