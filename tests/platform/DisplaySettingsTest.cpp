/*
 * Tests DisplaySettings, which combines a DisplayList with a settings store. It restores the notch
 * edge and the stored positions, writes on every setter, and emits a signal only on change. It
 * also forms position keys from the display arrangement, the shown display and the edge. Each case
 * writes raw values into a TempSettings, reopens it so they come back from the file, then builds a
 * DisplaySettings over a FixedDisplays list through make. The last tests cover displayIDs and
 * ScreenDisplays on the offscreen platform.
 */
#include "app/platform/DisplaySettings.h"
#include "app/platform/ScreenDisplays.h"

#include "tests/platform/TempSettings.h"
#include "tests/testsupport/Printers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace displaysettingstest {

// Not X11's Display, which the Qt headers declare too.
using Display = pellans::Display;

// A DisplayList that always reports the list it was built with, so a test decides which displays
// are plugged in without real screens.
class FixedDisplays : public DisplayList {
public:
    explicit FixedDisplays(QList<Display> displays)
        : displays_(std::move(displays)) {}
    QList<Display> displays() const override { return displays_; }

private:
    QList<Display> displays_;
};

const Display a{u"A"_s, u"Studio Display"_s};
const Display b{u"B"_s, u"DELL U2720Q"_s};
const Display c{u"C"_s, u"LG HDR 4K"_s};

// Builds the settings object over a fixed display list and the temporary store, so it reads
// whatever the store holds at that moment.
std::unique_ptr<DisplaySettings> make(test::TempSettings& settings, QList<Display> displays) {
    return std::make_unique<DisplaySettings>(std::make_unique<FixedDisplays>(std::move(displays)),
                                             settings.get());
}

TEST(DisplaySettingsTest, RestoresTheEdgeOrRight) {
    // Only the exact lowercase names restore an edge. An absent value, a name in other case
    // ("Left"), an unknown word or a number all fall back to right.
    const std::pair<QVariant, NotchEdge> cases[] = {
        {QVariant(), NotchEdge::right}, {u"left"_s, NotchEdge::left},
        {u"top"_s, NotchEdge::top},     {u"bottom"_s, NotchEdge::bottom},
        {u"Left"_s, NotchEdge::right},  {u"middle"_s, NotchEdge::right},
        {2, NotchEdge::right},
    };
    for (const auto& [stored, edge] : cases) {
        test::TempSettings settings;
        if (stored.isValid())
            settings->setValue(u"notchEdge"_s, stored);
        // Reopening reads the value back as the settings file holds it, so the restore sees what a
        // later launch would see.
        settings.reopen();
        // Streaming the stored value names the failing case in the test output.
        EXPECT_EQ(make(settings, {a})->edge(), edge) << stored.toString().toStdString();
    }
}

TEST(DisplaySettingsTest, RestoresPositionsOnlyWhenEveryValueIsANumber) {
    const QVariantMap good{{u"A/A/right"_s, 0.25}, {u"A,B/B/left"_s, 1}};
    // The map is all or nothing: one string value ("0.5") empties the whole restore, not just that
    // entry. A bool, a plain string in place of a map, and an empty map also give no positions.
    const std::pair<QVariant, QMap<QString, double>> cases[] = {
        {QVariant(), {}},
        {good, {{u"A/A/right"_s, 0.25}, {u"A,B/B/left"_s, 1.0}}},
        {QVariantMap{{u"A/A/right"_s, 0.25}, {u"A,B/B/left"_s, u"0.5"_s}}, {}},
        {QVariantMap{{u"A/A/right"_s, true}}, {}},
        {u"A/A/right"_s, {}},
        {QVariantMap(), {}},
    };
    for (const auto& [stored, positions] : cases) {
        test::TempSettings settings;
        if (stored.isValid())
            settings->setValue(u"notchPositions"_s, stored);
        // Read back from the file, as at the next launch.
        settings.reopen();
        EXPECT_EQ(make(settings, {a})->positions(), positions);
    }
}

TEST(DisplaySettingsTest, RestoringWritesNothing) {
    test::TempSettings settings;
    const auto displays = make(settings, {a, b});
    EXPECT_EQ(displays->available(), (QList<Display>{a, b}));
    EXPECT_EQ(displays->chosenID(), std::nullopt);
    // Constructing and reading the getters leaves the store without a single key.
    EXPECT_TRUE(settings->allKeys().isEmpty());
}

