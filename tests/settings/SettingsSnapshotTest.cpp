#include "tests/settings/SettingsWindowFixture.h"

#include "app/settings/SettingsSidebar.h"
#include "app/settings/SidebarRows.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStyle>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans {
namespace {

// Snapshots for review, beside the test program; nothing compares their pixels.
QString snapshotFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + u"/snapshots/settings"_s;
    QDir().mkpath(folder);
    return folder;
}

QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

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

void save(QWidget& window, const QString& name) {
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(snapshotFolder() + u"/"_s + name + u".png"_s)) << name.toStdString();
}

TEST(SettingsSnapshots, EveryPageAtEveryTextSizeInLightAndDark) {
    for (const auto& [paletteName, palette] :
         {std::pair{u"light"_s, lightPalette()}, std::pair{u"dark"_s, darkPalette()}}) {
        for (TextSize size : allTextSizes) {
            test::SettingsWindowFixture fixture(size);
            fixture.view->setPalette(palette);
            for (SettingsPage page : allSettingsPages) {
                fixture.navigation.setPage(page);
                save(*fixture.view,
                     u"page-%1-%2-%3"_s.arg(rawValue(page), rawValue(size), paletteName));
            }
        }
    }
}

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
        sidebar.accountsRow()->disclosure()->click();
        test::hover(sidebar.pageRow(SettingsPage::notch));
        fixture.advance(0.04);
        save(*fixture.view, u"sidebar-github-notch-hovered-"_s + paletteName);
    }
}

} // namespace
} // namespace pellans
