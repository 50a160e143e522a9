/*
 * Checks the fixed colour functions and the styles and fonts ViewEnvironment derives. colorFromHex
 * must take only '#' with exactly six hex digits, the status, CI and link colours are fixed RGB
 * values, and a status dot prefers its own hex colour when that reads. Style levels are the
 * foreground at set opacities, white on the Notch and the palette's window text in Settings, while
 * the faint tone, font sizes and weights follow AccessibilityOptions and the text size.
 * ViewEnvironment::changed fires once for each real change.
 */
#include "app/notchviews/ViewColours.h"
#include "tests/notchviews/ViewFixtures.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;
using Level = ViewEnvironment::Level;

namespace colourstest {

TEST(ColorFromHex, ReadsHashAndSixHexDigitsOnly) {
    const std::optional<QColor> green = colorFromHex(u"#3fb950");
    ASSERT_TRUE(green.has_value());
    EXPECT_EQ(green->red(), 0x3f);
    EXPECT_EQ(green->green(), 0xb9);
    EXPECT_EQ(green->blue(), 0x50);
    EXPECT_EQ(green->alpha(), 255);
    // Hex digits are read without regard to case.
    EXPECT_EQ(colorFromHex(u"#3FB950"), green) << "capital letters read the same";

    // What a number parser would take as well: "0x", a sign, blanks.
    for (const QString& text :
         {u"3fb950"_s, u"#3fb95"_s, u"#3fb9500"_s, u"#3fb95g"_s, u"#0x3fb9"_s, u"#+3fb95"_s,
          u"# 3fb95"_s, u"#3fb95 "_s, u""_s, u"#"_s, u"#３fb950"_s})
        EXPECT_FALSE(colorFromHex(text).has_value()) << text.toStdString();
}

TEST(ViewColours, TonesChecksAndLinks) {
    EXPECT_EQ(statusToneColor(StatusTone::merged), QColor(0xab, 0x7d, 0xf8));
    EXPECT_EQ(statusToneColor(StatusTone::neutral), QColor(0x91, 0x98, 0xa1));
    EXPECT_EQ(statusToneColor(StatusTone::bad), QColor(0xf8, 0x51, 0x49));
    EXPECT_EQ(statusToneColor(StatusTone::good), QColor(0x3f, 0xb9, 0x50));
    EXPECT_EQ(statusToneColor(StatusTone::waiting), QColor(0xd2, 0x99, 0x22));
    EXPECT_EQ(ciColor(CiStatus::passing), QColor(0x3f, 0xb9, 0x50));
    EXPECT_EQ(ciColor(CiStatus::failing), QColor(0xf8, 0x51, 0x49));
    EXPECT_EQ(ciColor(CiStatus::pending), QColor(0xd2, 0x99, 0x22));
    EXPECT_EQ(linkColor(), QColor(0x44, 0x93, 0xf8));

    // A status's own colour wins when it reads; otherwise its tone's.
    EXPECT_EQ(statusDotColor({u"Todo"_s, StatusTone::neutral, u"#112233"_s}),
              QColor(0x11, 0x22, 0x33));
    // "112233" has no hash, so it does not read and the waiting tone's colour is used instead.
    EXPECT_EQ(statusDotColor({u"Todo"_s, StatusTone::waiting, u"112233"_s}),
              statusToneColor(StatusTone::waiting));
    EXPECT_EQ(statusDotColor({u"Todo"_s, StatusTone::good, std::nullopt}),
              statusToneColor(StatusTone::good));
}

TEST(ViewEnvironment, StylesAreTheForegroundAtFiveStrengths) {
    const std::array<std::pair<Level, qreal>, 5> levels{{{Level::primary, 1.0},
                                                         {Level::secondary, 0.55},
                                                         {Level::tertiary, 0.30},
                                                         {Level::quaternary, 0.18},
                                                         {Level::quinary, 0.08}}};
    ViewWorld notch;
    for (const auto& [level, opacity] : levels) {
        EXPECT_EQ(notch.environment.style(level).rgb(), QColor(Qt::white).rgb());
        // The 0.003 tolerance covers alpha being stored in 8 bits, where one step is about 0.0039.
        EXPECT_NEAR(notch.environment.style(level).alphaF(), opacity, 0.003);
    }
    EXPECT_NEAR(notch.environment.faint().alphaF(), 0.42, 0.003);
    // Increased contrast raises the faint tone from 0.42 to 0.55.
    notch.accessibility.setIncreasedContrast(true);
    EXPECT_NEAR(notch.environment.faint().alphaF(), 0.55, 0.003);

    ViewWorld settings(TextSize::standard, ViewEnvironment::Host::settings);
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    EXPECT_EQ(settings.environment.style(Level::primary).rgb(), text.rgb());
    // In Settings each level scales the palette's own alpha: quaternary is 0.18 times the text's
    // alpha, faint 0.30 times.
    EXPECT_NEAR(settings.environment.style(Level::quaternary).alphaF(), 0.18 * text.alphaF(),
                0.003);
    EXPECT_NEAR(settings.environment.faint().alphaF(), 0.30 * text.alphaF(), 0.003);
}

TEST(ViewEnvironment, TypeScaleFollowsTextSizeAndSystemBoldText) {
    ViewWorld world(TextSize::small);
    QSignalSpy changed(&world.environment, &ViewEnvironment::changed);
    EXPECT_EQ(world.environment.font(TypeScale::Role::rowTitle).pixelSize(), 13);
    // At the small size scaled returns its input, 18 stays 18; at extra large 18 becomes 27.
    EXPECT_EQ(world.environment.scaled(18), 18);

    world.environment.setTextSize(TextSize::extraLarge);
    // Setting the same size a second time emits nothing, so changed counts 1.
    world.environment.setTextSize(TextSize::extraLarge);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(world.environment.font(TypeScale::Role::rowTitle).pixelSize(), 20);
    EXPECT_EQ(world.environment.scaled(18), 27);

    // The host's scale never sets bold text; the system's preference steps every weight.
    EXPECT_EQ(world.environment.font(TypeScale::Role::body).weight(), QFont::Normal);
    // The system's bold-text setting raises body from Normal to DemiBold and leaves count at Bold,
    // and emits changed a second time.
    world.accessibility.setBoldText(true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(world.environment.typeScale().boldText);
    EXPECT_EQ(world.environment.font(TypeScale::Role::body).weight(), QFont::DemiBold);
    EXPECT_EQ(world.environment.font(TypeScale::Role::count).weight(), QFont::Bold);
}

} // namespace colourstest
