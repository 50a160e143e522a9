#pragma once

#include "tests/settings/SettingsFixtures.h"

#include "app/notch/FrameDriver.h"
#include "app/platform/TextSizeSettings.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsView.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QWidget>

#include <memory>

namespace pellans::test {

// A Settings window over its own settings file, with accounts, text size and animation time
// in the test's hands.
struct SettingsWindowFixture {
    TemporaryDefaults defaults;
    SettingsNavigation navigation{defaults.get()};
    ConnectedAccounts accounts;
    TextSizeSettings textSizes{defaults.get()};
    std::shared_ptr<double> now = std::make_shared<double>(100);
    FrameDriver frames{[now = now] { return *now; }};
    int quits = 0;
    std::unique_ptr<SettingsView> view;

    explicit SettingsWindowFixture(TextSize size = TextSize::standard) {
        textSizes.setSize(size);
        view = std::make_unique<SettingsView>(
            SettingsObjects{&navigation, &accounts, &textSizes, nullptr}, [this] { ++quits; },
            std::nullopt, &frames);
        view->show();
    }

    // Moves animation time on and draws a frame.
    void advance(double seconds) {
        *now += seconds;
        frames.tick();
    }
};

// The pointer enters or leaves a widget.
inline void hover(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(widget, &enter);
}
inline void unhover(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

} // namespace pellans::test
