/*
 * Tests the Notch page's EdgePicker, DisplayPicker and SurfacePicker against the settings objects
 * they edit. NotchPageFixture builds those settings over temporary defaults and a fake display
 * list, counts each call of the choose callback as a placement, and shows the three editors in one
 * window. Tests choose or click through test helpers, then read back both the stored default and
 * the editor's shown state. They also change the settings directly, to check that the editors
 * follow without storing anything or placing the Notch.
 */
#include "tests/settings/EditorFixtures.h"

#include "app/platform/AccessibilityOptions.h"
#include "app/platform/DisplaySettings.h"
#include "app/platform/SurfaceSettings.h"
#include "app/platform/TextSizeSettings.h"
#include "app/settings/NotchSettings.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans {
namespace notchsettingstest {

// The pickers show each display's name, while the stored notchDisplay value is its id.
const Display builtIn{u"11111111-AAAA"_s, u"Built-in Display"_s};
const Display studio{u"22222222-BBBB"_s, u"Studio Display"_s};
const Display projector{u"33333333-CCCC"_s, u"Projector"_s};

// The display settings over displays the test sets, and the Notch page's three editors in
// a shown window.
struct NotchPageFixture {
    // Built first because textSizes and surfaces read it, and environment takes textSizes.
    test::TemporaryDefaults defaults;
    TextSizeSettings textSizes{defaults.get()};
    SettingsEnvironment environment{&textSizes};
    AccessibilityOptions accessibility;
    // Made in the constructor rather than in place, so that a stored display id is already in the
    // defaults when DisplaySettings is built.
    std::unique_ptr<DisplaySettings> displays;
    SurfaceSettings surfaces{defaults.get()};
    // Incremented by the choose callback set in the constructor; tests read it as how often the
    // Notch would be placed.
    int placements = 0;
    QWidget window;
    EdgePicker* edge = nullptr;
    DisplayPicker* display = nullptr;
    SurfacePicker* look = nullptr;

