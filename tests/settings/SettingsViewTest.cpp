/*
 * Tests the settings view window. It checks the fixed size, sidebar width, heading space and
 * control size for each text size, and how the window follows palette, accessibility and text-size
 * changes. It also checks when the page view is rebuilt, each page's sections and controls, and
 * registration with the opener. Most tests take a window from SettingsWindowFixture, change its
 * navigation, text-size or accounts state and read the view. A few build SettingsView directly
 * from a braced list of dependencies with nullptr in some slots. The last test runs the opener's
 * queued work by hand to drive a close and a reopen.
 */
#include "tests/settings/SettingsWindowFixture.h"
#include "tests/testsupport/Printers.h"

#include "app/platform/AccessibilityOptions.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingsOpener.h"
#include "app/settings/SettingsPageView.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/SidebarRows.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans {
namespace settingsviewtest {

using test::SettingsWindowFixture;

// Expected window layout for one text size; name becomes the suffix of the generated test's name.
struct SizeRow {
    const char* name;
    TextSize size;
    QSize window;
    int sidebar;
    int headingSpace;
    ControlSize control;
};

using pellans::test::PrintTo;

class WindowSizing : public ::testing::TestWithParam<SizeRow> {};

// Minimum and maximum both equal the size, so the window cannot be resized by hand.
TEST_P(WindowSizing, FollowsTheTextSize) {
    SettingsWindowFixture fixture(GetParam().size);
    const SettingsView& view = *fixture.view;

    EXPECT_EQ(view.size(), GetParam().window);
    EXPECT_EQ(view.minimumSize(), GetParam().window);
    EXPECT_EQ(view.maximumSize(), GetParam().window);
    EXPECT_EQ(view.sidebar()->width(), GetParam().sidebar);
    EXPECT_EQ(view.pageView()->headingBottomSpace(), GetParam().headingSpace);
    EXPECT_EQ(view.controlSize(), GetParam().control);
    // The window's own text is the row title's.
    EXPECT_EQ(view.font().pixelSize(),
              TypeScale{GetParam().size}.pixelSize(TypeScale::Role::rowTitle));
}

// Everything grows with the text, for example 805 by 598 at standard and 910 by 676 at large. The
// control size steps from regular to large at the large text size.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowSizing,
    ::testing::Values(
        SizeRow{"small", TextSize::small, {700, 520}, 200, 14, ControlSize::regular},
        SizeRow{"standard", TextSize::standard, {805, 598}, 230, 16, ControlSize::regular},
        SizeRow{"large", TextSize::large, {910, 676}, 260, 18, ControlSize::large},
        SizeRow{"extraLarge", TextSize::extraLarge, {1050, 780}, 300, 21, ControlSize::large}),
    [](const auto& info) { return std::string(info.param.name); });

// Changing the text size resizes the same window at once and keeps the same page view object,
// whose title becomes 26 pixels at large.
TEST(SettingsView, ATextSizeChangeResizesAtOnceAndKeepsThePage) {
    SettingsWindowFixture fixture(TextSize::standard);
    SettingsView& view = *fixture.view;
    SettingsPageView* page = view.pageView();
    ASSERT_EQ(view.size(), QSize(805, 598));

    fixture.textSizes.setSize(TextSize::large);

    EXPECT_EQ(view.size(), QSize(910, 676));
    EXPECT_EQ(view.sidebar()->width(), 260);
    EXPECT_EQ(view.pageView(), page);
    EXPECT_EQ(page->headingBottomSpace(), 18);
    EXPECT_EQ(view.controlSize(), ControlSize::large);
    EXPECT_EQ(page->title()->font().pixelSize(), 26);
}

// A button's height hint follows the control size rather than its own font: 28 at large and 22 at
// standard.
TEST(SettingsView, ControlsOfThePagesFollowTheControlSize) {
    SettingsWindowFixture fixture(TextSize::large);
    // An editor's button, with text small enough that the button would be lower than
    // either control size on its own.
    QFont tiny;
    tiny.setPixelSize(5);
    // Placed in the General page's first section, so that page must have at least one section.
    auto* button = new QPushButton(u"Check Now"_s, fixture.view->pageView()->sections()[0]);
    button->setFont(tiny);
    button->show();

    EXPECT_EQ(button->sizeHint().height(), 28);
    fixture.textSizes.setSize(TextSize::standard);
    EXPECT_EQ(button->sizeHint().height(), 22);
}

// A palette set only on the top-level window reaches both the page title and a sidebar row's
// foreground.
TEST(SettingsView, APaletteSetOnTheWindowReachesItsTexts) {
    SettingsWindowFixture fixture;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x26, 0x26, 0x28));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xf0));
    fixture.view->setPalette(dark);

    EXPECT_EQ(fixture.view->pageView()->title()->textColor(), QColor(0xee, 0xee, 0xf0));
    EXPECT_EQ(fixture.view->sidebar()->pageRow(SettingsPage::notch)->foreground(),
              QColor(0xee, 0xee, 0xf0));
}

