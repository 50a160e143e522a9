/*
 * Checks that SurfaceSettings and TextSizeSettings restore a choice only from its exact stored
 * text and never write while restoring. They must also write on every assignment but signal only
 * real changes. Each case gets a fresh TempSettings that is reopened before reading, so values
 * come from disk as on a later launch.
 */
#include "app/platform/SurfaceSettings.h"
#include "app/platform/TextSizeSettings.h"

#include "tests/platform/TempSettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace settingsobjectstest {

// Only exactly "glass" or "dark" is recognised. Other letter case, a leading space, a number or
// nothing stored all give dark.
TEST(SurfaceSettingsTest, RestoresOnlyTheExactTexts) {
    const std::pair<QVariant, NotchSurface> cases[] = {
        {QVariant(), NotchSurface::dark},  {u"glass"_s, NotchSurface::glass},
        {u"dark"_s, NotchSurface::dark},   {u"Glass"_s, NotchSurface::dark},
        {u" glass"_s, NotchSurface::dark}, {1, NotchSurface::dark},
    };
    for (const auto& [stored, surface] : cases) {
        test::TempSettings settings;
        // An invalid QVariant stands for nothing stored, and the key is left unset.
        if (stored.isValid())
            settings->setValue(u"notchSurface"_s, stored);
        settings.reopen();
        // Captured after the reopen so the comparison shows the constructor wrote no normalised
        // value.
        const QVariant before = settings->value(u"notchSurface"_s);
        const SurfaceSettings surfaces(settings.get());
        EXPECT_EQ(surfaces.surface(), surface) << stored.toString().toStdString();
        // Restoring writes nothing back.
        EXPECT_EQ(settings->value(u"notchSurface"_s), before);
    }
}

TEST(SurfaceSettingsTest, EveryAssignmentWritesAndOnlyChangesSignal) {
    test::TempSettings settings;
    SurfaceSettings surfaces(settings.get());
    QSignalSpy spy(&surfaces, &SurfaceSettings::surfaceChanged);

    // Assigning the value already in effect still writes its text but emits nothing.
    surfaces.setSurface(NotchSurface::dark);
    EXPECT_EQ(settings->value(u"notchSurface"_s), u"dark"_s);
    EXPECT_EQ(spy.count(), 0);

    surfaces.setSurface(NotchSurface::glass);
    EXPECT_EQ(surfaces.surface(), NotchSurface::glass);
    EXPECT_EQ(spy.count(), 1);
    settings.reopen();
    EXPECT_EQ(SurfaceSettings(settings.get()).surface(), NotchSurface::glass);
}

// standard is the fallback for any text that is not an exact name, including other letter case,
// the empty text and a number.
TEST(TextSizeSettingsTest, RestoresOnlyTheExactTexts) {
    const std::pair<QVariant, TextSize> cases[] = {
        {QVariant(), TextSize::standard}, {u"small"_s, TextSize::small},
        {u"large"_s, TextSize::large},    {u"extraLarge"_s, TextSize::extraLarge},
        {u"Large"_s, TextSize::standard}, {u"extralarge"_s, TextSize::standard},
        {u""_s, TextSize::standard},      {130, TextSize::standard},
    };
    for (const auto& [stored, size] : cases) {
        test::TempSettings settings;
        if (stored.isValid())
            settings->setValue(u"textSize"_s, stored);
        settings.reopen();
        const QVariant before = settings->value(u"textSize"_s);
        const TextSizeSettings sizes(settings.get());
        EXPECT_EQ(sizes.size(), size) << stored.toString().toStdString();
        // Restoring writes nothing back.
        EXPECT_EQ(settings->value(u"textSize"_s), before);
    }
}

TEST(TextSizeSettingsTest, TheSameSizeAgainRewritesWithoutASignal) {
    test::TempSettings settings;
    TextSizeSettings sizes(settings.get());
    QSignalSpy spy(&sizes, &TextSizeSettings::sizeChanged);

    // Nothing stored yet: picking the size already shown writes it.
    sizes.setSize(TextSize::standard);
    EXPECT_EQ(settings->value(u"textSize"_s), u"standard"_s);
    EXPECT_EQ(spy.count(), 0);

    // The second identical assignment adds no signal, and the value survives the reopen.
    sizes.setSize(TextSize::extraLarge);
    sizes.setSize(TextSize::extraLarge);
    EXPECT_EQ(spy.count(), 1);
    settings.reopen();
    EXPECT_EQ(settings->value(u"textSize"_s), u"extraLarge"_s);
    EXPECT_EQ(TextSizeSettings(settings.get()).size(), TextSize::extraLarge);
}

} // namespace settingsobjectstest
