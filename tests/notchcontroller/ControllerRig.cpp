/*
 * Provides the fakes and the rig that builds a NotchController for tests. FakeScreens holds the
 * screens a test sets and describes them to the controller. FakeGrab and GrabState share one
 * state, so a test can press Escape through whichever grab the controller last took. make fills a
 * NotchController::Setup from the rig's model, settings, clock and callbacks. start also renders
 * the first state and settles. The destructor drops the controller before a final settle.
 */
#include "tests/notchcontroller/ControllerRig.h"

#include "app/platform/ScreenDisplays.h"

#include "tests/testsupport/Async.h"

#include <QCursor>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace pellans::test {

namespace {

// The displays DisplaySettings lists: whatever the fake screens hold at the moment.
class ScreensList final : public DisplayList {
public:
    explicit ScreensList(const FakeScreens* screens)
        : screens_(screens) {}
    // Reads the fake screens on every call, so screens set after DisplaySettings is built are
    // still listed.
    QList<Display> displays() const override { return screens_->displays(); }

private:
    const FakeScreens* screens_;
};

// The offscreen platform is taken as the sign that the pointer is not a real one.
bool realPlatformPointer() {
    return QGuiApplication::platformName() != u"offscreen"_s;
}

} // namespace

QList<Display> FakeScreens::displays() const {
    QList<Display> list;
    for (const Screen& screen : screens_)
        list.append(screen.display);
    return list;
}

std::optional<ScreenDescription> FakeScreens::screenWithID(const QString& id) const {
    for (const Screen& screen : screens_) {
        if (screen.display.id == id) {
            ScreenDescription description;
            // Both rects pass through flippedVertically. The visible frame first drops topBar rows
            // from the top, so the laptop screen with a bar of 25 becomes (0, 25, 1440, 875)
            // before flipping.
            description.frame = flippedVertically(QRectF(screen.frame));
            description.visibleFrame =
                flippedVertically(QRectF(screen.frame.adjusted(0, screen.topBar, 0, 0)));
            return description;
        }
    }
    // An id matching no screen yields no description.
    return std::nullopt;
}

void FakeScreens::set(QList<Screen> screens) {
    screens_ = std::move(screens);
    // The list is swapped before the signal, so listeners read the new screens.
    Q_EMIT changed();
}

FakeScreens::Screen laptopScreen() {
    return {{u"LAPTOP"_s, u"Built-in Display"_s}, QRect(0, 0, 1440, 900)};
}

FakeScreens::Screen externalScreen() {
    return {{u"EXTERNAL"_s, u"Studio Display"_s}, QRect(1440, 0, 1920, 1080)};
}

bool GrabState::press() {
    if (!taken || !onPress)
        return false;
    // Works on a copy, so the action may call ungrab, which clears onPress, without destroying the
    // callable while it runs.
    const std::function<void()> action = onPress;
    action();
    return true;
}

std::optional<QString> FakeGrab::grab(std::function<void()> onPress) {
    state_->taken = true;
    state_->onPress = std::move(onPress);
    if (state_->log)
        state_->log->append(u"grab"_s);
    // The fake always returns nullopt.
    return std::nullopt;
}

void FakeGrab::ungrab() {
    state_->taken = false;
    state_->onPress = nullptr;
    if (state_->log)
        state_->log->append(u"ungrab"_s);
}

ControllerRig::ControllerRig() {
    // The raw pointer stays valid after make moves ownScreens into the setup, because moving a
    // unique_ptr does not move the object it owns.
    screens = ownScreens.get();
    // Quietly, because nothing is listening yet.
    screens->setQuietly({laptopScreen()});
    // Grab and ungrab are written to the same log as the controller's other actions.
    grab->log = &models.log;
    // Offscreen, the pointer stays wherever the last test left it; the panel reads it at each
    // check. Far from every fake screen.
    if (!realPlatformPointer())
        QCursor::setPos(QPoint(20000, 20000));
}

ControllerRig::~ControllerRig() {
    // The controller goes first, so the settle that follows runs without it.
    controller.reset();
    settle();
}

NotchController& ControllerRig::make(AppState state, bool realPlatform) {
    model = &models.make(std::move(state));
    if (realPlatform)
        displays =
            std::make_unique<DisplaySettings>(std::make_unique<ScreenDisplays>(), &models.settings);
    else
        displays = std::make_unique<DisplaySettings>(std::make_unique<ScreensList>(screens),
                                                     &models.settings);

    NotchController::Setup setup;
    setup.model = model;
    setup.displays = displays.get();
    setup.surfaces = &surfaces;
    setup.textSizes = &textSizes;
    setup.accessibility = &accessibility;
    // Without a page this logs "settings:none".
    setup.openSettings = [this](std::optional<SettingsPage> page) {
        log().append(u"settings:"_s + (page ? rawValue(*page) : u"none"_s));
    };
    setup.quit = [this] { log().append(u"quit"_s); };
    setup.sleepWatcher = sleepWatcher;
    // The clock shares frameSeconds with the rig, so finishAnimations moving it is seen by the
    // controller.
    setup.frameClock = [seconds = frameSeconds] { return *seconds; };
    if (realPlatform) {
        // With real screens the fake ones stay in ownScreens unused, and the rig's pointer is
        // cleared.
        screens = nullptr;
    } else {
        setup.screens = std::move(ownScreens);
        const std::shared_ptr<GrabState> state = grab;
        // Each grab the controller makes is a new FakeGrab on the same state, so GrabState::press
        // reaches the latest one.
        setup.escapeGrab = [state] { return std::make_unique<FakeGrab>(state); };
    }
    controller = std::make_unique<NotchController>(std::move(setup));
    return *controller;
}

void ControllerRig::finishAnimations() {
    // Five rounds move the clock from 100 to 150 seconds, each settling before its tick. Cards
    // measured and relayouts started in one round can then finish in the next.
    for (int round = 0; round < 5; ++round) {
        settle();
        *frameSeconds += 10;
        controller->frameDriver().tick();
    }
    // A last settle handles whatever the final tick started.
    settle();
}

NotchController& ControllerRig::start(AppState state, bool realPlatform) {
    // make takes a copy of the state, leaving the original to be moved into render.
    make(state, realPlatform);
    models.render(std::move(state));
    settle();
    return *controller;
}

} // namespace pellans::test