// The faint version text is drawn at 0.30 of the palette text alpha, rising to 0.55 with increased
// contrast. Bold text raises the page title from Bold to ExtraBold.
TEST(SettingsView, FollowsTheAccessibilityOptions) {
    test::TemporaryDefaults defaults;
    SettingsNavigation navigation(defaults.get());
    TextSizeSettings textSizes(defaults.get());
    AccessibilityOptions accessibility;
    SettingsView view({&navigation, nullptr, &textSizes, &accessibility}, {});
    RoleLabel* version = view.sidebar()->versionLabel();
    RoleLabel* title = view.pageView()->title();
    // The baseline alpha comes from the palette so that the ratios hold under any theme.
    const qreal text = version->palette().color(QPalette::WindowText).alphaF();
    EXPECT_NEAR(version->textColor().alphaF(), text * 0.30, 0.01);
    EXPECT_EQ(title->font().weight(), QFont::Bold);

    accessibility.setIncreasedContrast(true);
    accessibility.setBoldText(true);

    EXPECT_NEAR(version->textColor().alphaF(), text * 0.55, 0.01);
    EXPECT_EQ(title->font().weight(), QFont::ExtraBold);
}

// The window has a normal frame and title. The sidebar starts at the left edge, and the page
// starts right of it and reaches the last column, width minus 1, since QRect's right edge is
// inclusive.
TEST(SettingsView, IsATitledWindowWithTheSidebarBesideThePage) {
    SettingsWindowFixture fixture;
    const SettingsView& view = *fixture.view;

    EXPECT_TRUE(view.isWindow());
    EXPECT_EQ(view.windowTitle(), u"Pellans Settings"_s);
    EXPECT_FALSE(view.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(view.sidebar()->geometry().left(), 0);
    EXPECT_GT(view.pageView()->geometry().left(), view.sidebar()->geometry().right());
    EXPECT_EQ(view.pageView()->geometry().right(), view.width() - 1);
}

// Re-selecting the current page or changing the text size keeps the page view. A different page
// deletes it, which the QPointer shows by going null, and builds a visible new one.
TEST(SettingsView, BuildsThePageViewAfreshOnlyWhenThePageChanges) {
    SettingsWindowFixture fixture;
    SettingsView& view = *fixture.view;
    ASSERT_EQ(view.pageView()->page(), SettingsPage::general);
    QPointer<SettingsPageView> general = view.pageView();

    fixture.navigation.setPage(SettingsPage::general);
    fixture.textSizes.setSize(TextSize::small);
    EXPECT_EQ(view.pageView(), general.data());

    fixture.navigation.setPage(SettingsPage::notch);
    EXPECT_TRUE(general.isNull());
    EXPECT_EQ(view.pageView()->page(), SettingsPage::notch);
    EXPECT_EQ(view.pageView()->title()->text(), u"Notch"_s);
    EXPECT_TRUE(view.pageView()->isVisible());
}

// The page stored under the settingsPage key is read when the view is built, so both the page view
// and the sidebar selection start on GitHub.
TEST(SettingsView, StartsOnTheStoredPage) {
    test::TemporaryDefaults defaults;
    defaults->setValue(u"settingsPage"_s, u"github"_s);
    SettingsNavigation navigation(defaults.get());
    TextSizeSettings textSizes(defaults.get());
    SettingsView view({&navigation, nullptr, &textSizes, nullptr}, {});

    EXPECT_EQ(view.pageView()->page(), SettingsPage::github);
    EXPECT_TRUE(view.sidebar()->pageRow(SettingsPage::github)->isSelected());
}

// The accounts page has an overview and no form. When accounts change, its explanation text
// updates in place on the same page view object.
TEST(SettingsView, AccountsExplanationFollowsTheConnectedAccounts) {
    SettingsWindowFixture fixture;
    fixture.navigation.setPage(SettingsPage::accounts);
    SettingsPageView* page = fixture.view->pageView();
    EXPECT_EQ(page->explanation()->text(), u"Connect an account to get started."_s);
    EXPECT_NE(page->accountsOverview(), nullptr);
    EXPECT_EQ(page->form(), nullptr);

    fixture.accounts.setSources({SourceName::linear});

    EXPECT_EQ(fixture.view->pageView(), page);
    EXPECT_EQ(page->explanation()->text(),
              u"The accounts your Pellans come from: GitHub, Linear, or both."_s);
}

// The section titles of a page and, per section, the controls in order.
QList<std::pair<QString, QList<SettingsControl>>> shownSections(const SettingsPageView& page) {
    // Flattens a page into section titles, each with its controls in order, so one equality check
    // covers order, titles and contents.
    QList<std::pair<QString, QList<SettingsControl>>> shown;
    for (const SettingsSectionView* section : page.sections()) {
        QList<SettingsControl> controls;
        for (const SettingsControlView* control : section->controls())
            controls.append(control->control());
        shown.append({section->header()->text(), controls});
    }
    return shown;
}

// The Accounts page is left out because it shows an overview instead of a form, as the test above
// checks.
TEST(SettingsView, PagesShowTheirSectionsInOrder) {
    SettingsWindowFixture fixture;
    using C = SettingsControl;
    using Shown = QList<std::pair<QString, QList<SettingsControl>>>;
    const struct {
        SettingsPage page;
        Shown sections;
    } pages[] = {
        {SettingsPage::general,
         {{u"Startup"_s, {C::launchAtLogin()}},
          {u"Text"_s, {C::textSize()}},
          {u"Updates"_s, {C::updates()}}}},
        // GitHub's note on dropped Pellans stands before its list; Linear has none.
        {SettingsPage::github,
         {{u"Account"_s, {C::account(SourceName::github)}},
          {u"Pellans"_s, {C::droppedPellans(), C::pellans(SourceName::github)}}}},
        {SettingsPage::linear,
         {{u"Account"_s, {C::account(SourceName::linear)}},
          {u"Pellans"_s, {C::pellans(SourceName::linear)}}}},
        {SettingsPage::notch,
         {{u"Position"_s, {C::edge(), C::display()}}, {u"Appearance"_s, {C::look()}}}},
    };
    for (const auto& expected : pages) {
        fixture.navigation.setPage(expected.page);
        const SettingsPageView& page = *fixture.view->pageView();
        EXPECT_EQ(page.title()->text(), title(expected.page));
        QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(page.title());
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->role(), QAccessible::Heading);
        EXPECT_EQ(heading->text(QAccessible::Name), title(expected.page));
        EXPECT_EQ(page.explanation()->text(), explanation({}, expected.page));
        EXPECT_TRUE(shownSections(page) == expected.sections)
            << rawValue(expected.page).toStdString();
        EXPECT_NE(page.form(), nullptr);
    }
}

