#include "app/settings/SettingsOpener.h"

#include "app/settings/SettingsLog.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace pellans {

namespace {

void raiseAndActivate(QWidget* window) {
    window->raise();
    window->activateWindow();
}

} // namespace

SettingsOpener::SettingsOpener(std::unique_ptr<DesktopMover> mover, Schedule schedule,
                               QObject* parent)
    : QObject(parent)
    , mover_(std::move(mover))
    , schedule_(std::move(schedule)) {
    if (!schedule_) {
        schedule_ = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            QTimer::singleShot(delay, this, std::move(work));
        };
    }
}

SettingsOpener::~SettingsOpener() = default;

void SettingsOpener::setFactory(Factory factory) {
    factory_ = std::move(factory);
    if (pending_ && factory_) {
        pending_ = false;
        open();
    }
}

void SettingsOpener::open() {
    if (!factory_) {
        pending_ = true;
        return;
    }
    QWidget* window = factory_();
    if (!window) {
        qCWarning(lcSettings) << "Settings window: its factory made no window";
        return;
    }
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    raiseAndActivate(window);

    // Nothing cancels this: several opens in quick succession bring the window forward
    // several times, which is harmless.
    const QPointer<SettingsOpener> self(this);
    const QPointer<QWidget> shown(window);
    schedule_(bringForwardDelay, [self, shown] {
        if (self && shown)
            self->bringForward(shown);
    });
}

void SettingsOpener::bringForward(QWidget* window) {
    // The user may have closed the window within the delay; bringing it forward then would
    // show it again against their wish.
    if (!window || !window->isVisible())
        return;
    if (mover_)
        mover_->moveToCurrentDesktop(window);
    raiseAndActivate(window);
}

} // namespace pellans
