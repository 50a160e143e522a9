/*
 * Writes PNG snapshots of the settings window and of setting rows at every text size in a light
 * and a dark palette, for people to look at. Nothing here compares pixels; the tests only assert
 * that each grab is non-null and that the file saves. Each test builds fresh widgets for each
 * palette and size and sets their state through navigation, accounts, hover and the animation
 * clock. save() then processes pending events, grabs the widget and writes it under
 * snapshots/settings beside the test program.
 */
#include "tests/settings/SettingsWindowFixture.h"

#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/SidebarRows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans {
namespace settingssnapshottest {

// Snapshots for review, beside the test program; nothing compares their pixels.
QString snapshotFolder() {
    // Built from the test program's own folder. mkpath creates any missing parents and succeeds
    // when the folder already exists, so calling this before every save is harmless.
    const QString folder = QCoreApplication::applicationDirPath() + u"/snapshots/settings"_s;
    QDir().mkpath(folder);
    return folder;
}

QPalette lightPalette() {
    // The light case uses the current style's standard palette rather than hand-set colours.
    return QApplication::style()->standardPalette();
}

// A hand-built dark palette. Roles not set here keep the defaults of a newly constructed QPalette.
QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x26, 0x26, 0x28);
    const QColor base(0x1e, 0x1e, 0x20);
    const QColor text(0xee, 0xee, 0xf0);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// Pending events are processed first so layout and painting settle before the grab. A fatal
// assertion inside this void helper returns only from the helper, not from the calling test.
void save(QWidget& window, const QString& name) {
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(snapshotFolder() + u"/"_s + name + u".png"_s)) << name.toStdString();
}

// One fixture per palette and text size, reused across every page, so each page switch happens
// inside an already laid-out window.
TEST(SettingsSnapshots, EveryPageAtEveryTextSizeInLightAndDark) {
    for (const auto& [paletteName, palette] :
         {std::pair{u"light"_s, lightPalette()}, std::pair{u"dark"_s, darkPalette()}}) {
        for (TextSize size : allTextSizes) {
            test::SettingsWindowFixture fixture(size);
            fixture.view->setPalette(palette);
            for (SettingsPage page : allSettingsPages) {
                fixture.navigation.setPage(page);
                // Each file is named from the page, the size and the palette so that no two shots
                // overwrite each other.
                save(*fixture.view,
                     u"page-%1-%2-%3"_s.arg(rawValue(page), rawValue(size), paletteName));
            }
        }
    }
}

// Two sidebar states per palette at the standard text size, saved one after the other from the
// same fixture.
TEST(SettingsSnapshots, SidebarStates) {
    for (const auto& [paletteName, palette] :
         {std::pair{u"light"_s, lightPalette()}, std::pair{u"dark"_s, darkPalette()}}) {
        test::SettingsWindowFixture fixture(TextSize::standard);
        fixture.view->setPalette(palette);
        SettingsSidebar& sidebar = *fixture.view->sidebar();

        // Two accounts, the Accounts page, the group closed, the pointer over Quit.
        fixture.accounts.setSources({SourceName::github, SourceName::linear});
        fixture.navigation.setPage(SettingsPage::accounts);
        fixture.navigation.setAccountsExpanded(false);
        test::hover(sidebar.quitRow());
        save(*fixture.view, u"sidebar-collapsed-quit-hovered-"_s + paletteName);

        // The GitHub page with the pointer over Notch, and the chevron half-way round.
        test::unhover(sidebar.quitRow());
        fixture.navigation.setPage(SettingsPage::github);
        // The group was collapsed in the first state, so this click starts the chevron turning
        // open.
        sidebar.accountsRow()->disclosure()->click();
        test::hover(sidebar.pageRow(SettingsPage::notch));
        fixture.advance(0.04);
        save(*fixture.view, u"sidebar-github-notch-hovered-"_s + paletteName);
    }
}

// Setting rows are built outside a settings window. A text-size setting feeds an environment, and
// a ControlSizer applies that environment's control size to the plain page holding the rows.
TEST(SettingsSnapshots, SettingRows) {
    for (const auto& [paletteName, palette] :
         {std::pair{u"light"_s, lightPalette()}, std::pair{u"dark"_s, darkPalette()}}) {
        for (TextSize size : allTextSizes) {
            // Fresh defaults for each size, so the chosen size is the only stored setting.
            test::TemporaryDefaults defaults;
            TextSizeSettings textSizes(defaults.get());
            textSizes.setSize(size);
            SettingsEnvironment environment(&textSizes);
            QWidget page;
            page.setPalette(palette);
            page.setAutoFillBackground(true);
            ControlSizer sizer(&page, environment.controlSize());
            // The layout is parented to the page, so it and the rows added to it are deleted with
            // the page at the end of each pass.
            auto* layout = new QVBoxLayout(&page);
            layout->setContentsMargins(20, 20, 20, 20);
            layout->setSpacing(16);
            layout->addWidget(new SettingRow(u"Launch at login"_s,
                                             u"Start Pellans when you log in."_s, new QCheckBox,
                                             &environment));
            auto* picker = new QComboBox;
            picker->addItems({u"Standard"_s, u"Large"_s});
            layout->addWidget(new SettingRow(
                u"Check for updates"_s,
                u"Pellans looks for a newer version once a day and tells you when one is "
                u"ready; nothing is downloaded or installed without you."_s,
                picker, &environment));
            layout->addWidget(new SettingRow(u"Updates"_s, u"Last checked a minute ago."_s,
                                             new QPushButton(u"Check Now"_s), &environment));
            layout->addStretch(1);
            // A fixed size keeps the shots at every text size the same dimensions; the long
            // description has to fit within this width.
            page.resize(520, 300);
            // Shown before saving so the widget is laid out when it is grabbed.
            page.show();
            save(page, u"setting-rows-%1-%2"_s.arg(rawValue(size), paletteName));
        }
    }
}

} // namespace settingssnapshottest
} // namespace pellans
