#include "tests/settings/EditorFixtures.h"
#include "tests/settings/SettingsWindowFixture.h"

#include "app/settings/AppIcon.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/SidebarRows.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace pellans {
namespace appicontest {

TEST(AppIcon, TheProgramCarriesEverySizeTheDesktopAsksFor) {
    const QIcon icon = appIconFromResources();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
        // Drawn at its own size the image is itself, not a blank or stretched one.
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        EXPECT_EQ(image.size(), QSize(side, side));
        EXPECT_EQ(qAlpha(image.pixel(side / 2, side / 2)), 255) << side;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << side; // the rounded corner lets through
    }
}

// What the sidebar's header draws, as the window shows it.
QImage headerImage(const test::SettingsWindowFixture& fixture) {
    QWidget* header = fixture.view->sidebar()->header();
    const QRect inWindow(header->mapTo(fixture.view.get(), QPoint()), header->size());
    return fixture.view->grab(inWindow).toImage();
}

struct IconTextSize {
    const char* name;
    TextSize size;
};

void PrintTo(const IconTextSize& row, std::ostream* out) {
    *out << row.name;
}

class SidebarAppIcon : public ::testing::TestWithParam<IconTextSize> {};

TEST_P(SidebarAppIcon, FillsItsSquare) {
    test::SettingsWindowFixture fixture(GetParam().size);
    SettingsSidebar& sidebar = *fixture.view->sidebar();
    AppIconView* view = sidebar.appIcon();
    ASSERT_FALSE(view->icon().isNull());

    const QImage header = headerImage(fixture);
    const QRect square(view->mapTo(sidebar.header(), QPoint()), view->size());
    ASSERT_TRUE(header.rect().contains(square));
    // The sidebar's own shade, beside the square.
    const QRgb background = header.pixel(1, square.center().y());
    int differing = 0;
    int dark = 0;
    int light = 0;
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            differing += header.pixel(x, y) != background;
            const int lightness = header.pixelColor(x, y).lightness();
            dark += lightness < 60;
            light += lightness > 200;
        }
    }
    // The icon covers most of its square: all but the rounded corners and the margin.
    EXPECT_GT(differing, square.width() * square.height() * 3 / 4);
    // A blue rim around a dark panel of light cards: the image is drawn, not a flat fill.
    const QColor rim =
        header.pixelColor(square.center().x(), square.bottom() - square.height() / 14);
    EXPECT_GT(rim.blue(), rim.red() + 60);
    EXPECT_GT(dark, 0);
    EXPECT_GT(light, 0);

    for (const auto& [name, palette] :
         {std::pair{u"light"_s, QPalette(Qt::white)}, std::pair{u"dark"_s, QPalette(Qt::black)}}) {
        fixture.view->setPalette(palette);
        QApplication::processEvents();
        ASSERT_TRUE(headerImage(fixture).save(test::snapshotFolder() + u"/sidebar-header-"_s +
                                              rawValue(GetParam().size) + u"-"_s + name +
                                              u".png"_s));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTextSize, SidebarAppIcon,
                         ::testing::Values(IconTextSize{"small", TextSize::small},
                                           IconTextSize{"standard", TextSize::standard},
                                           IconTextSize{"large", TextSize::large},
                                           IconTextSize{"extraLarge", TextSize::extraLarge}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace appicontest
} // namespace pellans
