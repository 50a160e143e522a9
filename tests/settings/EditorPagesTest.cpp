/*
 * Builds a full Settings window over in-memory defaults, a scripted login item, updater and
 * display list, and a command recorder. It then checks which editors each page holds, and how the
 * dropped-pellans note on the github page comes and goes as the pellan state changes.
 * EditorsWindowFixture wires every settings object into SettingsObjects before it constructs
 * SettingsView, so those members must be declared, and so constructed, ahead of `view`. The
 * snapshot test writes PNGs of every page, text size and palette for a person to look at.
 */
#include "tests/settings/EditorFixtures.h"

#include "app/notch/FrameDriver.h"
#include "app/platform/AccessibilityOptions.h"
#include "app/platform/DisplaySettings.h"
#include "app/platform/LaunchAtLogin.h"
#include "app/platform/SurfaceSettings.h"
#include "app/platform/TextSizeSettings.h"
#include "app/platform/Updates.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/DroppedPellansNote.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/NotchSettings.h"
#include "app/settings/PellanSettings.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsPageView.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SourcePellans.h"
#include "app/settings/Switch.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans {
namespace editorpagestest {

// The note handed to setState. The note test compares the shown explanation to this exact string,
// and the snapshots render it.
const QString droppedNote = u"Pellans are fixed now: Notifications, Pull requests, Issues and the "
                            u"Linear inbox. Gone: Reviews, Mentions."_s;

// The Settings window with every object the General, GitHub, Linear and Notch pages edit.
struct EditorsWindowFixture {
    // Declared first, so it is built before every object below that takes defaults.get(), and
    // destroyed after all of them.
    test::TemporaryDefaults defaults;
    SettingsNavigation navigation{defaults.get()};
    ConnectedAccounts accounts;
    TextSizeSettings textSizes{defaults.get()};
    AccessibilityOptions accessibility;
    // Shared with the FakeLoginItem that launchAtLogin owns, so a test can change the status code
    // or the refusal after the item has been moved in.
    std::shared_ptr<test::FakeLoginItem::Log> loginItem =
        std::make_shared<test::FakeLoginItem::Log>();
    LaunchAtLogin launchAtLogin{std::make_unique<test::FakeLoginItem>(loginItem), defaults.get()};
    // The factory makes a FakeUpdateChecker with its default fields, so the start() in the
    // constructor raises no refusal.
    Updates updates{[] { return std::make_unique<test::FakeUpdateChecker>(); }};
    // Two displays, each given as an id and a name, listed for the notch page's DisplayPicker.
    DisplaySettings displays{std::make_unique<test::FakeDisplayList>(
                                 QList<Display>{{u"11111111-AAAA"_s, u"Built-in Display"_s},
                                                {u"22222222-BBBB"_s, u"Studio Display"_s}}),
                             defaults.get()};
    SurfaceSettings surfaces{defaults.get()};
    PellanSettings pellans;
    test::SentCommands sent;
    FrameDriver frames{[] { return 100.0; }};
    // Declared last, so it is destroyed first, before the objects whose pointers its pages hold.
    std::unique_ptr<SettingsView> view;

    // Text size, pellan state and command sink are set, and the updater is started, before
    // SettingsView is built from the pointers. The view therefore meets them as its starting state
    // rather than as later changes.
    explicit EditorsWindowFixture(TextSize size = TextSize::standard) {
        textSizes.setSize(size);
        QList<Pellan> stored = Pellan::all();
        // Pellan::all() comes in a fixed order, and the third entry is stored switched off.
        stored[2].switchedOff = true;
        pellans.setState(stored, droppedNote);
        // Every command a pellan editor sends is appended to sent.commands, in order, and nothing
        // else happens to it.
        pellans.setRun(sent.run());
        updates.start();
        // accountSettings and linear are left unset here, unlike in the account tests'
        // SecretsWindow.
        SettingsObjects objects;
        objects.navigation = &navigation;
        objects.accounts = &accounts;
        objects.textSizes = &textSizes;
        objects.accessibility = &accessibility;
        objects.launchAtLogin = &launchAtLogin;
        objects.updates = &updates;
        objects.displays = &displays;
        objects.surfaces = &surfaces;
        objects.pellans = &pellans;
        view = std::make_unique<SettingsView>(
            objects, [] {}, u"1.0.0"_s, &frames);
        view->show();
    }