TEST(DisplaySettingsTest, SettersWriteEveryTimeAndSignalOnlyChanges) {
    test::TempSettings settings;
    settings->setValue(u"notchDisplay"_s, u"B"_s);
    const auto displays = make(settings, {a, b});
    EXPECT_EQ(displays->chosenID(), u"B"_s);
    QSignalSpy chosen(displays.get(), &DisplaySettings::chosenIDChanged);
    QSignalSpy edge(displays.get(), &DisplaySettings::edgeChanged);
    QSignalSpy available(displays.get(), &DisplaySettings::availableChanged);

    // Choosing the chosen display writes it again, without a signal.
    settings->remove(u"notchDisplay"_s);
    displays->setChosenID(u"B"_s);
    EXPECT_EQ(settings->value(u"notchDisplay"_s), u"B"_s);
    EXPECT_EQ(chosen.count(), 0);
    displays->setChosenID(u"A"_s);
    EXPECT_EQ(chosen.count(), 1);
    // Clearing the choice removes the key instead of storing an empty value, and counts as a
    // change.
    displays->setChosenID(std::nullopt);
    EXPECT_FALSE(settings->contains(u"notchDisplay"_s));
    EXPECT_EQ(chosen.count(), 2);

    // The edge starts as right, so setting right writes the value but emits no signal.
    displays->setEdge(NotchEdge::right);
    EXPECT_EQ(settings->value(u"notchEdge"_s), u"right"_s);
    EXPECT_EQ(edge.count(), 0);
    displays->setEdge(NotchEdge::top);
    EXPECT_EQ(edge.count(), 1);

    // An equal list is no change; the list is never stored.
    displays->setAvailable({a, b});
    EXPECT_EQ(available.count(), 0);
    // The same displays in another order count as a change of the available list, unlike in the
    // position key.
    displays->setAvailable({b, a});
    EXPECT_EQ(available.count(), 1);
    EXPECT_FALSE(settings->contains(u"available"_s));

    // Reopening confirms that the last edge reached the file.
    settings.reopen();
    EXPECT_EQ(settings->value(u"notchEdge"_s), u"top"_s);
}

TEST(DisplaySettingsTest, ThePositionKeyNamesArrangementDisplayAndEdge) {
    struct Case {
        QList<Display> available;
        std::optional<QString> chosen;
        NotchEdge edge;
        std::optional<QString> key;
    };
    // Key layout: the available ids sorted and joined with ",", then "/", the shown display's id,
    // "/" and the edge name. When the choice is missing or unplugged, the shown display is the
    // first of the given list: B for {b, a}, A for {a, b}. With no displays there is no key.
    const Case cases[] = {
        {{b, a}, u"B"_s, NotchEdge::left, u"A,B/B/left"_s},
        // The system's order of the screens plays no part.
        {{a, b}, u"B"_s, NotchEdge::left, u"A,B/B/left"_s},
        // No choice: the first display.
        {{b, a}, std::nullopt, NotchEdge::right, u"A,B/B/right"_s},
        // The chosen display unplugged: the first display.
        {{a, b}, u"C"_s, NotchEdge::top, u"A,B/A/top"_s},
        {{c}, std::nullopt, NotchEdge::bottom, u"C/C/bottom"_s},
        {{}, u"A"_s, NotchEdge::right, std::nullopt},
    };
    for (const Case& test : cases) {
        test::TempSettings settings;
        const auto displays = make(settings, test.available);
        displays->setChosenID(test.chosen);
        displays->setEdge(test.edge);
        EXPECT_EQ(displays->positionKey(), test.key);
        // The choice is kept as set even when that display is not available.
        EXPECT_EQ(displays->chosenID(), test.chosen);
    }
}

TEST(DisplaySettingsTest, PositionsAreKeptPerArrangementAndSurviveUnplugging) {
    test::TempSettings settings;
    auto displays = make(settings, {b, a});
    displays->setChosenID(u"B"_s);
    displays->setEdge(NotchEdge::left);
    EXPECT_EQ(displays->position(), std::nullopt);
    QSignalSpy positions(displays.get(), &DisplaySettings::positionsChanged);
    // The position is stored under the current key "A,B/B/left" and signals the change.
    displays->setPosition(0.25);
    EXPECT_EQ(displays->position(), 0.25);
    EXPECT_EQ(positions.count(), 1);

    // B unplugged: A stands in, under its own key; B's position stays.
    displays->setAvailable({a});
    EXPECT_EQ(displays->display(), a);
    EXPECT_EQ(displays->chosenID(), u"B"_s);
    EXPECT_EQ(displays->position(), std::nullopt);
    displays->setPosition(0.75);
    EXPECT_EQ(displays->positions(),
              (QMap<QString, double>{{u"A,B/B/left"_s, 0.25}, {u"A/A/left"_s, 0.75}}));

    // Back again, at the next launch: keys with "/" and "," survive the settings file.
    settings.reopen();
    // A new object over {a, b} shows B again, and its key "A,B/B/left" finds the 0.25 read back
    // from the file.
    displays = make(settings, {a, b});
    EXPECT_EQ(displays->display(), b);
    EXPECT_EQ(displays->position(), 0.25);
    EXPECT_EQ(displays->positions().size(), 2);

    // Without displays nothing is kept.
    displays->setAvailable({});
    // Without displays there is no key, so this position is dropped and the two stored ones stay.
    displays->setPosition(0.5);
    EXPECT_EQ(displays->positions().size(), 2);
    EXPECT_EQ(displays->display(), std::nullopt);
    EXPECT_EQ(displays->position(), std::nullopt);
}

