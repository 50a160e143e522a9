#pragma once

// A Notch controller over the model's test rig, fake or real screens, a fake or real Escape
// grab, and settings of its own. Everything the controller does to the outside is written to
// the model rig's log: "settings:<page>", "quit", "grab", "ungrab".

#include "app/notch/NotchController.h"
#include "app/platform/AccessibilityOptions.h"
#include "app/platform/DisplaySettings.h"
#include "app/platform/EscapeKeyGrab.h"
#include "app/platform/SurfaceSettings.h"
#include "app/platform/TextSizeSettings.h"
#include "tests/appmodel/ModelRig.h"

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pellans::test {

// Screens set by the test, each a display with its frame in Qt's coordinates (y downward)
// and the part left free by a top bar.
class FakeScreens final : public NotchScreens {
public:
    struct Screen {
        Display display;
        QRect frame;
        int topBar = 25;
    };

    QList<Display> displays() const override;
    std::optional<ScreenDescription> screenWithID(const QString& id) const override;

    // Replaces the screens and tells the controller, as Qt does.
    void set(QList<Screen> screens);
    // Replaces them without telling anyone: what a sleeping computer would miss.
    void setQuietly(QList<Screen> screens) { screens_ = std::move(screens); }

private:
    QList<Screen> screens_;
};

// A 1440 × 900 screen at the origin, and a 1920 × 1080 one to its right.
FakeScreens::Screen laptopScreen();
FakeScreens::Screen externalScreen();

// The Escape grab as the controller sees it: whether it is taken, and the press.
struct GrabState {
    bool taken = false;
    std::function<void()> onPress;
    QStringList* log = nullptr;

    // The user presses Escape; false when nothing has it.
    bool press();
};

class FakeGrab final : public EscapeKeyGrab {
public:
    explicit FakeGrab(std::shared_ptr<GrabState> state)
        : state_(std::move(state)) {}
    std::optional<QString> grab(std::function<void()> onPress) override;
    void ungrab() override;

private:
    std::shared_ptr<GrabState> state_;
};

struct ControllerRig {
    // Fake screens (one laptop screen unless changed before make()) and a fake Escape grab.
    ControllerRig();
    ~ControllerRig();

    // Builds the model (on `state`) and the controller; screens and settings set before this
    // are what it starts from. With `realPlatform` the controller takes the application's
    // screens and the X11 Escape grab.
    NotchController& make(AppState state, bool realPlatform = false);
    // As make(), then renders the state as the first refresh would (the model then knows its
    // badge) and lets every signal be handled.
    NotchController& start(AppState state, bool realPlatform = false);

    ModelRig models;
    AppModel* model = nullptr;
    FakeScreens* screens = nullptr;
    std::unique_ptr<FakeScreens> ownScreens = std::make_unique<FakeScreens>();
    std::unique_ptr<DisplaySettings> displays;
    SurfaceSettings surfaces{&models.settings};
    TextSizeSettings textSizes{&models.settings};
    AccessibilityOptions accessibility;
    std::shared_ptr<GrabState> grab = std::make_shared<GrabState>();
    SleepWatcher* sleepWatcher = nullptr;
    // The animations' clock, in seconds, moved by hand.
    std::shared_ptr<double> frameSeconds = std::make_shared<double>(100);
    std::unique_ptr<NotchController> controller;

    // Moves the animations' clock well past every animation under way and lets everything
    // that follows from the frames (measured cards, relayouts) settle, a few rounds over.
    void finishAnimations();

    QStringList& log() { return models.log; }
    NotchLayout& layout() { return controller->layout(); }
    NotchWindow& window() { return controller->window(); }
};

} // namespace pellans::test
