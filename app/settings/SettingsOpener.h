#pragma once

#include "app/settings/DesktopMover.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QEvent;
class QWidget;

namespace pellans {

// Opens the Settings window from anywhere in the application. The Settings window registers
// a factory that makes the window; an open asked for before then waits, and all such opens run
// once, when the factory arrives, on whatever page is set by then.
//
// The opener owns the window it made while it is open. Once the window is closed it goes, and
// every widget with it: what it showed lives in the objects it edits, and the next open makes
// a new window from them.
class SettingsOpener : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<QWidget>()>;
    // Runs `work` once, `delay` from now, on the main thread.
    using Schedule =
        std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    // How long after showing the window it is brought forward once more: by then the window
    // manager has mapped it and may have stacked something above it.
    static constexpr std::chrono::milliseconds bringForwardDelay{300};

    explicit SettingsOpener(std::unique_ptr<DesktopMover> mover = platformDesktopMover(),
                            Schedule schedule = {}, QObject* parent = nullptr);
    ~SettingsOpener() override;

    // Registers the window's factory, replacing an earlier one, and runs a waiting open.
    void setFactory(Factory factory);

    // Brings the Settings window up on its current page, made anew when there is none: shows,
    // raises and activates it now, and brings it forward again after `bringForwardDelay`.
    // Before a factory is registered it only remembers that an open is waiting.
    void open();

    // The Settings window while it exists: from an open until it has been closed.
    QWidget* window() const { return window_.get(); }

    // Whether an open waits for the factory.
    bool isPending() const { return pending_; }

    // Puts a shown window in front of everything, on the current desktop, and gives it the
    // focus. A window that was closed meanwhile stays closed.
    void bringForward(QWidget* window);

Q_SIGNALS:
    // The window was closed and is on its way out, with every widget in it.
    void windowClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lets the window go when it is no longer shown.
    void retireIfClosed();

    std::unique_ptr<DesktopMover> mover_;
    Schedule schedule_;
    Factory factory_;
    bool pending_ = false;
    std::unique_ptr<QWidget> window_;
    // Closed windows whose deletion waits for the event loop; deleted with the opener
    // when it comes first.
    QList<QPointer<QWidget>> retired_;
};

} // namespace pellans
