/*
 * Tests the settings sidebar. It covers the page rows in order with their titles, icons and
 * accessible text, the Accounts row with its account count and a disclosure chevron turned by a
 * spring, the selection and hover fills, the Quit row, the version label, and lengths for each
 * text size. Each test builds a settings window through SettingsWindowFixture and drives it with
 * clicks, hover helpers and navigation calls. It then reads the sidebar's rows and their
 * accessibility interfaces. fixture.advance steps the animation clock, so the chevron's angle can
 * be checked part-way through a turn and after it settles.
 */
#include "tests/settings/SettingsWindowFixture.h"
#include "tests/testsupport/Printers.h"

#include "app/settings/RoleLabel.h"
#include "app/settings/SettingsPageView.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/SidebarRows.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans {
namespace settingssidebartest {

using test::hover;
using test::SettingsWindowFixture;
using test::unhover;

// Returns the requested text from the widget's accessibility interface, or an empty string when Qt
// gives none, so a missing interface fails the comparison instead of crashing.
QString accessibleText(QWidget* widget, QAccessible::Text kind) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(kind) : QString();
}

// True only when an interface exists and its state reports selected.
bool accessiblySelected(QWidget* widget) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    return interface && interface->state().selected;
}

// Clicks the widget's centre so the press lands inside it at any size; a 200 by 30 row is clicked
// at (100, 15).
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      QPoint(widget->width() / 2, widget->height() / 2));
}

TEST(SettingsSidebar, ListsThePagesInOrderWithTheirIcons) {
    SettingsWindowFixture fixture;
    SettingsSidebar& sidebar = *fixture.view->sidebar();

    // Expected rows from top to bottom. The icon is either a symbol name or a source name, both
    // held as SidebarRow::Icon.
    const struct {
        SettingsPage page;
        QString title;
        SidebarRow::Icon icon;
    } rows[] = {
        {SettingsPage::general, u"General"_s, u"gearshape"_s},
        {SettingsPage::accounts, u"Accounts"_s, u"person.crop.circle"_s},
        {SettingsPage::github, u"GitHub"_s, SourceName::github},
        {SettingsPage::linear, u"Linear"_s, SourceName::linear},
        {SettingsPage::notch, u"Notch"_s, u"rectangle.righthalf.inset.filled"_s},
    };
    // Starts at -1 so the first row's top, which is 0 or more, passes. Each later row must then
    // sit strictly lower, which proves the order.
    int previousTop = -1;
    for (const auto& row : rows) {
        SidebarRow* shown = sidebar.pageRow(row.page);
        EXPECT_EQ(shown->title(), row.title);
        EXPECT_EQ(shown->icon(), row.icon) << row.title.toStdString();
        EXPECT_EQ(accessibleText(shown, QAccessible::Name), row.title);
        // Mapped into sidebar coordinates so rows inside nested containers compare on one vertical
        // axis.
        const int top = shown->mapTo(&sidebar, QPoint(0, 0)).y();
        EXPECT_GT(top, previousTop) << row.title.toStdString();
        previousTop = top;
    }
    EXPECT_EQ(sidebar.pageList()->accessibleName(), u"Settings pages"_s);
    EXPECT_EQ(sidebar.productName()->text(), u"Pellans"_s);
    // The header must read as a single heading named after the product, with no accessible
    // children to be announced separately.
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(sidebar.header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::Heading);
    EXPECT_EQ(header->text(QAccessible::Name), u"Pellans"_s);
    EXPECT_EQ(header->childCount(), 0);
    EXPECT_EQ(sidebar.quitRow()->title(), u"Quit Pellans"_s);
    EXPECT_EQ(sidebar.quitRow()->icon(), SidebarRow::Icon(u"power"_s));
}

