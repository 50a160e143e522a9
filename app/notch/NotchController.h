#pragma once

#include "app/appmodel/SettingsPage.h"
#include "app/notch/Animation.h"
#include "app/notch/FrameDriver.h"
#include "app/notchgeometry/NotchGeometry.h"
#include "app/notchgeometry/NotchLayout.h"
#include "app/notchgeometry/NotchSurface.h"
#include "app/notchgeometry/ScreenSpace.h"
#include "app/platform/Display.h"
#include "core/presentation/NotchView.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QScreen;

namespace pellans {

class AccessibilityOptions;
class AppModel;
class DisplaySettings;
class EscapeHotKey;
class EscapeKeyGrab;
class NotchRootView;
class NotchWindow;
class SleepWatcher;
class SurfaceSettings;
class TextSizeSettings;

// The screens the Notch can stand on, found by display id.
class NotchScreens : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The connected displays, in the system's order.
    virtual QList<Display> displays() const = 0;
    // That display's screen in the y-up screen space; none when it is not connected.
    virtual std::optional<ScreenDescription> screenWithID(const QString& id) const = 0;

Q_SIGNALS:
    // A screen came or went, or one changed its frame or its usable area.
    void changed();
};

// The application's screens, with ScreenDisplays' ids. A burst of screen changes (a monitor
// unplugged moves and resizes the others) is told once, on the next turn of the event loop,
// when Qt's list of screens has settled.
class SystemScreens final : public NotchScreens {
    Q_OBJECT

public:
    explicit SystemScreens(QObject* parent = nullptr);

    QList<Display> displays() const override;
    std::optional<ScreenDescription> screenWithID(const QString& id) const override;

    // A Qt screen in the y-up screen space: its whole frame and the part the desktop's
    // panels leave free. Linux reports no camera housing.
    static ScreenDescription describe(const QScreen& screen);

private:
    void watch(QScreen* screen);
    void changedSoon();

    bool pending_ = false;
};

// The one object that owns the Notch's panel, its layout and its drawing, and connects them to
// the rest of the application. It keeps the layout in step with the application model and the
// settings, hands every new stage to the panel (frame, hot regions, the Escape key), turns the
// panel's hover, pointer and drag reports into presence changes and positions along the edge,
// offers the context menu, and places the Notch again when the screens change, the computer
// wakes or the user picks another display or edge.
//
// It follows its inputs through their change signals: any number of them in one turn of the
// event loop give one observation pass on the next. Nothing of it polls or runs a timer while
// nothing moves.
//
// The shared objects must outlive the controller; the controller owns everything else.
class NotchController final : public QObject {
    Q_OBJECT

public:
    struct Setup {
        AppModel* model = nullptr;
        DisplaySettings* displays = nullptr;
        SurfaceSettings* surfaces = nullptr;
        TextSizeSettings* textSizes = nullptr;
        AccessibilityOptions* accessibility = nullptr;
        // The model's openSettings effect: the same function the model was built with.
        std::function<void(std::optional<SettingsPage>)> openSettings;
        // Where the screens come from; none: the application's own (SystemScreens).
        std::unique_ptr<NotchScreens> screens;
        // Tells when the computer wakes; none: no wake is heard.
        SleepWatcher* sleepWatcher = nullptr;
        // Makes the Escape key's grab when it is first needed; unset: the X11 grab.
        std::function<std::unique_ptr<EscapeKeyGrab>()> escapeGrab;
        // Ends the application; unset: QCoreApplication::quit.
        std::function<void()> quit;
        // The animations' clock; unset: the steady clock.
        MonotonicClock frameClock;
    };

    // Builds, wires and lays out everything; the panel takes the stage's frame at once when a
    // screen exists. The panel is not shown yet (see showPanel).
    explicit NotchController(Setup setup, QObject* parent = nullptr);
    ~NotchController() override;

    NotchController(const NotchController&) = delete;
    NotchController& operator=(const NotchController&) = delete;

    // Where the Notch belongs now: the chosen display (or the first one) with the chosen edge,
    // the position reached by a move under way or else the stored one, and the text size.
    // None without a display or without its screen.
    std::optional<NotchGeometry> currentGeometry() const;

    NotchWindow& window() const { return *window_; }
    NotchLayout& layout() { return layout_; }
    const NotchLayout& layout() const { return layout_; }
    NotchRootView& rootView() const { return *root_; }
    FrameDriver& frameDriver() { return driver_; }

    // Shows the Notch once the model says it is to be shown: the connected displays are read
    // again, the layout takes the current geometry, the panel is shown without taking the
    // focus and follows the pointer.
    void showPanel();

    // Reads the connected displays and lays the Notch out for them; on screen changes, on
    // wake, and when the user picks a display or an edge.
    void place();
    // The accessibility options changed: the surface follows reduced transparency at once.
    void accessibilityChanged();
    // The context menu's actions.
    void openSettings();
    void refresh();
    void quit();

    // How many observation passes have run; for tests and diagnostics.
    int observations() const { return observations_; }

private:
    // What the change test compares around a layout update.
    struct Note {
        std::optional<QRectF> frame;
        QList<QRectF> hotRegions;
        bool unfolded = false;
        // Folding or unfolding by presence: decides the Escape key apart from the unfolded
        // look, which attention alone also gives.
        bool takesEscape = false;
    };

    void wirePanel();
    void wireRootView();
    void watchInputs();

    // Any change signal of an input: one pass on the next turn of the event loop.
    void observeSoon();
    void observe();
    void passToRootView();
    NotchSurface shownSurface() const;
    Note note() const;
    bool takesEscape() const;

    // The layout's `changed`: the panel follows the stage.
    void applyStage();
    void moveAlongEdge(std::optional<QSizeF> offset);
    void stepAlongEdge(int steps);
    void handleEscape();
    std::unique_ptr<QMenu> contextMenu();
    EscapeHotKey& escape();

    AppModel& model_;
    DisplaySettings& displays_;
    SurfaceSettings& surfaces_;
    TextSizeSettings& textSizes_;
    AccessibilityOptions& accessibility_;
    std::function<void(std::optional<SettingsPage>)> openSettings_;
    std::unique_ptr<NotchScreens> screens_;
    std::function<std::unique_ptr<EscapeKeyGrab>()> escapeGrab_;
    std::function<void()> quit_;

    // Declared before the panel: the drawing inside it uses both to its end.
    FrameDriver driver_;
    NotchLayout layout_;
    std::unique_ptr<NotchWindow> window_;
    NotchRootView* root_ = nullptr;
    std::unique_ptr<EscapeHotKey> escape_;

    // The geometry when the move under way began, and the position it has reached.
    std::optional<NotchGeometry> moveStart_;
    std::optional<qreal> movedTo_;

    // The model's Notch view, built again only after a change of what it is made of.
    NotchView notchView_;
    bool notchViewStale_ = true;
    bool observePending_ = false;
    int observations_ = 0;
};

} // namespace pellans
