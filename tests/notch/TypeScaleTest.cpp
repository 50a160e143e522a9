/*
 * Checks TypeScale's fixed table of pixel sizes per role and text size, and how turning on bold
 * text moves each weight. It also checks that only the code role uses the system fixed-pitch
 * family and how scaled lengths are rounded. Two helpers are covered as well: exact parsing of
 * text-size raw values, and the faint colour's alpha with and without increased contrast.
 */
#include "app/notch/TypeScale.h"

#include <QFontDatabase>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pellans;
using namespace Qt::StringLiterals;
using Role = TypeScale::Role;

namespace typescaletest {

TEST(TypeScale, PixelSizesByRoleAndTextSize) {
    // small, standard, large, extra large
    const struct {
        Role role;
        std::array<int, 4> sizes;
    } table[] = {
        {Role::title, {13, 15, 17, 20}},     {Role::rowTitle, {13, 15, 17, 20}},
        {Role::body, {12, 14, 16, 18}},      {Role::count, {12, 14, 16, 18}},
        {Role::control, {12, 14, 16, 18}},   {Role::sidebarIcon, {12, 14, 16, 18}},
        {Role::rowDetail, {11, 13, 14, 17}}, {Role::sidebar, {11, 13, 14, 17}},
        {Role::caption, {10, 12, 13, 15}},   {Role::badge, {10, 12, 13, 15}},
        {Role::glyph, {9, 10, 12, 14}},      {Role::sidebarCaption, {9, 10, 12, 14}},
        {Role::dot, {6, 7, 8, 9}},           {Role::icon, {15, 17, 20, 23}},
        {Role::code, {22, 25, 29, 33}},      {Role::pageTitle, {20, 23, 26, 30}},
    };
    // The table must have one row per role, so a role missing from the table stops the test before
    // any size is compared.
    ASSERT_EQ(std::size(table), allTypeRoles.size());
    for (const auto& row : table) {
        for (int i = 0; i < 4; ++i) {
            // Columns follow allTextSizes' order. The second argument turns bold text off here.
            const TypeScale scale{allTextSizes[i], false};
            EXPECT_EQ(scale.pixelSize(row.role), row.sizes[i])
                << "role " << int(row.role) << " size " << i;
            EXPECT_EQ(scale.font(row.role).pixelSize(), row.sizes[i]);
        }
    }
    const TypeScale standard;
    EXPECT_EQ(standard.font(Role::rowTitle).pixelSize(), 15);
    EXPECT_EQ(standard.font(Role::caption).pixelSize(), 12);
    EXPECT_EQ(standard.font(Role::code).pixelSize(), 25);
    EXPECT_EQ((TypeScale{TextSize::extraLarge, false}.font(Role::icon).pixelSize()), 23);
}

TEST(TypeScale, WeightsAndTheBoldTextStep) {
    const TypeScale plain{TextSize::standard, false};
    const TypeScale bold{TextSize::standard, true};
    EXPECT_EQ(plain.font(Role::count).weight(), QFont::DemiBold);
    EXPECT_EQ(plain.font(Role::icon).weight(), QFont::Medium);
    EXPECT_EQ(plain.font(Role::body, QFont::Light).weight(), QFont::Light)
        << "without bold text an explicit weight replaces the role's unchanged";

    // With bold text a weight moves up a step: count's DemiBold becomes Bold. Body's regular goes
    // straight to DemiBold, Thin becomes ExtraLight, and Black stays Black.
    EXPECT_EQ(bold.font(Role::count).weight(), QFont::Bold);
    EXPECT_EQ(bold.font(Role::control).weight(), QFont::DemiBold);
    EXPECT_EQ(bold.font(Role::body).weight(), QFont::DemiBold) << "regular skips medium";
    EXPECT_EQ(bold.font(Role::pageTitle).weight(), QFont::ExtraBold);
    EXPECT_EQ(bold.font(Role::body, QFont::Black).weight(), QFont::Black);
    EXPECT_EQ(bold.font(Role::body, QFont::Thin).weight(), QFont::ExtraLight);
    EXPECT_EQ(boldTextWeight(QFont::Weight(450)), QFont::Weight(450))
        << "a weight on neither rule stays";
    // Two scales that differ only in bold text compare unequal, so equality covers that flag.
    EXPECT_NE(plain, bold);
}

TEST(TypeScale, OnlyCodeIsFixedPitch) {
    const TypeScale scale;
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    EXPECT_EQ(scale.font(Role::code).family(), fixed);
    for (Role role : allTypeRoles) {
        if (role != Role::code) {
            EXPECT_EQ(scale.font(role).family(), general);
            // Monospaced digits change nothing but the digits (and nothing at all where Qt
            // cannot select font features).
            EXPECT_EQ(scale.font(role, std::nullopt, true).pixelSize(),
                      scale.font(role).pixelSize());
            // The third argument asks for monospaced digits. The family must stay the general one.
            EXPECT_EQ(scale.font(role, std::nullopt, true).family(), general);
        }
    }
    // Whether monospaced digits can be selected is tied to the Qt version the test is built
    // against.
    EXPECT_EQ(canSelectMonospacedDigits(), QT_VERSION >= QT_VERSION_CHECK(6, 7, 0));
}

TEST(TypeScale, ScaledLengthsRoundHalfAwayFromZero) {
    const struct {
        qreal length;
        std::array<qreal, 4> scaled;
    } table[] = {
        {10, {10, 12, 13, 15}},
        {4.5, {5, 5, 6, 7}},
        {22, {22, 25, 29, 33}},
        {6, {6, 7, 8, 9}},
    };
    // The small column leaves each length unchanged apart from rounding, so 4.5 becomes 5 there,
    // rounding half away from zero.
    for (const auto& row : table)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((TypeScale{allTextSizes[i], false}.scaled(row.length)), row.scaled[i]);
}

TEST(TypeScale, TextSizeRawValuesAreExact) {
    // Matching is exact and case-sensitive. A capitalised name, an empty string, a hyphenated form
    // and an all-lowercase form are all rejected, while "extraLarge" parses.
    for (const QString& text : {u"Small"_s, u""_s, u"extra-large"_s, u"extralarge"_s})
        EXPECT_FALSE(textSizeFromRawValue(text).has_value()) << text.toStdString();
    EXPECT_EQ(textSizeFromRawValue(u"extraLarge"), TextSize::extraLarge);
}

TEST(TypeScale, FaintTextIsStrongerWithIncreasedContrast) {
    EXPECT_NEAR(faint(Qt::black, false).alphaF(), 0.30, 1e-3);
    EXPECT_NEAR(faint(Qt::black, true).alphaF(), 0.55, 1e-3);
    EXPECT_EQ(faint(QColor(10, 20, 30), true).rgb(), QColor(10, 20, 30).rgb());
}

} // namespace typescaletest