// The trailing text is the bare count, and the accessible value words it as "N connected". Two
// sources turn 0 into 2.
TEST(SettingsSidebar, AccountsCountsTheConnectedAccounts) {
    SettingsWindowFixture fixture;
    SidebarRow* accounts = fixture.view->sidebar()->pageRow(SettingsPage::accounts);

    EXPECT_EQ(accounts->trailing(), u"0"_s);
    EXPECT_EQ(accessibleText(accounts, QAccessible::Name), u"Accounts"_s);
    EXPECT_EQ(accessibleText(accounts, QAccessible::Value), u"0 connected"_s);
    EXPECT_EQ(accessibleText(accounts, QAccessible::Description), u"Shows the Accounts overview"_s);

    fixture.accounts.setSources({SourceName::github, SourceName::linear});
    EXPECT_EQ(accounts->trailing(), u"2"_s);
    EXPECT_EQ(accessibleText(accounts, QAccessible::Value), u"2 connected"_s);
}

// Clicking the Accounts button both selects its page and expands the group. The chevron turns from
// -90 toward 0 over time instead of jumping.
TEST(SettingsSidebar, AccountsSelectsItsPageAndOpensTheGroupOnTheSpring) {
    SettingsWindowFixture fixture;
    SettingsSidebar& sidebar = *fixture.view->sidebar();
    AccountsRow* row = sidebar.accountsRow();
    // Collapsed first so the click has a group to expand and a turn to make.
    fixture.navigation.setAccountsExpanded(false);
    ASSERT_EQ(row->disclosure()->angle(), -90);
    EXPECT_FALSE(sidebar.pageRow(SettingsPage::github)->isVisible());

    click(row->button());

    EXPECT_EQ(fixture.navigation.page(), SettingsPage::accounts);
    EXPECT_TRUE(fixture.navigation.accountsExpanded());
    EXPECT_EQ(fixture.view->pageView()->page(), SettingsPage::accounts);
    EXPECT_TRUE(row->isSelected());
    EXPECT_TRUE(accessiblySelected(row->button()));
    EXPECT_FALSE(accessiblySelected(sidebar.pageRow(SettingsPage::general)));
    // 0.1 is the selected fill; the hover fill checked elsewhere is the lighter 0.045.
    EXPECT_EQ(row->fillOpacity(), 0.1);
    EXPECT_TRUE(sidebar.pageRow(SettingsPage::github)->isVisible());
    EXPECT_TRUE(sidebar.pageRow(SettingsPage::linear)->isVisible());
    // The chevron turns: on its way a moment later, down once the spring settles.
    EXPECT_EQ(row->disclosure()->targetAngle(), 0);
    // After a short step the angle lies strictly between the two ends.
    fixture.advance(0.05);
    EXPECT_GT(row->disclosure()->angle(), -90);
    EXPECT_LT(row->disclosure()->angle(), 0);
    // After a long step the spring has settled, so the angle sits at 0 to within 1e-9.
    fixture.advance(2);
    EXPECT_NEAR(row->disclosure()->angle(), 0, 1e-9);
}

// The chevron only toggles the group. The page stays Accounts, the GitHub and Linear rows hide and
// show, and the chevron's accessible name switches between Hide and Show.
TEST(SettingsSidebar, TheChevronHidesAndShowsTheGroupAndKeepsThePage) {
    SettingsWindowFixture fixture;
    SettingsSidebar& sidebar = *fixture.view->sidebar();
    DisclosureButton* chevron = sidebar.accountsRow()->disclosure();
    // The group starts expanded here, as the chevron's angle of 0 confirms.
    fixture.navigation.setPage(SettingsPage::accounts);
    EXPECT_EQ(chevron->accessibleName(), u"Hide GitHub and Linear"_s);
    EXPECT_EQ(chevron->angle(), 0);

    click(chevron);

    EXPECT_FALSE(fixture.navigation.accountsExpanded());
    EXPECT_EQ(fixture.navigation.page(), SettingsPage::accounts);
    EXPECT_FALSE(sidebar.pageRow(SettingsPage::github)->isVisible());
    EXPECT_FALSE(sidebar.pageRow(SettingsPage::linear)->isVisible());
    EXPECT_EQ(chevron->accessibleName(), u"Show GitHub and Linear"_s);
    EXPECT_EQ(chevron->targetAngle(), -90);
    EXPECT_EQ(chevron->angle(), 0); // the turn starts from where it was
    fixture.advance(2);
    EXPECT_NEAR(chevron->angle(), -90, 1e-9);

    click(chevron);
    EXPECT_TRUE(fixture.navigation.accountsExpanded());
    EXPECT_TRUE(sidebar.pageRow(SettingsPage::github)->isVisible());
    EXPECT_EQ(chevron->accessibleName(), u"Hide GitHub and Linear"_s);
}

