// The open card's faint texts follow the desktop's contrast as its portal reports it, on a
// private bus with a portal of the test's own.

#include "app/notch/SurfaceFill.h"
#include "app/notchviews/Hint.h"
#include "app/notchviews/PellanSection.h"
#include "app/platform/DesktopAccessibility.h"
#include "tests/notchviews/CardFixtures.h"
#include "tests/platform/FakePortal.h"
#include "tests/testsupport/Async.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans::test::desktopcontrasttest {

// The brightest grey of the drawn text in `area` of a picture drawn at twice the size.
int brightestGreyIn(const QImage& image, QRect area) {
    const QRect pixels(area.topLeft() * 2, area.size() * 2);
    int brightest = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    }
    return brightest;
}

// The grey of white at `opacity` over the Notch's dark surface: a glyph's full stroke.
int whiteOnDarkGrey(double opacity) {
    const QColor dark = notchDark();
    const auto blend = [opacity](int channel) {
        return int(std::lround(255 * opacity + channel * (1 - opacity)));
    };
    return qGray(blend(dark.red()), blend(dark.green()), blend(dark.blue()));
}

TEST(DesktopContrast, TheShownRowsFaintNoteTakesTheStrongerToneWhileTheDesktopAsksForIt) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Debian 12's portal: Read only, and the desktop's own key.
    FakePortal portal(bus.connect(u"portal"_s), FakePortal::Methods::readOnly);
    portal.set(u"org.gnome.desktop.a11y.interface"_s, u"high-contrast"_s, false);
    CardWorld card;
    DesktopAccessibility desktop(card.world.accessibility, bus.connect(u"reader"_s));
    QSignalSpy finished(&desktop, &DesktopAccessibility::readFinished);
    ASSERT_TRUE(finished.wait(10000));

    PellanView view = loadedView(Pellan::notifications(), threadRows(2));
    view.cutOffNotice = CutOffNotice{u"2"_s, CutOffNotice::Note{u"GitHub lists 1,000 at most."_s}};
    PellanSection section(card.services(), cardOf(view), nullptr, nullptr);
    showAt(section, 420);
    Hint* note = section.bottomNote();
    ASSERT_NE(note, nullptr);
    const QRect noteArea(note->mapTo(&section, QPoint()), note->size());
    EXPECT_NEAR(brightestGreyIn(renderOnNotch(section), noteArea), whiteOnDarkGrey(0.42), 2);

    // The standard key now answers, while the card is shown.
    QSignalSpy changed(&card.world.accessibility, &AccessibilityOptions::changed);
    portal.change(u"org.freedesktop.appearance"_s, u"contrast"_s, 1u);
    ASSERT_TRUE(changed.wait(10000));
    settle();
    EXPECT_NEAR(brightestGreyIn(renderOnNotch(section), noteArea), whiteOnDarkGrey(0.55), 2);

    portal.change(u"org.freedesktop.appearance"_s, u"contrast"_s, 0u);
    ASSERT_TRUE(changed.wait(10000));
    settle();
    EXPECT_NEAR(brightestGreyIn(renderOnNotch(section), noteArea), whiteOnDarkGrey(0.42), 2);
}

} // namespace pellans::test::desktopcontrasttest
