#pragma once

#include "app/settings/DesktopMover.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace pellans {

// Opens the Settings window from anywhere in the application. The Settings window registers
// a factory that makes (or hands back) the window; an open asked for before then waits, and
// all such opens run once, when the factory arrives, on whatever page is set by then.
class SettingsOpener : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QWidget*()>;
    // Runs `work` once, `delay` from now, on the main thread.
    using Schedule =
        std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    // How long after showing the window it is brought forward once more: by then the window
    // manager has mapped it and may have stacked something above it.
    static constexpr std::chrono::milliseconds bringForwardDelay{300};

    // `mover` may be null (no desktops to move between).
    explicit SettingsOpener(std::unique_ptr<DesktopMover> mover = platformDesktopMover(),
                            Schedule schedule = {}, QObject* parent = nullptr);
    ~SettingsOpener() override;

    // Registers the window's factory, replacing an earlier one, and runs a waiting open.
    void setFactory(Factory factory);

    // Brings the Settings window up on its current page: shows, raises and activates it now,
    // and brings it forward again after `bringForwardDelay`. Before a factory is registered
    // it only remembers that an open is waiting.
    void open();

    // Whether an open waits for the factory.
    bool isPending() const { return pending_; }

    // Puts a shown window in front of everything, on the current desktop, and gives it the
    // focus. A window that was closed meanwhile stays closed.
    void bringForward(QWidget* window);

private:
    std::unique_ptr<DesktopMover> mover_;
    Schedule schedule_;
    Factory factory_;
    bool pending_ = false;
};

} // namespace pellans