// Opening a page inside a collapsed group from outside the sidebar expands the group and sets the
// chevron straight to 0 with no frames running.
TEST(SettingsSidebar, OpeningFromElsewhereTurnsTheChevronWithoutAnimation) {
    SettingsWindowFixture fixture;
    DisclosureButton* chevron = fixture.view->sidebar()->accountsRow()->disclosure();
    fixture.navigation.setAccountsExpanded(false);
    EXPECT_EQ(chevron->angle(), -90);

    fixture.navigation.open(SettingsPage::linear);

    EXPECT_EQ(chevron->angle(), 0);
    EXPECT_FALSE(fixture.frames.isRunning());
}

// Clicking a page row selects its page and leaves the Accounts group's expanded state as it was.
// The Accounts row itself is not selected.
TEST(SettingsSidebar, APageRowSelectsItsPageAndLeavesTheGroupAsItIs) {
    SettingsWindowFixture fixture;
    SettingsSidebar& sidebar = *fixture.view->sidebar();

    click(sidebar.pageRow(SettingsPage::github));
    EXPECT_EQ(fixture.navigation.page(), SettingsPage::github);
    EXPECT_TRUE(fixture.navigation.accountsExpanded());
    EXPECT_TRUE(sidebar.pageRow(SettingsPage::github)->isSelected());
    EXPECT_TRUE(accessiblySelected(sidebar.pageRow(SettingsPage::github)));
    EXPECT_FALSE(sidebar.accountsRow()->isSelected());

    // Collapsing the group hides the GitHub row but keeps its page shown.
    click(sidebar.accountsRow()->disclosure());
    EXPECT_FALSE(sidebar.pageRow(SettingsPage::github)->isVisible());
    EXPECT_EQ(fixture.view->pageView()->page(), SettingsPage::github);

    // General and Notch do not open it again.
    click(sidebar.pageRow(SettingsPage::notch));
    EXPECT_EQ(fixture.view->pageView()->page(), SettingsPage::notch);
    // The group stays collapsed after the Notch click.
    EXPECT_FALSE(fixture.navigation.accountsExpanded());
}

// Selection wins over hover: a selected row keeps 0.1 under the pointer, an unselected one goes
// from 0 to 0.045 and back. The Accounts row paints one fill behind both of its buttons, so its
// inner button's own fill stays 0.
TEST(SettingsSidebar, FillsShowSelectionAndHover) {
    SettingsWindowFixture fixture;
    SettingsSidebar& sidebar = *fixture.view->sidebar();
    SidebarRow* general = sidebar.pageRow(SettingsPage::general);
    SidebarRow* notch = sidebar.pageRow(SettingsPage::notch);
    AccountsRow* accounts = sidebar.accountsRow();
    ASSERT_TRUE(general->isSelected());

    EXPECT_EQ(general->fillOpacity(), 0.1);
    hover(general);
    EXPECT_EQ(general->fillOpacity(), 0.1);

    EXPECT_EQ(notch->fillOpacity(), 0);
    hover(notch);
    EXPECT_EQ(notch->fillOpacity(), 0.045);
    unhover(notch);
    EXPECT_EQ(notch->fillOpacity(), 0);

    hover(accounts);
    EXPECT_EQ(accounts->fillOpacity(), 0.045);
    EXPECT_EQ(accounts->button()->fillOpacity(), 0); // one fill behind both buttons
    // Selecting while hovered raises the fill to 0.1, and leaving keeps it there.
    fixture.navigation.setPage(SettingsPage::accounts);
    EXPECT_EQ(accounts->fillOpacity(), 0.1);
    unhover(accounts);
    EXPECT_EQ(accounts->fillOpacity(), 0.1);
}