TEST(DisplaySettingsTest, OnChooseDoesNothingUntilSet) {
    test::TempSettings settings;
    const auto displays = make(settings, {a});
    // The default callback can be called and does nothing.
    displays->onChoose()();
    int chosen = 0;
    displays->setOnChoose([&] { ++chosen; });
    displays->onChoose()();
    EXPECT_EQ(chosen, 1);
}

// displayIDs gives one id per screen, in input order. Manufacturer, model and serial give the same
// fixed id whatever the connector, and a serial changes it. A screen with only a name is known by
// that name. Screens sharing an id each get "@" and their connector appended, while the one with a
// serial keeps its plain id. Moving text between manufacturer and model ("ab"+"c" against
// "a"+"bc") gives different ids.
TEST(DisplayIDsTest, IdentifiesScreensByTheirEdid) {
    const ScreenIdentity dell{u"DP-1"_s, u"Dell Inc."_s, u"DELL U2720Q"_s, u"ABC123"_s};
    const ScreenIdentity dellNoSerial{u"DP-2"_s, u"Dell Inc."_s, u"DELL U2720Q"_s, {}};
    const ScreenIdentity virtualScreen{u"VIRTUAL1"_s, {}, {}, {}};
    struct Case {
        const char* name;
        QList<ScreenIdentity> screens;
        QStringList ids;
    };
    const Case cases[] = {
        {"EDID", {dell}, {u"6F8C018F-1E1B-5731-B191-3715985C7E96"_s}},
        // The connector plays no part: the monitor keeps its id on another port.
        {"EDID, other port",
         {{u"HDMI-1"_s, dell.manufacturer, dell.model, dell.serialNumber}},
         {u"6F8C018F-1E1B-5731-B191-3715985C7E96"_s}},
        {"EDID without a serial", {dellNoSerial}, {u"FB11C692-3F2C-5D82-B85A-7A1BEA28897D"_s}},
        {"no EDID", {virtualScreen}, {u"VIRTUAL1"_s}},
        {"nothing at all", {{}}, {QString()}},
        {"identical monitors",
         {dellNoSerial, {u"DP-3"_s, u"Dell Inc."_s, u"DELL U2720Q"_s, {}}, dell},
         {u"FB11C692-3F2C-5D82-B85A-7A1BEA28897D@DP-2"_s,
          u"FB11C692-3F2C-5D82-B85A-7A1BEA28897D@DP-3"_s,
          u"6F8C018F-1E1B-5731-B191-3715985C7E96"_s}},
        {"texts that would join alike",
         {{u"DP-1"_s, u"ab"_s, u"c"_s, {}}, {u"DP-2"_s, u"a"_s, u"bc"_s, {}}},
         {u"577AA4FF-12CA-5027-A786-7F54F3E578AE"_s, u"9118051C-E591-559D-A60C-028421E5D26A"_s}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(displayIDs(test.screens), test.ids) << test.name;
}

// The offscreen screen has neither a name nor a model, so ScreenDisplays lists no display for it.
TEST(ScreenDisplaysTest, AScreenWithNothingToGoByIsLeftOut) {
    // The offscreen screen of the test programs reports neither EDID nor a name. (Under X11
    // a screen without EDID is known by its name: the X11 tests check that.)
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const QScreen* screen = QGuiApplication::screens().first();
    ASSERT_TRUE(screen->name().isEmpty() && screen->model().isEmpty());
    EXPECT_TRUE(ScreenDisplays().displays().isEmpty());
    // Lookup finds no screen for an empty id or an unknown one.
    EXPECT_EQ(ScreenDisplays::screenWithID(QString()), nullptr);
    EXPECT_EQ(ScreenDisplays::screenWithID(u"unknown"_s), nullptr);
}

} // namespace displaysettingstest