// Controls compare equal only when both case and payload match, and here the hash also differs
// between payloads of the same case.
TEST(SettingsView, ControlsCompareByCaseAndPayload) {
    EXPECT_EQ(SettingsControl::pellans(SourceName::github),
              SettingsControl::pellans(SourceName::github));
    EXPECT_NE(SettingsControl::pellans(SourceName::github),
              SettingsControl::pellans(SourceName::linear));
    EXPECT_NE(SettingsControl::pellans(SourceName::github),
              SettingsControl::account(SourceName::github));
    EXPECT_NE(qHash(SettingsControl::pellans(SourceName::github)),
              qHash(SettingsControl::pellans(SourceName::linear)));
}

// The opener has a null mover and a schedule that just stores the work in later. An open before
// registration leaves it pending, and registerWith supplies the factory that builds and activates
// the window on Linear.
TEST(SettingsView, RegisteredWithTheOpenerItOpensOnTheCurrentPage) {
    test::TemporaryDefaults defaults;
    SettingsNavigation navigation(defaults.get());
    TextSizeSettings textSizes(defaults.get());
    QList<std::function<void()>> later;
    SettingsOpener opener(nullptr, [&later](std::chrono::milliseconds, std::function<void()> work) {
        later.append(std::move(work));
    });
    navigation.open(SettingsPage::linear);
    opener.open();

    SettingsView::registerWith(opener, {&navigation, nullptr, &textSizes, nullptr}, {});

    EXPECT_FALSE(opener.isPending());
    QApplication::processEvents();
    auto* window = qobject_cast<SettingsView*>(QApplication::activeWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pageView()->page(), SettingsPage::linear);

    // Closing lets the window go; the next open makes a new one on the page kept meanwhile.
    const QPointer<SettingsView> closed(window);
    window->close();
    navigation.open(SettingsPage::notch);
    // Indexed with the size re-read on every pass, so work appended while earlier work runs is
    // also run, without using an iterator that an append could invalidate.
    for (qsizetype i = 0; i < later.size(); ++i)
        later[i]();
    // The closed window's deletion is deferred, so deferred-delete events are sent before checking
    // that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closed);
    EXPECT_EQ(opener.window(), nullptr);
    // The reopened window shows Notch, the page navigation moved to while no window existed.
    opener.open();
    QApplication::processEvents();
    auto* reopened = qobject_cast<SettingsView*>(opener.window());
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->isVisible());
    EXPECT_EQ(reopened->pageView()->page(), SettingsPage::notch);
}

} // namespace settingsviewtest
} // namespace pellans
