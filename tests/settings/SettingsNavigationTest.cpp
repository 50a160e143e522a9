/*
 * Tests SettingsNavigation: which page it starts on, what it writes, and which signals it sends.
 * The current page is read from the "settingsPage" key when the object is made and written on
 * every setPage, but pageChanged fires only when the page really changes. Whether the accounts
 * group is expanded lives only in memory and starts out true. open() shows a page and also expands
 * the group for account pages. Each test uses TemporaryDefaults, so it gets a settings file of its
 * own.
 */
#include "tests/settings/SettingsFixtures.h"
#include "tests/testsupport/Printers.h"

#include "app/settings/SettingsNavigation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans {
namespace settingsnavigationtest {

using test::TemporaryDefaults;

// One restore case: what the key holds before the navigation is built, and the page it should
// start on.
struct StoredPage {
    const char* name;
    QVariant stored; // invalid: nothing stored
    SettingsPage page;
};

using pellans::test::PrintTo;

class NavigationRestoring : public ::testing::TestWithParam<StoredPage> {};

TEST_P(NavigationRestoring, StartsOnTheStoredPageAndWritesNothing) {
    TemporaryDefaults defaults;
    // Only a valid value is written, so the "nothing" case starts with the key absent.
    if (GetParam().stored.isValid())
        defaults->setValue(u"settingsPage"_s, GetParam().stored);

    SettingsNavigation navigation(defaults.get());

    EXPECT_EQ(navigation.page(), GetParam().page);
    EXPECT_TRUE(navigation.accountsExpanded());
    // Not even an unknown text is replaced until the page is next set.
    EXPECT_EQ(defaults->value(u"settingsPage"_s), GetParam().stored);
}

// Only the exact lowercase names restore a page: "Notch", an unknown name, an empty text and a
// number all fall back to general.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationRestoring,
    ::testing::Values(StoredPage{"nothing", QVariant(), SettingsPage::general},
                      StoredPage{"github", QVariant(u"github"_s), SettingsPage::github},
                      StoredPage{"accounts", QVariant(u"accounts"_s), SettingsPage::accounts},
                      StoredPage{"notch", QVariant(u"notch"_s), SettingsPage::notch},
                      StoredPage{"capitalised", QVariant(u"Notch"_s), SettingsPage::general},
                      StoredPage{"unknown", QVariant(u"privacy"_s), SettingsPage::general},
                      StoredPage{"empty", QVariant(u""_s), SettingsPage::general},
                      StoredPage{"notText", QVariant(3), SettingsPage::general}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsNavigation, SettingAPageWritesItEveryTimeButTellsOnlyOfChanges) {
    TemporaryDefaults defaults;
    SettingsNavigation navigation(defaults.get());
    QSignalSpy pageChanged(&navigation, &SettingsNavigation::pageChanged);

    navigation.setPage(SettingsPage::linear);
    EXPECT_EQ(navigation.page(), SettingsPage::linear);
    EXPECT_EQ(pageChanged.count(), 1);
    // The page is stored as its raw text value, which is the form restoring reads back.
    EXPECT_EQ(defaults->value(u"settingsPage"_s).toString(), u"linear"_s);

    // The same page again: written again (here after something else removed it), no news.
    defaults->remove(u"settingsPage"_s);
    navigation.setPage(SettingsPage::linear);
    EXPECT_EQ(pageChanged.count(), 1);
    EXPECT_EQ(defaults->value(u"settingsPage"_s).toString(), u"linear"_s);

    // What is written is what a later launch starts on.
    SettingsNavigation relaunched(defaults.get());
    EXPECT_EQ(relaunched.page(), SettingsPage::linear);
}

TEST(SettingsNavigation, AccountsGroupTellsOnlyOfChanges) {
    TemporaryDefaults defaults;
    SettingsNavigation navigation(defaults.get());
    QSignalSpy expandedChanged(&navigation, &SettingsNavigation::accountsExpandedChanged);

    // True is already the starting value, so setting it again sends no signal.
    navigation.setAccountsExpanded(true);
    EXPECT_EQ(expandedChanged.count(), 0);
    navigation.setAccountsExpanded(false);
    EXPECT_FALSE(navigation.accountsExpanded());
    EXPECT_EQ(expandedChanged.count(), 1);
    // Never kept across launches.
    EXPECT_FALSE(defaults->contains(u"accountsExpanded"_s));
    EXPECT_TRUE(SettingsNavigation(defaults.get()).accountsExpanded());
}

// One open case: the group's state beforehand, the page opened, and the group's state expected
// afterwards.
struct Opening {
    const char* name;
    bool expandedBefore;
    SettingsPage page;
    bool expandedAfter;
};

class NavigationOpening : public ::testing::TestWithParam<Opening> {};

TEST_P(NavigationOpening, ShowsThePageAndOpensTheGroupForAccountPages) {
    TemporaryDefaults defaults;
    SettingsNavigation navigation(defaults.get());
    navigation.setAccountsExpanded(GetParam().expandedBefore);

    navigation.open(GetParam().page);

    EXPECT_EQ(navigation.page(), GetParam().page);
    EXPECT_EQ(navigation.accountsExpanded(), GetParam().expandedAfter);
    // open() writes the page just as setPage does, so a later launch starts on it.
    EXPECT_EQ(defaults->value(u"settingsPage"_s).toString(), rawValue(GetParam().page));
}

// Linear, GitHub and accounts expand the group; notch and general leave it as it was, whether
// collapsed or expanded.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationOpening,
    ::testing::Values(Opening{"notchKeepsCollapsed", false, SettingsPage::notch, false},
                      Opening{"generalKeepsCollapsed", false, SettingsPage::general, false},
                      Opening{"linearExpands", false, SettingsPage::linear, true},
                      Opening{"githubExpands", false, SettingsPage::github, true},
                      Opening{"accountsExpands", false, SettingsPage::accounts, true},
                      Opening{"notchKeepsExpanded", true, SettingsPage::notch, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsNavigation, OpeningNoPageChangesNothing) {
    TemporaryDefaults defaults;
    SettingsNavigation navigation(defaults.get());
    navigation.setPage(SettingsPage::notch);
    navigation.setAccountsExpanded(false);
    // The key is removed after setup, so a write by open(std::nullopt) would show up as the key
    // reappearing.
    defaults->remove(u"settingsPage"_s);
    // The spies attach only after setup, so the signals from setPage and setAccountsExpanded above
    // are not counted.
    QSignalSpy pageChanged(&navigation, &SettingsNavigation::pageChanged);
    QSignalSpy expandedChanged(&navigation, &SettingsNavigation::accountsExpandedChanged);

    navigation.open(std::nullopt);

    EXPECT_EQ(navigation.page(), SettingsPage::notch);
    EXPECT_FALSE(navigation.accountsExpanded());
    EXPECT_FALSE(defaults->contains(u"settingsPage"_s));
    // A sum of zero means neither signal fired.
    EXPECT_EQ(pageChanged.count() + expandedChanged.count(), 0);
}

} // namespace settingsnavigationtest
} // namespace pellans