// At rest the Quit row uses the secondary text style. Under the pointer it switches to a fixed red
// with the hover fill, and one click quits once, which the fixture counts.
TEST(SettingsSidebar, TheQuitRowTurnsRedUnderThePointerAndQuits) {
    SettingsWindowFixture fixture;
    SidebarRow* quit = fixture.view->sidebar()->quitRow();
    // Read from the row's palette so the expected resting colour follows whatever theme is in use.
    const QColor text = quit->palette().color(QPalette::WindowText);

    EXPECT_EQ(quit->foreground(), styledColor(text, TextStyle::secondary, false));
    EXPECT_EQ(quit->fillOpacity(), 0);
    hover(quit);
    EXPECT_EQ(quit->foreground(), QColor(0xf8, 0x51, 0x49));
    EXPECT_EQ(quit->fillOpacity(), 0.045);
    EXPECT_EQ(fixture.quits, 0);

    click(quit);
    EXPECT_EQ(fixture.quits, 1);
}

// The visible text and the accessible name word the version differently, and the label uses the
// sidebar caption role with faint styling.
TEST(SettingsSidebar, ShowsTheVersion) {
    SettingsWindowFixture fixture;
    RoleLabel* version = fixture.view->sidebar()->versionLabel();

    EXPECT_EQ(version->text(), u"Pellans 0.1.0"_s);
    EXPECT_EQ(version->accessibleName(), u"Version 0.1.0"_s);
    EXPECT_EQ(version->role(), TypeScale::Role::sidebarCaption);
    EXPECT_EQ(version->textStyle(), TextStyle::faint);
}

// Expected sidebar lengths for one text size. name becomes the suffix of the generated test's
// name.
struct SidebarLengths {
    const char* name;
    TextSize size;
    int icon;
    int indent;
    int padding;
    int iconColumn;
};

using pellans::test::PrintTo;

class SidebarSizing : public ::testing::TestWithParam<SidebarLengths> {};

// Only the GitHub and Linear rows are indented; General has no indent. The row font size comes
// from the sidebar role of the type scale at the same text size.
TEST_P(SidebarSizing, LengthsGrowWithTheText) {
    SettingsWindowFixture fixture(GetParam().size);
    SettingsSidebar& sidebar = *fixture.view->sidebar();

    EXPECT_EQ(sidebar.appIcon()->side(), GetParam().icon);
    EXPECT_EQ(sidebar.appIcon()->size(), QSize(GetParam().icon, GetParam().icon));
    EXPECT_EQ(sidebar.pageRow(SettingsPage::github)->indent(), GetParam().indent);
    EXPECT_EQ(sidebar.pageRow(SettingsPage::linear)->indent(), GetParam().indent);
    EXPECT_EQ(sidebar.pageRow(SettingsPage::general)->indent(), 0);
    EXPECT_EQ(sidebar.pageRow(SettingsPage::general)->verticalPadding(), GetParam().padding);
    EXPECT_EQ(sidebar.pageRow(SettingsPage::general)->iconColumnWidth(), GetParam().iconColumn);
    EXPECT_EQ(sidebar.pageRow(SettingsPage::general)->font().pixelSize(),
              TypeScale{GetParam().size}.pixelSize(TypeScale::Role::sidebar));
}

// Four text sizes whose lengths rise step by step, for example an icon of 22, 25, 29 and 33. The
// lambda names each instance after its row, such as small or extraLarge.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SidebarSizing,
    ::testing::Values(SidebarLengths{"small", TextSize::small, 22, 15, 5, 16},
                      SidebarLengths{"standard", TextSize::standard, 25, 17, 6, 18},
                      SidebarLengths{"large", TextSize::large, 29, 20, 7, 21},
                      SidebarLengths{"extraLarge", TextSize::extraLarge, 33, 23, 8, 24}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace settingssidebartest
} // namespace pellans
