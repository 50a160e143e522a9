#include "app/notchviews/ViewEnvironment.h"

#include "app/notch/FrameDriver.h"
#include "app/notch/NotchColours.h"
#include "app/notchviews/AvatarCache.h"
#include "app/notchviews/ViewsLog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

PELLANS_LOG(pellansViewsLog, "views")

namespace pellans {

namespace {

// One key per role, weight and digits choice (weights run 1 to 1000).
int fontKey(TypeScale::Role role, std::optional<QFont::Weight> weight, bool monospacedDigits) {
    return (int(role) * 1024 + (weight ? int(*weight) : 0)) * 2 + (monospacedDigits ? 1 : 0);
}

} // namespace

qreal levelOpacity(ViewEnvironment::Level level) {
    switch (level) {
    case ViewEnvironment::Level::primary:
        return 1;
    case ViewEnvironment::Level::secondary:
        return 0.55;
    case ViewEnvironment::Level::tertiary:
        return 0.30;
    case ViewEnvironment::Level::quaternary:
        return 0.18;
    case ViewEnvironment::Level::quinary:
        return 0.08;
    }
    return 1;
}

ViewEnvironment::ViewEnvironment(Host host, AccessibilityOptions& accessibility,
                                 FrameDriver& frames, AvatarCache* avatars, QObject* parent)
    : QObject(parent)
    , host_(host)
    , accessibility_(&accessibility)
    , frames_(&frames)
    , avatars_(avatars) {
    connect(&accessibility, &AccessibilityOptions::changed, this, &ViewEnvironment::restyle);
    // Settings follows the desktop's palette, which may change while the window is open.
    if (host_ == Host::settings && qApp)
        qApp->installEventFilter(this);
}

void ViewEnvironment::setTextSize(TextSize size) {
    if (size == textSize_)
        return;
    textSize_ = size;
    restyle();
}

TypeScale ViewEnvironment::typeScale() const {
    return TypeScale{textSize_, accessibility_ && accessibility_->boldText()};
}

QFont ViewEnvironment::font(TypeScale::Role role, std::optional<QFont::Weight> weight,
                            bool monospacedDigits) const {
    const int key = fontKey(role, weight, monospacedDigits);
    const auto found = fonts_.constFind(key);
    if (found != fonts_.constEnd())
        return *found;
    const QFont made = typeScale().font(role, weight, monospacedDigits);
    fonts_.insert(key, made);
    return made;
}

QColor ViewEnvironment::foreground() const {
    if (host_ == Host::notch)
        return Qt::white;
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QColor ViewEnvironment::style(Level level) const {
    return withOpacity(foreground(), levelOpacity(level));
}

QColor ViewEnvironment::faint() const {
    const bool contrast = accessibility_ && accessibility_->increasedContrast();
    if (host_ == Host::notch)
        return contrast ? style(Level::secondary) : withOpacity(Qt::white, 0.42);
    return pellans::faint(foreground(), contrast);
}

double ViewEnvironment::now() const {
    return frames_ ? frames_->now() : 0;
}

bool ViewEnvironment::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        restyle();
    return QObject::eventFilter(watched, event);
}

void ViewEnvironment::restyle() {
    fonts_.clear();
    Q_EMIT changed();
}

} // namespace pellans