    template <typename Editor>
    Editor* editor() const {
        // Searches only under the page view, so after setPage it finds the editors of the page now
        // shown, or nullptr when that page has none.
        return view->pageView()->findChild<Editor*>();
    }
};

// Only the github page carries a DroppedPellansNote, and the linear page's SourcePellans has a
// single row.
TEST(EditorPages, EachControlShowsItsEditor) {
    EditorsWindowFixture fixture;
    fixture.navigation.setPage(SettingsPage::general);
    EXPECT_NE(fixture.editor<LaunchAtLoginToggle>(), nullptr);
    EXPECT_NE(fixture.editor<TextSizePicker>(), nullptr);
    EXPECT_NE(fixture.editor<UpdateSettings>(), nullptr);
    fixture.navigation.setPage(SettingsPage::notch);
    EXPECT_NE(fixture.editor<EdgePicker>(), nullptr);
    EXPECT_NE(fixture.editor<DisplayPicker>(), nullptr);
    EXPECT_NE(fixture.editor<SurfacePicker>(), nullptr);
    fixture.navigation.setPage(SettingsPage::linear);
    ASSERT_NE(fixture.editor<SourcePellans>(), nullptr);
    EXPECT_EQ(fixture.editor<SourcePellans>()->rows().size(), 1);
    EXPECT_EQ(fixture.editor<DroppedPellansNote>(), nullptr);
}

TEST(EditorPages, GitHubsNoteStandsAboveItsPellansUntilItIsGone) {
    EditorsWindowFixture fixture;
    fixture.navigation.setPage(SettingsPage::github);
    QApplication::processEvents();
    auto* note = fixture.editor<DroppedPellansNote>();
    auto* list = fixture.editor<SourcePellans>();
    ASSERT_NE(note, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->source(), SourceName::github);
    // Three rows belong to the github source.
    EXPECT_EQ(list->rows().size(), 3);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->explanation()->text(), droppedNote);
    // Both positions are mapped into the view's coordinates because the note and the list sit
    // under different parents.
    EXPECT_LT(note->mapTo(fixture.view.get(), QPoint()).y(),
              list->mapTo(fixture.view.get(), QPoint()).y());

    // Each gesture reaches the command road.
    test::click(note->dismissButton());
    test::click(list->rows().at(0)->toggle());
    // There are exactly two entries, the dismissal and then the toggle, because the recorder keeps
    // the order in which commands arrive.
    ASSERT_EQ(fixture.sent.commands.size(), 2);
    EXPECT_TRUE(
        std::holds_alternative<AppCommand::DismissDroppedPellans>(fixture.sent.commands[0].value));
    EXPECT_TRUE(std::holds_alternative<AppCommand::SwitchPellan>(fixture.sent.commands[1].value));

    // The state without the note takes its whole row away: the list moves up to the top of
    // its group.
    const int noteTop = note->mapTo(fixture.view.get(), QPoint()).y();
    // The recorder changes no state, so the switch the toggle asked for is applied here by hand to
    // a copy of the current pellans.
    QList<Pellan> stored = fixture.pellans.pellans();
    stored[0].switchedOff = true;
    // Passing std::nullopt as the note is what removes it.
    fixture.pellans.setState(stored, std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(note->isVisible());
    // The note sits in a SettingsControlView, and that view's parent is the row that has to hide,
    // not just the note.
    auto* noteRow = qobject_cast<SettingsControlView*>(note->parentWidget());
    ASSERT_NE(noteRow, nullptr);
    EXPECT_FALSE(noteRow->parentWidget()->isVisible());
    // The list now starts where the note used to start, which holds only if the hidden row takes
    // up no space.
    EXPECT_EQ(list->mapTo(fixture.view.get(), QPoint()).y(), noteTop);
    // The first row follows the switchedOff flag stored just above.
    EXPECT_FALSE(list->rows().at(0)->toggle()->isOn());

    // A page opened without a note starts without the row.
    fixture.navigation.setPage(SettingsPage::linear);
    // Leaving the page and coming back builds the github page again, so `fresh` is a new note made
    // while the state holds none.
    fixture.navigation.setPage(SettingsPage::github);
    QApplication::processEvents();
    auto* fresh = fixture.editor<DroppedPellansNote>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isVisible());
    EXPECT_FALSE(fresh->parentWidget()->isVisible());

    // And a note that comes back shows again.
    fixture.pellans.setState(stored, droppedNote);
    QApplication::processEvents();
    EXPECT_TRUE(fresh->isVisible());
}

// Writes one PNG for each palette, text size and page, that is 2 × allTextSizes × 4 files, each
// named editors-page-size-palette.
TEST(EditorPages, Snapshots) {
    const SettingsPage pages[] = {SettingsPage::general, SettingsPage::github, SettingsPage::linear,
                                  SettingsPage::notch};
    for (const auto& [paletteName, palette] :
         {std::pair{u"light"_s, test::lightPalette()}, std::pair{u"dark"_s, test::darkPalette()}}) {
        for (TextSize size : allTextSizes) {
            EditorsWindowFixture fixture(size);
            // Waiting for approval, after a refused change, to show every row of the page.
            fixture.loginItem->code = 2;
            fixture.launchAtLogin.refresh();
            fixture.launchAtLogin.setFailure(
                u"The autostart entry could not be written: the folder is read-only."_s);
            fixture.surfaces.setSurface(NotchSurface::glass);
            // The palette is set before the pages are walked, so every grab uses it.
            fixture.view->setPalette(palette);
            for (SettingsPage page : pages) {
                fixture.navigation.setPage(page);
                test::saveSnapshot(*fixture.view, u"editors-%1-%2-%3"_s.arg(
                                                      rawValue(page), rawValue(size), paletteName));
            }
        }
    }
}

} // namespace editorpagestest
} // namespace pellans
