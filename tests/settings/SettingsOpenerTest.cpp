/*
 * Tests the settings opener, which holds back window creation until a factory is registered, shows
 * the window at once, and brings it forward on the current desktop after a scheduled delay. A fake
 * schedule only queues each delayed piece of work, so a test runs it exactly when it chooses. A
 * fake mover records each window it is asked to move. The fixture wires both into one opener and
 * gives it a factory that counts the windows it builds and notes the navigation page at that
 * moment. The tests drive open, setFactory, closing and reopening, then check the window, the
 * pending state and the queued work.
 */
#include "tests/settings/SettingsFixtures.h"

#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsOpener.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>

using namespace std::chrono_literals;

namespace pellans {
namespace settingsopenertest {

using test::TemporaryDefaults;

// Work scheduled for later, run when the test says so.
struct FakeSchedule {
    // One queued call: the delay the opener asked for and the work it wants run after it.
    struct Entry {
        std::chrono::milliseconds delay;
        std::function<void()> work;
    };
    // Held by shared pointer so the lambda handed out by function() pushes into the same queue the
    // test inspects and runs, even after the FakeSchedule is copied.
    std::shared_ptr<std::deque<Entry>> entries = std::make_shared<std::deque<Entry>>();

    // The callback the opener takes as its schedule; it records the delay and work and never
    // waits, so all timing is under the test's control.
    SettingsOpener::Schedule function() const {
        return [entries = entries](std::chrono::milliseconds delay, std::function<void()> work) {
            entries->push_back({delay, std::move(work)});
        };
    }
    // Runs every entry scheduled so far, oldest first.
    void runAll() const {
        // Moving the queue out before running means work scheduled while these entries run goes
        // into the emptied queue for the next runAll, rather than being appended to the container
        // being iterated.
        auto due = std::move(*entries);
        // A moved-from deque is valid but unspecified, so it is cleared to be sure it starts
        // empty.
        entries->clear();
        for (auto& entry : due)
            entry.work();
    }
};

// Stands in for the desktop mover and appends each window it is asked to move, in call order, to a
// list the fixture owns.
struct FakeMover : DesktopMover {
    // Not owned. It points at the fixture's list, which is declared before the opener that owns
    // this mover, so the list outlives it.
    QList<QWidget*>* moved;
    explicit FakeMover(QList<QWidget*>* moved)
        : moved(moved) {}
    void moveToCurrentDesktop(QWidget* window) override { moved->append(window); }
};

// An opener over a fake schedule and mover, and a factory that counts the windows it made.
struct OpenerFixture {
    FakeSchedule schedule;
    QList<QWidget*> moved;
    // Declared after schedule and moved because its constructor takes the schedule's callback and
    // a mover pointing at moved; member order makes both exist first.
    SettingsOpener opener{std::make_unique<FakeMover>(&moved), schedule.function()};
    int made = 0;
    // The page the window was on each time the factory made one.
    QList<SettingsPage> pagesShown;
    // Optional. When set, the factory records the page current at creation time, which is how the
    // first test tells which page the window opened on.
    SettingsNavigation* navigation = nullptr;

