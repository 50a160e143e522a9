// The open Notch follows the desktop's reduce motion as its portal reports it, on a private
// bus with a portal of the test's own.

#include "app/notch/NotchRootView.h"
#include "app/platform/DesktopAccessibility.h"
#include "tests/notchcontroller/ControllerRig.h"
#include "tests/platform/FakePortal.h"
#include "tests/testsupport/Async.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test::desktopmotiontest {

using Phase = NotchPresence::Phase;

void presence(AppModel& model, Phase phase) {
    model.setPresence(NotchPresence{phase});
    settle();
}

TEST(DesktopMotion, ReduceMotionArrivingWhileOpenMakesTheNextUnfoldingImmediate) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal(bus.connect(u"portal"_s), FakePortal::Methods::readOneAndRead);
    portal.set(u"org.freedesktop.appearance"_s, u"reduced-motion"_s, 0u);
    ControllerRig rig;
    DesktopAccessibility desktop(rig.accessibility, bus.connect(u"reader"_s));
    QSignalSpy finished(&desktop, &DesktopAccessibility::readFinished);
    ASSERT_TRUE(finished.wait(10000));
    rig.start(gitHubState());
    const NotchRootView& root = rig.controller->rootView();

    // Without the preference the Notch unfolds on its springs, frame by frame.
    presence(*rig.model, Phase::open);
    EXPECT_LT(root.scene().values.progress, 1);
    EXPECT_TRUE(rig.controller->frameDriver().isRunning());
    rig.finishAnimations();
    EXPECT_NEAR(root.scene().values.progress, 1, 1e-3);

    // The desktop asks for reduced motion while the Notch is open.
    QSignalSpy changed(&rig.accessibility, &AccessibilityOptions::changed);
    portal.change(u"org.freedesktop.appearance"_s, u"reduced-motion"_s, 1u);
    ASSERT_TRUE(changed.wait(10000));
    ASSERT_TRUE(rig.accessibility.reduceMotion());
    settle();

    // Folding and the next unfolding take effect at once, with no frame in between.
    presence(*rig.model, Phase::collapsed);
    EXPECT_EQ(root.scene().values.progress, 0);
    presence(*rig.model, Phase::open);
    EXPECT_EQ(root.scene().values.progress, 1);
    EXPECT_TRUE(root.scene().expanded);
    EXPECT_FALSE(rig.controller->frameDriver().isRunning());
}

} // namespace pellans::test::desktopmotiontest
