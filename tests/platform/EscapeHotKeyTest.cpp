/*
 * Tests EscapeHotKey, which takes an EscapeKeyGrab while registered and runs its action on each
 * Escape press. FakeGrab writes every grab, ungrab and press callback into a State shared with the
 * test, so the test can still inspect it after the hot key owns the grab. Fixture::press calls the
 * stored callback as a key press would. HotKeyWarnings swaps in a Qt message handler to count the
 * warnings of the hot key's log category, and restores the previous handler on destruction.
 */
#include "app/platform/EscapeHotKey.h"
#include "app/platform/X11EscapeKeyGrab.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace escapehotkeytest {

// A grab that records what it is asked and presses Escape when the test says so.
class FakeGrab : public EscapeKeyGrab {
public:
    // Shared, so the test keeps access after the grab moves into the hot key.
    struct State {
        int grabs = 0;
        int ungrabs = 0;
        std::optional<QString> refusal;
        std::function<void()> onPress;
    };

    explicit FakeGrab(std::shared_ptr<State> state)
        : state_(std::move(state)) {}

    // Counts every attempt. With a refusal set, it returns that text and keeps no callback, so
    // presses then do nothing.
    std::optional<QString> grab(std::function<void()> onPress) override {
        ++state_->grabs;
        if (state_->refusal)
            return state_->refusal;
        state_->onPress = std::move(onPress);
        return std::nullopt;
    }
    void ungrab() override {
        ++state_->ungrabs;
        // Dropping the callback makes later presses no-ops, as with a released key.
        state_->onPress = nullptr;
    }

private:
    std::shared_ptr<State> state_;
};

// Counts the warnings of the hot key's log category while it lives.
class HotKeyWarnings {
public:
    // The count is static because a Qt message handler is a plain function with no object. Each
    // instance restarts it at zero.
    HotKeyWarnings() {
        count_ = 0;
        previous_ = qInstallMessageHandler(&HotKeyWarnings::handle);
    }
    ~HotKeyWarnings() { qInstallMessageHandler(previous_); }
    int count() const { return count_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString&) {
        // Only warnings of the hot key's category are counted; all other messages are ignored.
        if (type == QtWarningMsg && qstrcmp(context.category, "org.pellans.Pellans.hotkey") == 0)
            ++count_;
    }
    static inline int count_ = 0;
    QtMessageHandler previous_;
};

// Member order matters: state and escapes are built before hotKey, whose action captures this and
// whose grab shares state.
struct Fixture {
    std::shared_ptr<FakeGrab::State> state = std::make_shared<FakeGrab::State>();
    int escapes = 0;
    std::unique_ptr<EscapeHotKey> hotKey =
        std::make_unique<EscapeHotKey>([this] { ++escapes; }, std::make_unique<FakeGrab>(state));

    // Without a grab, a press does nothing.
    void press() const {
        if (state->onPress)
            state->onPress();
    }
};

TEST(EscapeHotKeyTest, RegistersOnceAndRunsTheActionPerPressWhileRegistered) {
    Fixture f;
    EXPECT_FALSE(f.hotKey->isRegistered());
    f.hotKey->registerKey();
    f.hotKey->registerKey();
    EXPECT_TRUE(f.hotKey->isRegistered());
    // A second register while registered grabs nothing more.
    EXPECT_EQ(f.state->grabs, 1);

    f.press();
    f.press();
    EXPECT_EQ(f.escapes, 2);

    f.hotKey->unregisterKey();
    f.hotKey->unregisterKey();
    EXPECT_FALSE(f.hotKey->isRegistered());
    EXPECT_EQ(f.state->ungrabs, 1);
    f.press();
    EXPECT_EQ(f.escapes, 2);

    // Registered again after that.
    f.hotKey->registerKey();
    EXPECT_EQ(f.state->grabs, 2);
    f.press();
    EXPECT_EQ(f.escapes, 3);
}

TEST(EscapeHotKeyTest, UnregisteringWhenNotRegisteredDoesNothing) {
    Fixture f;
    f.hotKey->unregisterKey();
    EXPECT_EQ(f.state->ungrabs, 0);
    EXPECT_FALSE(f.hotKey->isRegistered());
}

TEST(EscapeHotKeyTest, ARefusedGrabIsLoggedOnceAndCountsAsUnregistered) {
    HotKeyWarnings warnings;
    Fixture f;
    f.state->refusal = u"Another application holds the Escape key."_s;
    f.hotKey->registerKey();
    EXPECT_FALSE(f.hotKey->isRegistered());
    // Each register tries again, but the refusal is told only once.
    f.hotKey->registerKey();
    EXPECT_EQ(f.state->grabs, 2);
    EXPECT_EQ(warnings.count(), 1);
    f.hotKey->unregisterKey();
    // Nothing was grabbed, so unregistering has nothing to give back.
    EXPECT_EQ(f.state->ungrabs, 0);

    // Once the key is free, registering takes it.
    f.state->refusal.reset();
    f.hotKey->registerKey();
    EXPECT_TRUE(f.hotKey->isRegistered());
}

TEST(EscapeHotKeyTest, TheActionMayUnregisterAndDestroyingGivesTheKeyBack) {
    Fixture f;
    // The replaced hot key was never registered, so destroying it adds no ungrab.
    f.hotKey = std::make_unique<EscapeHotKey>(
        [&f] {
            ++f.escapes;
            f.hotKey->unregisterKey();
        },
        std::make_unique<FakeGrab>(f.state));
    f.hotKey->registerKey();
    f.press();
    EXPECT_EQ(f.escapes, 1);
    EXPECT_FALSE(f.hotKey->isRegistered());

    f.hotKey->registerKey();
    f.hotKey.reset();
    // One ungrab comes from the action and one from destroying the registered hot key.
    EXPECT_EQ(f.state->ungrabs, 2);
}

TEST(EscapeHotKeyTest, WithoutX11NothingIsRegistered) {
    // The test programs run offscreen.
    EXPECT_EQ(X11EscapeKeyGrab::make(), nullptr);
    HotKeyWarnings warnings;
    EscapeHotKey hotKey([] { ADD_FAILURE() << "Escape without a grab"; });
    hotKey.registerKey();
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_EQ(warnings.count(), 1);
}

} // namespace escapehotkeytest