    // Captures this, so the fixture must outlive every call the opener makes to the factory; here
    // the opener is a member, so it does.
    SettingsOpener::Factory factory() {
        return [this] {
            ++made;
            if (navigation)
                pagesShown.append(navigation->page());
            return std::make_unique<QWidget>();
        };
    }
    QWidget* window() const { return opener.window(); }
};

// What the application's open-Settings effect does: set the page, then open.
void openSettings(SettingsNavigation& navigation, SettingsOpener& opener,
                  std::optional<SettingsPage> page) {
    // The page is set before opening so that a window built by this open already shows it.
    navigation.open(page);
    opener.open();
}

// Two opens before any factory exists only mark the opener pending. Registering the factory then
// builds exactly one window, on GitHub, because the later open with no page left the page
// unchanged.
TEST(SettingsOpener, OpensBeforeRegistrationWaitAndRunOnceOnTheLastPage) {
    TemporaryDefaults defaults;
    SettingsNavigation navigation(defaults.get());
    OpenerFixture fixture;
    fixture.navigation = &navigation;

    openSettings(navigation, fixture.opener, SettingsPage::github);
    openSettings(navigation, fixture.opener, std::nullopt);
    EXPECT_TRUE(fixture.opener.isPending());
    EXPECT_EQ(fixture.made, 0);

    fixture.opener.setFactory(fixture.factory());

    EXPECT_FALSE(fixture.opener.isPending());
    EXPECT_EQ(fixture.made, 1);
    EXPECT_EQ(fixture.pagesShown, QList<SettingsPage>{SettingsPage::github});
    ASSERT_TRUE(fixture.window());
    EXPECT_TRUE(fixture.window()->isVisible());
    // One delayed bring-forward for the one window, not one per earlier open.
    EXPECT_EQ(fixture.schedule.entries->size(), 1u);

    // Registering again runs nothing more.
    fixture.opener.setFactory(fixture.factory());
    EXPECT_EQ(fixture.made, 1);
}

// Showing happens during open, but the desktop move waits for the single 300 ms entry. Once that
// entry runs, the window is moved once and becomes the active window.
TEST(SettingsOpener, ShowsAtOnceAndBringsForwardOnTheCurrentDesktopLater) {
    OpenerFixture fixture;
    fixture.opener.setFactory(fixture.factory());
    EXPECT_FALSE(fixture.opener.isPending());

    fixture.opener.open();

    ASSERT_TRUE(fixture.window());
    EXPECT_TRUE(fixture.window()->isVisible());
    ASSERT_EQ(fixture.schedule.entries->size(), 1u);
    EXPECT_EQ(fixture.schedule.entries->front().delay, 300ms);
    EXPECT_TRUE(fixture.moved.isEmpty());

    fixture.schedule.runAll();
    EXPECT_EQ(fixture.moved, QList<QWidget*>{fixture.window()});
    EXPECT_TRUE(fixture.window()->isVisible());
    // Activation is delivered through the event loop, so pending events are processed before
    // activeWindow is read.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), fixture.window());
}

// A second open reuses the window already shown but queues its own bring-forward, so running the
// queue gives two moves of the same window.
TEST(SettingsOpener, EveryOpenBringsForwardOnceMore) {
    OpenerFixture fixture;
    fixture.opener.setFactory(fixture.factory());

    fixture.opener.open();
    fixture.opener.open();
    EXPECT_EQ(fixture.made, 1) << "the open window is shown again";
    EXPECT_EQ(fixture.schedule.entries->size(), 2u);
    fixture.schedule.runAll();
    EXPECT_EQ(fixture.moved.size(), 2);
}

// When the window is closed before the delayed work runs, that work must neither move it nor show
// it again.
TEST(SettingsOpener, AWindowClosedBeforeTheDelayStaysClosed) {
    OpenerFixture fixture;
    fixture.opener.setFactory(fixture.factory());
    fixture.opener.open();
    // A QPointer becomes null if the widget is deleted, so the checks after close cannot touch a
    // dangling pointer.
    const QPointer<QWidget> window = fixture.window();
    ASSERT_TRUE(window);

    window->close();
    fixture.schedule.runAll();

    EXPECT_TRUE(fixture.moved.isEmpty());
    // The window may already be gone, so either deletion or staying hidden passes.
    EXPECT_TRUE(!window || !window->isVisible());
}

// A real close releases the window only after the opener's scheduled work runs. The widget and its
// children are deleted on the deferred-delete pass, and the next open builds a second window
// through the factory.
TEST(SettingsOpener, AClosedWindowGoesWithItsWidgetsAndTheNextOpenMakesANewOne) {
    OpenerFixture fixture;
    fixture.opener.setFactory(fixture.factory());
    QSignalSpy closed(&fixture.opener, &SettingsOpener::windowClosed);
    fixture.opener.open();
    fixture.schedule.runAll();
    const QPointer<QWidget> first = fixture.window();
    const QPointer<QWidget> child = new QWidget(first);

    // Minimised, and hidden and shown again at once (as a desktop move does): it stays.
    first->showMinimized();
    first->hide();
    first->show();
    // Running the queue after the minimise and hide/show keeps the same window and emits no
    // windowClosed.
    fixture.schedule.runAll();
    EXPECT_EQ(fixture.window(), first.data());
    EXPECT_EQ(closed.count(), 0);

    // The close leaves window() unchanged; only running the queued work clears it and emits
    // windowClosed once.
    first->close();
    EXPECT_EQ(fixture.window(), first.data()) << "not before the event loop moves on";
    fixture.schedule.runAll();
    EXPECT_EQ(fixture.window(), nullptr);
    EXPECT_EQ(closed.count(), 1);
    // Deletion is deferred, so posted deferred-delete events are sent here; the child goes with
    // its parent through Qt ownership.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(child);

    fixture.opener.open();
    ASSERT_NE(fixture.window(), nullptr);
    EXPECT_TRUE(fixture.window()->isVisible());
    EXPECT_EQ(fixture.made, 2);
}

// A window closed and released but whose deferred deletion has not yet run is still deleted when
// the opener's fixture goes out of scope.
TEST(SettingsOpener, AClosedWindowNotYetDeletedGoesWithTheOpener) {
    QPointer<QWidget> window;
    {
        OpenerFixture fixture;
        fixture.opener.setFactory(fixture.factory());
        fixture.opener.open();
        window = fixture.window();
        window->close();
        fixture.schedule.runAll();
        ASSERT_TRUE(window) << "its deletion waits for the event loop";
    }
    EXPECT_FALSE(window);
}

// Opening while the window is minimised brings it back to a normal, visible state instead of only
// queuing a move.
TEST(SettingsOpener, OpeningAMinimisedWindowRestoresIt) {
    OpenerFixture fixture;
    fixture.opener.setFactory(fixture.factory());
    fixture.opener.open();
    fixture.window()->showMinimized();

    fixture.opener.open();

    EXPECT_FALSE(fixture.window()->isMinimized());
    EXPECT_TRUE(fixture.window()->isVisible());
}

} // namespace settingsopenertest
} // namespace pellans
