#include "app/settings/SettingsOpener.h"

#include "app/settings/SettingsLog.h"

#include <QEvent>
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

SettingsOpener::~SettingsOpener() {
    if (window_)
        window_->removeEventFilter(this);
    for (const QPointer<QWidget>& window : std::as_const(retired_))
        delete window.data();
}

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
    if (!window_) {
        window_ = factory_();
        if (!window_) {
            qCWarning(lcSettings) << "Settings window: its factory made no window";
            return;
        }
        window_->installEventFilter(this);
    }
    QWidget* window = window_.get();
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

bool SettingsOpener::eventFilter(QObject* watched, QEvent* event) {
    // A hide may be the start of a close, of a minimise, or of a move between desktops: the
    // window goes only when it is still not shown once the event loop has moved on.
    if (event->type() == QEvent::Hide && window_ && watched == window_.get()) {
        const QPointer<SettingsOpener> self(this);
        schedule_(std::chrono::milliseconds(0), [self] {
            if (self)
                self->retireIfClosed();
        });
    }
    return QObject::eventFilter(watched, event);
}

void SettingsOpener::retireIfClosed() {
    if (!window_ || window_->isVisible())
        return;
    window_->removeEventFilter(this);
    // Deleted by the event loop: a handler of the window may still be on the stack.
    QWidget* window = window_.release();
    retired_.removeAll(nullptr);
    retired_.append(window);
    window->deleteLater();
    Q_EMIT windowClosed();
}

} // namespace pellans
