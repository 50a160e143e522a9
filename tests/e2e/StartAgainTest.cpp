// Pellans started again while it runs, as the program's main() hands such starts over: from
// the desktop's menu (no arguments), which must bring Settings up, or by the browser with the
// Linear sign-in's callback, which must not. A user who closed Settings before connecting an
// account has no Notch and no window, and would otherwise have no way back to Pellans.

#include "app/settings/GitHubSettings.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/SidebarRows.h"
#include "app/shell/SingleInstance.h"
#include "tests/e2e/AppRig.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {
namespace startagaintest {

// A later start of the program, handing its arguments over as main() does.
shell::SingleInstance::Role startAgain(const QStringList& arguments) {
    shell::SingleInstance later(
        shell::dataFolder(shell::processEnvironment(), shell::BuildConfiguration::current()));
    return later.start(arguments);
}

class EndToEndStartAgain : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::optional<QString> wrong = AppRig::wrongPlace())
            FAIL() << wrong->toStdString();
    }
};

TEST_F(EndToEndStartAgain, WithoutArgumentsBringsSettingsUpAndACallbackDoesNot) {
    AppRig rig;
    // The one instance, as main() makes it before composing the application.
    shell::SingleInstance instance(
        shell::dataFolder(shell::processEnvironment(), shell::BuildConfiguration::current()));
    ASSERT_EQ(instance.start({}), shell::SingleInstance::Role::first);
    shell::AppShell& app = rig.start();
    app.takeStartsFrom(instance);
    ASSERT_TRUE(waitFor([&] { return app.started(); })) << "the start step did not finish";

    // The first start opens Settings on Accounts; the user turns to the GitHub page, then
    // closes Settings without connecting anything. Nothing of Pellans is on screen then.
    QWidget* settings = rig.settingsWindow();
    ASSERT_NE(settings, nullptr) << "Settings did not open at the first start";
    auto* sidebar = settings->findChild<SettingsSidebar*>();
    ASSERT_NE(sidebar, nullptr);
    QTest::mouseClick(sidebar->pageRow(SettingsPage::github), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return app.settingsNavigation().page() == SettingsPage::github; }));
    settings->close();
    ASSERT_TRUE(waitFor([&] { return app.settingsWindow() == nullptr; }))
        << "the closed Settings window stayed";
    rig.settle();
    EXPECT_FALSE(rig.panelShown());
    EXPECT_EQ(rig.x.viewableWindows(), QList<xcb_window_t>()) << "a window of Pellans is shown";

    // The browser hands the Linear callback over: no sign-in waits for it, and Settings
    // stays closed.
    QSignalSpy callbacks(&instance, &shell::SingleInstance::callbackReceived);
    ASSERT_EQ(startAgain({u"org.pellans.pellans://linear?code=x&state=y"_s}),
              shell::SingleInstance::Role::handedOver);
    ASSERT_TRUE(waitFor([&] { return callbacks.size() == 1; })) << "the callback did not arrive";
    rig.settle();
    EXPECT_EQ(rig.settingsWindow(), nullptr) << "a callback opened Settings";
    EXPECT_EQ(rig.x.viewableWindows(), QList<xcb_window_t>()) << "a callback showed a window";

    // Another application's window covers the screen, as the user works in it.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const xcb_window_t other = rig.x.createWindow(screen, 0x30343c);
    rig.settle();
    ASSERT_EQ(rig.x.viewableWindows(), QList<xcb_window_t>{other});

    // Started again from the desktop's menu: Settings comes up on the page it showed last,
    // above the other window in the X server's stacking order.
    ASSERT_EQ(startAgain({}), shell::SingleInstance::Role::handedOver);
    ASSERT_TRUE(waitFor([&] { return rig.settingsWindow() != nullptr; }))
        << "a start without arguments did not open Settings";
    settings = rig.settingsWindow();
    EXPECT_EQ(app.settingsNavigation().page(), SettingsPage::github);
    EXPECT_TRUE(waitFor([&] {
        auto* page = settings->findChild<GitHubSettings*>();
        return page && page->isVisible();
    })) << "Settings does not show the page it showed last";
    const auto window = xcb_window_t(settings->winId());
    EXPECT_TRUE(waitFor([&] {
        rig.settle();
        const QList<xcb_window_t> shown = rig.x.viewableWindows();
        return shown.contains(other) && shown.contains(window) &&
               shown.indexOf(window) > shown.indexOf(other);
    })) << "Settings is not above the other window in the X server's stacking order";
    EXPECT_FALSE(rig.panelShown());
    rig.screenshot(u"started-again"_s);
}

} // namespace startagaintest
} // namespace pellans::test