    // By default two displays are connected and no display is stored.
    explicit NotchPageFixture(QList<Display> connected = {builtIn, studio},
                              std::optional<QString> stored = std::nullopt) {
        if (stored)
            defaults->setValue(u"notchDisplay"_s, *stored);
        displays = std::make_unique<DisplaySettings>(
            std::make_unique<test::FakeDisplayList>(connected), defaults.get());
        displays->setOnChoose([this] { ++placements; });
        auto* layout = new QVBoxLayout(&window);
        edge = new EdgePicker(displays.get(), &environment);
        display = new DisplayPicker(displays.get(), &environment);
        look = new SurfacePicker(&surfaces, &accessibility, &environment);
        layout->addWidget(edge);
        layout->addWidget(display);
        layout->addWidget(look);
        window.resize(560, 300);
        window.show();
        // Runs pending events so the window and its editors are shown and laid out before the test
        // starts.
        QApplication::processEvents();
    }
};

// With empty defaults the picker shows Right; choosing Left stores left and places the Notch once.
TEST(EdgePicker, StoresTheChosenEdgeAndPlacesTheNotch) {
    NotchPageFixture fixture;
    EXPECT_EQ(fixture.edge->row()->label()->title()->text(), u"Edge"_s);
    EXPECT_EQ(fixture.edge->row()->label()->explanation()->text(),
              u"Drag the Notch to move it along its edge."_s);
    EXPECT_EQ(fixture.edge->picker()->accessibleName(), u"Edge"_s);
    EXPECT_EQ(test::optionTexts(fixture.edge->picker()),
              (QStringList{u"Top"_s, u"Left"_s, u"Right"_s, u"Bottom"_s}));
    EXPECT_EQ(fixture.edge->picker()->currentText(), u"Right"_s);

    test::choose(fixture.edge->picker(), u"Left"_s);
    EXPECT_EQ(fixture.displays->edge(), NotchEdge::left);
    EXPECT_EQ(fixture.defaults->value(u"notchEdge"_s).toString(), u"left"_s);
    EXPECT_EQ(fixture.placements, 1);
    EXPECT_EQ(fixture.edge->picker()->currentText(), u"Left"_s);

    // An edge set elsewhere (a drag to another edge) shows here and stores nothing more.
    fixture.displays->setEdge(NotchEdge::bottom);
    EXPECT_EQ(fixture.edge->picker()->currentText(), u"Bottom"_s);
    EXPECT_EQ(fixture.placements, 1);
}

// A stored id that matches no connected display is shown like no stored id, as the first display,
// yet chosenID keeps the stored value until the user picks.
TEST(DisplayPicker, ShowsTheFirstDisplayUntilTheUserChooses) {
    const struct {
        const char* name;
        std::optional<QString> stored;
    } cases[] = {{"nothing stored", std::nullopt}, {"not connected", projector.id}};
    for (const auto& row : cases) {
        NotchPageFixture fixture({builtIn, studio}, row.stored);
        QComboBox* picker = fixture.display->picker();
        EXPECT_EQ(fixture.display->row()->label()->title()->text(), u"Display"_s);
        EXPECT_EQ(fixture.display->row()->label()->explanation()->text(),
                  u"Which screen the Notch is on."_s);
        EXPECT_EQ(test::optionTexts(picker),
                  (QStringList{u"Built-in Display"_s, u"Studio Display"_s}))
            << row.name;
        EXPECT_EQ(picker->currentText(), u"Built-in Display"_s) << row.name;
        EXPECT_EQ(fixture.displays->chosenID(), row.stored) << row.name;

        // Choosing the display already shown stores it and places the Notch.
        test::choose(picker, u"Built-in Display"_s);
        EXPECT_EQ(fixture.displays->chosenID(), builtIn.id) << row.name;
        EXPECT_EQ(fixture.defaults->value(u"notchDisplay"_s).toString(), builtIn.id);
        EXPECT_EQ(fixture.placements, 1) << row.name;
    }
}

// Each choice places the Notch, even one that repeats the current display, so two identical picks
// give two placements.
TEST(DisplayPicker, ChoosingTheChosenDisplayPlacesTheNotchAgain) {
    NotchPageFixture fixture({builtIn, studio}, studio.id);
    QComboBox* picker = fixture.display->picker();
    EXPECT_EQ(picker->currentText(), u"Studio Display"_s);

    test::choose(picker, u"Studio Display"_s);
    test::choose(picker, u"Studio Display"_s);
    EXPECT_EQ(fixture.placements, 2);
    EXPECT_EQ(fixture.displays->chosenID(), studio.id);
}

TEST(DisplayPicker, NewScreensRefillTheOptionsWithoutStoringAChoice) {
    NotchPageFixture fixture({builtIn, studio});
    QComboBox* picker = fixture.display->picker();

    // A projector plugged in ahead of the others moves every option: the shown display
    // changes with the list, and nothing is stored or placed.
    fixture.displays->setAvailable({projector, builtIn, studio});
    EXPECT_EQ(test::optionTexts(picker),
              (QStringList{u"Projector"_s, u"Built-in Display"_s, u"Studio Display"_s}));
    EXPECT_EQ(picker->currentText(), u"Projector"_s);
    EXPECT_EQ(fixture.displays->chosenID(), std::nullopt);
    EXPECT_FALSE(fixture.defaults->contains(u"notchDisplay"_s));
    EXPECT_EQ(fixture.placements, 0);

    // A chosen display keeps its selection when another one goes.
    test::choose(picker, u"Studio Display"_s);
    // Only studio remains: the refill keeps the selection on it and places nothing more, so
    // placements stays at the single user choice.
    fixture.displays->setAvailable({studio});
    EXPECT_EQ(picker->currentText(), u"Studio Display"_s);
    EXPECT_EQ(fixture.placements, 1);
}

// With no displays the picker has no current index and is disabled; the first display to arrive
// enables it and becomes the shown one.
TEST(DisplayPicker, WithoutScreensThePickerIsEmpty) {
    NotchPageFixture fixture(QList<Display>{});
    QComboBox* picker = fixture.display->picker();
    EXPECT_EQ(picker->count(), 0);
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_FALSE(picker->isEnabled());

    fixture.displays->setAvailable({builtIn});
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(picker->currentText(), u"Built-in Display"_s);
}

TEST(NotchPickers, WorkBeforeTheNotchSetsItsPlacement) {
    // Settings may open before the Notch exists to set the callback.
    NotchPageFixture fixture;
    // An empty callback: choosing must still store both edge and display without calling it.
    fixture.displays->setOnChoose({});

    test::choose(fixture.edge->picker(), u"Top"_s);
    test::choose(fixture.display->picker(), u"Studio Display"_s);

    EXPECT_EQ(fixture.displays->edge(), NotchEdge::top);
    EXPECT_EQ(fixture.displays->chosenID(), studio.id);
}

// Dark is shown with empty defaults. The explanation changes only while glass is chosen and Reduce
// Transparency is on, and the glass button stays enabled even then.
TEST(SurfacePicker, ShowsTheStoredLookAndWhyGlassMayStayDark) {
    NotchPageFixture fixture;
    SurfacePicker& look = *fixture.look;
    QAbstractButton* dark = look.button(NotchSurface::dark);
    QAbstractButton* glass = look.button(NotchSurface::glass);
    EXPECT_EQ(look.row()->label()->title()->text(), u"Look"_s);
    EXPECT_EQ(dark->text(), u"Dark"_s);
    EXPECT_EQ(glass->text(), u"Glass"_s);
    EXPECT_TRUE(look.group()->exclusive());
    EXPECT_TRUE(dark->isChecked());
    const QString glassExplanation = u"Glass lets the screen behind show through."_s;
    const QString keptDark = u"Reduce Transparency is on, so the Notch stays dark."_s;
    EXPECT_EQ(look.row()->label()->explanation()->text(), glassExplanation);

    // Dark explains glass whatever the accessibility setting.
    fixture.accessibility.setReduceTransparency(true);
    EXPECT_EQ(look.row()->label()->explanation()->text(), glassExplanation);

    // The group is exclusive, so checking glass unchecks dark.
    test::click(glass);
    EXPECT_EQ(fixture.surfaces.surface(), NotchSurface::glass);
    EXPECT_EQ(fixture.defaults->value(u"notchSurface"_s).toString(), u"glass"_s);
    EXPECT_TRUE(glass->isChecked());
    EXPECT_FALSE(dark->isChecked());
    EXPECT_TRUE(glass->isEnabled());
    EXPECT_EQ(look.row()->label()->explanation()->text(), keptDark);

    fixture.accessibility.setReduceTransparency(false);
    EXPECT_EQ(look.row()->label()->explanation()->text(), glassExplanation);

    // A look set elsewhere shows here.
    fixture.surfaces.setSurface(NotchSurface::dark);
    // Changing the surface directly updates the buttons without any click.
    EXPECT_TRUE(dark->isChecked());
    EXPECT_FALSE(glass->isChecked());
}

} // namespace notchsettingstest
} // namespace pellans
