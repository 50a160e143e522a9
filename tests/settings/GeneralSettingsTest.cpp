/*
 * Tests the general page's launch-at-login, text-size and update editors, each alone in a shown
 * window over in-memory defaults, plus two checks inside a full SettingsView. Each fixture builds
 * on EditorWindow's defaults, TextSizeSettings and SettingsEnvironment and adds one object to the
 * window. That object is either a LaunchAtLogin over a FakeLoginItem whose Log the test edits, or
 * Updates over FakeUpdateCheckers made by a factory the test controls. A test changes that state,
 * then clicks, shows the window or emits the application-active signal. It then checks that the
 * editor shows the status read back, not the one a click asked for.
 */
#include "tests/settings/EditorFixtures.h"
#include "tests/settings/SettingsWindowFixture.h"

#include "app/notch/FrameDriver.h"
#include "app/platform/LaunchAtLogin.h"
#include "app/platform/TextSizeSettings.h"
#include "app/platform/Updates.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsObjects.h"
#include "app/settings/SettingsView.h"
#include "app/settings/Switch.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans {
namespace generalsettingstest {

using test::FakeLoginItem;
using test::FakeUpdateChecker;

// An editor in a shown window of its own.
struct EditorWindow {
    // Built before the settings that store into it and before environment, and destroyed after
    // them.
    test::TemporaryDefaults defaults;
    TextSizeSettings textSizes{defaults.get()};
    // Holds a pointer to textSizes, so textSizes must be declared above it.
    SettingsEnvironment environment{&textSizes};
    QWidget window;

    // Call at most once per EditorWindow. Each call creates a QVBoxLayout on `window`, and Qt will
    // not install a second layout on a widget that already has one. Adding the editor reparents it
    // to `window`, which then deletes it. processEvents lets showing and layout finish before the
    // test reads visibility.
    void place(QWidget* editor) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        window.resize(560, 240);
        window.show();
        QApplication::processEvents();
    }
};

struct LaunchFixture : EditorWindow {
    std::shared_ptr<FakeLoginItem::Log> item = std::make_shared<FakeLoginItem::Log>();
    std::unique_ptr<LaunchAtLogin> launchAtLogin;
    LaunchAtLoginToggle* toggle = nullptr;

    // item->code is set before LaunchAtLogin exists, so the toggle's first status is this code.
    explicit LaunchFixture(int code) {
        item->code = code;
        launchAtLogin =
            std::make_unique<LaunchAtLogin>(std::make_unique<FakeLoginItem>(item), defaults.get());
        // A raw new is used because place() hands the toggle to `window`, which owns it from then
        // on.
        toggle = new LaunchAtLoginToggle(launchAtLogin.get(), &environment);
        place(toggle);
    }
};

// Codes 1 and 2 both show the switch on, and only code 2 shows the approval row. Codes 0 and 3
// show it off, and no case shows a failure.
TEST(LaunchAtLoginToggle, ShowsTheStatus) {
    const struct {
        const char* name;
        int code;
        bool on;
        bool asksForApproval;
    } cases[] = {
        {"enabled", 1, true, false},
        {"requires approval", 2, true, true},
        {"not registered", 0, false, false},
        {"not found", 3, false, false},
    };
    for (const auto& row : cases) {
        // A new fixture for each case, so each starts with fresh defaults and a fresh Log.
        LaunchFixture fixture(row.code);
        LaunchAtLoginToggle& toggle = *fixture.toggle;
        EXPECT_EQ(toggle.row()->label()->title()->text(), u"Launch at login"_s);
        EXPECT_EQ(toggle.row()->label()->explanation()->text(),
                  u"Opens Pellans when you log in, so the Notch is there."_s);
        EXPECT_EQ(toggle.toggle()->accessibleName(), u"Launch at login"_s);
        EXPECT_EQ(toggle.toggle()->isOn(), row.on) << row.name;
        EXPECT_EQ(toggle.approvalRow()->isVisible(), row.asksForApproval) << row.name;
        EXPECT_FALSE(toggle.failure()->isVisible()) << row.name;
    }
}

TEST(LaunchAtLoginToggle, TheApprovalRowOpensLoginItemsAndGoesOnceApproved) {
    LaunchFixture fixture(2);
    EXPECT_EQ(fixture.toggle->approvalText()->text(),
              u"Allow Pellans in Login Items to open it at login."_s);
    EXPECT_EQ(fixture.toggle->openLoginItems()->text(), u"Open Login Items"_s);
    test::click(fixture.toggle->openLoginItems());
    EXPECT_EQ(fixture.item->opens, 1);

    // Approved in the desktop's settings; the status is read again when Pellans comes back.
    fixture.item->code = 1;
    // Changing the Log alone does nothing: the row stays until something makes the toggle read the
    // status again.
    EXPECT_TRUE(fixture.toggle->approvalRow()->isVisible());
    // Emitting applicationStateChanged with ApplicationActive triggers that re-read.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(fixture.toggle->approvalRow()->isVisible());
    EXPECT_TRUE(fixture.toggle->toggle()->isOn());
}

TEST(LaunchAtLoginToggle, ReadsTheStatusEachTimeItComesOnScreen) {
    LaunchFixture fixture(0);
    // The status changes while the window is hidden, and the new status is only read when the
    // window is shown again.
    fixture.window.hide();
    fixture.item->code = 1;
    EXPECT_FALSE(fixture.toggle->toggle()->isOn());
    fixture.window.show();
    EXPECT_TRUE(fixture.toggle->toggle()->isOn());
}

TEST(LaunchAtLoginToggle, ARefusedChangeShowsItsReasonAndTheRealStatus) {
    LaunchFixture fixture(0);
    // With a refusal set, registerItem counts the call and throws LoginItemError with this text
    // before it touches the code.
    fixture.item->refusal = u"The autostart folder is not writable."_s;

    // The status does not change, so no signal comes: the switch must not keep the
    // position the click asked for.
    test::click(fixture.toggle->toggle());
    // The registration was attempted exactly once, and the switch stays off because the code is
    // still 0.
    EXPECT_EQ(fixture.item->registers, 1);
    EXPECT_FALSE(fixture.toggle->toggle()->isOn());
    EXPECT_TRUE(fixture.toggle->failure()->isVisible());
    EXPECT_EQ(fixture.toggle->failure()->text(), u"The autostart folder is not writable."_s);
    // The failure line's text colour is checked exactly.
    EXPECT_EQ(fixture.toggle->failure()->textColor(), QColor(0xe5, 0x48, 0x4d));

    // A refresh alone keeps the reason; a later success removes it.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(fixture.toggle->failure()->isVisible());
    // With the refusal gone, registration sets the code to codeAfterRegister (1), and that success
    // clears both the line and LaunchAtLogin::failure().
    fixture.item->refusal.reset();
    test::click(fixture.toggle->toggle());
    EXPECT_TRUE(fixture.toggle->toggle()->isOn());
    EXPECT_FALSE(fixture.toggle->failure()->isVisible());
    EXPECT_EQ(fixture.launchAtLogin->failure(), std::nullopt);
}

// Starting from code 1, a successful unregister drops the code to 0 and the switch goes off. A
// refused one leaves the code at 1, so the switch stays on and the failure shows.
TEST(LaunchAtLoginToggle, TurningOffFollowsTheRealStatus) {
    const struct {
        const char* name;
        bool refused;
        bool on;
    } cases[] = {{"removed", false, false}, {"refused", true, true}};
    for (const auto& row : cases) {
        LaunchFixture fixture(1);
        if (row.refused)
            fixture.item->refusal = u"No."_s;
        test::click(fixture.toggle->toggle());
        EXPECT_EQ(fixture.item->unregisters, 1) << row.name;
        EXPECT_EQ(fixture.toggle->toggle()->isOn(), row.on) << row.name;
        EXPECT_EQ(fixture.toggle->failure()->isVisible(), row.refused) << row.name;
    }

    // A registration that waits for approval stays on, with the approval row.
    LaunchFixture waiting(0);
    // A codeAfterRegister of 2 makes the registration land in the approval-waiting status.
    waiting.item->codeAfterRegister = 2;
    test::click(waiting.toggle->toggle());
    EXPECT_TRUE(waiting.toggle->toggle()->isOn());
    EXPECT_TRUE(waiting.toggle->approvalRow()->isVisible());
}

TEST(TextSizePicker, OffersTheFourSizesAndStoresOnlyAChoice) {
    EditorWindow editor;
    auto* picker = new TextSizePicker(&editor.textSizes, &editor.environment);
    editor.place(picker);
    EXPECT_EQ(picker->row()->label()->title()->text(), u"Text size"_s);
    EXPECT_EQ(picker->row()->label()->explanation()->text(),
              u"How large the text is, in the Notch and here."_s);
    EXPECT_EQ(picker->picker()->accessibleName(), u"Text size"_s);
    EXPECT_EQ(test::optionTexts(picker->picker()),
              (QStringList{u"Small"_s, u"Default"_s, u"Large"_s, u"Extra large"_s}));
    // A fresh installation stores nothing and shows the default.
    EXPECT_EQ(picker->picker()->currentText(), u"Default"_s);
    EXPECT_FALSE(editor.defaults->contains(u"textSize"_s));

    // choose() clicks the item inside the open popup, so the picker's own selection path runs. The
    // choice is stored under textSize as the string large.
    test::choose(picker->picker(), u"Large"_s);
    EXPECT_EQ(editor.textSizes.size(), TextSize::large);
    EXPECT_EQ(editor.defaults->value(u"textSize"_s).toString(), u"large"_s);

    // A size set elsewhere shows here, without being stored again.
    editor.textSizes.setSize(TextSize::small);
    EXPECT_EQ(picker->picker()->currentText(), u"Small"_s);
}

// Uses SettingsWindowFixture's full view, whose size follows the text size. Choosing extra large
// both enlarges the view and raises the title's pixel size.
TEST(TextSizePicker, ChoosingExtraLargeResizesTheWindow) {
    test::SettingsWindowFixture fixture;
    fixture.navigation.setPage(SettingsPage::general);
    auto* picker = fixture.view->findChild<TextSizePicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(fixture.view->size(), QSize(805, 598));

    test::choose(picker->picker(), u"Extra large"_s);

    EXPECT_EQ(fixture.textSizes.size(), TextSize::extraLarge);
    EXPECT_EQ(fixture.view->size(), QSize(1050, 780));
    EXPECT_EQ(picker->row()->label()->title()->font().pixelSize(), 20);
    EXPECT_EQ(picker->picker()->currentText(), u"Extra large"_s);
}

// Updates keeps the factory and calls it again on each start(). Every call makes a new
// FakeUpdateChecker, copies startRefusal into it at that moment, and stores the raw pointer in
// `checker`, which stays valid only as long as `updates` holds that checker.
struct UpdatesFixture : EditorWindow {
    // Why the next updater made refuses to start; none starts it.
    std::optional<QString> startRefusal;
    FakeUpdateChecker* checker = nullptr;
    // The lambda reads startRefusal and writes checker, both declared above `updates`, so both
    // exist before the factory can run.
    Updates updates{[this] {
        auto made = std::make_unique<FakeUpdateChecker>();
        made->startRefusal = startRefusal;
        checker = made.get();
        return made;
    }};
    UpdateSettings* settings = nullptr;

    // Passing start as false leaves Updates never started, which is the state the first test
    // checks.
    explicit UpdatesFixture(std::optional<QString> refusal, bool start = true)
        : startRefusal(std::move(refusal)) {
        if (start)
            updates.start();
        // Built after start(), so its first state is the started one or the refused one.
        settings = new UpdateSettings(&updates, &environment);
        place(settings);
    }
};

// With no start, both controls are disabled and the explanation speaks of release builds instead
// of a feed.
TEST(UpdateSettings, WithoutAnUpdaterNothingCanBeChecked) {
    UpdatesFixture fixture(std::nullopt, false);
    UpdateSettings& settings = *fixture.settings;
    EXPECT_EQ(settings.row()->label()->title()->text(), u"Check automatically"_s);
    EXPECT_EQ(settings.row()->label()->explanation()->text(),
              u"Installing an update always asks for confirmation."_s);
    EXPECT_EQ(settings.automaticChecks()->accessibleName(), u"Check automatically"_s);
    // The checkbox carries an accessible name but no text of its own, since the row's title stands
    // beside it.
    EXPECT_TRUE(settings.automaticChecks()->text().isEmpty());
    EXPECT_FALSE(settings.automaticChecks()->isEnabled());
    EXPECT_EQ(settings.checkNow()->text(), u"Check for Updates…"_s);
    EXPECT_FALSE(settings.checkNow()->isEnabled());
    EXPECT_EQ(settings.explanation()->text(), u"Update checks are available in release builds."_s);
}

TEST(UpdateSettings, AFailureReplacesEitherExplanation) {
    UpdatesFixture fixture(u"The feed address is not https."_s);
    // The shown text is Updates::failurePrefix() followed by the refusal's own text.
    const QString failure = Updates::failurePrefix() + u"The feed address is not https."_s;
    EXPECT_EQ(fixture.settings->explanation()->text(), failure);
    EXPECT_FALSE(fixture.settings->checkNow()->isEnabled());
    EXPECT_FALSE(fixture.settings->automaticChecks()->isEnabled());

    // A later start that works keeps the reason of the earlier failure, and it still shows.
    fixture.startRefusal.reset();
    // This second start() calls the factory again, and that new checker starts.
    fixture.updates.start();
    ASSERT_TRUE(fixture.updates.isAvailable());
    EXPECT_EQ(fixture.settings->explanation()->text(), failure);
    EXPECT_TRUE(fixture.settings->checkNow()->isEnabled());
    EXPECT_TRUE(fixture.settings->automaticChecks()->isEnabled());
}

TEST(UpdateSettings, AStartedUpdaterNamesItsFeedAndChecksOnRequest) {
    UpdatesFixture fixture(std::nullopt);
    UpdateSettings& settings = *fixture.settings;
    // The explanation is built from the started checker's feedDomain().
    EXPECT_EQ(settings.explanation()->text(), u"Updates come from updates.pellans.example."_s);
    EXPECT_TRUE(settings.automaticChecks()->isEnabled());
    EXPECT_FALSE(settings.automaticChecks()->isChecked());
    ASSERT_TRUE(settings.checkNow()->isEnabled());

    test::click(settings.checkNow());
    // checkForUpdates() only counts its calls.
    EXPECT_EQ(fixture.checker->checks, 1);

    // The box shows the updater's flag, which the click asks to change.
    test::click(settings.automaticChecks());
    EXPECT_TRUE(fixture.checker->automatic);
    EXPECT_TRUE(settings.automaticChecks()->isChecked());

    // An updater that keeps its flag keeps the box where it was.
    fixture.checker->refusesAutomaticChange = true;
    test::click(settings.automaticChecks());
    EXPECT_TRUE(fixture.checker->automatic);
    EXPECT_TRUE(settings.automaticChecks()->isChecked());

    // While a check runs, no other can start.
    fixture.checker->canCheck = false;
    // Assigning canCheck emits nothing, so the signal is emitted by hand to make the button
    // update.
    Q_EMIT fixture.checker->canCheckForUpdatesChanged(false);
    EXPECT_FALSE(settings.checkNow()->isEnabled());
}

// For each of two text sizes, builds a minimal SettingsView with only navigation, accounts, text
// sizes and updates set, then checks the check-now button's kind, width and place.
TEST(UpdateSettings, CheckForUpdatesIsAButtonTheSizeOfItsTitle) {
    for (TextSize size : {TextSize::standard, TextSize::extraLarge}) {
        // Tags every failure inside the loop with the size's raw value.
        SCOPED_TRACE(rawValue(size).toStdString());
        test::TemporaryDefaults defaults;
        SettingsNavigation navigation(defaults.get());
        ConnectedAccounts accounts;
        TextSizeSettings textSizes(defaults.get());
        textSizes.setSize(size);
        Updates updates([] { return std::make_unique<FakeUpdateChecker>(); });
        updates.start();
        FrameDriver frames([] { return 100.0; });
        SettingsObjects objects;
        objects.navigation = &navigation;
        objects.accounts = &accounts;
        objects.textSizes = &textSizes;
        objects.updates = &updates;
        SettingsView view(
            objects, [] {}, u"1.0.0"_s, &frames);
        view.show();
        navigation.setPage(SettingsPage::general);
        QApplication::processEvents();

        auto* settings = view.findChild<UpdateSettings*>();
        ASSERT_NE(settings, nullptr);
        QPushButton* button = settings->checkNow();
        ASSERT_TRUE(button->isVisible());
        // A bordered push button, not a flat one nor the window's default.
        EXPECT_FALSE(button->isFlat());
        EXPECT_FALSE(button->isDefault());
        // Its title with room on both sides, and no wider, at the trailing end of its row.
        const int title = QFontMetrics(button->font()).horizontalAdvance(button->text());
        EXPECT_EQ(button->width(), button->sizeHint().width());
        EXPECT_GE(button->width(), title + 16) << button->width() << " " << title;
        EXPECT_LE(button->width(), title + 40) << button->width() << " " << title;
        const QWidget* row = button->parentWidget();
        // The button ends flush with the row's contents rect, and the explanation ends to its
        // left.
        EXPECT_EQ(button->geometry().right(), row->contentsRect().right());
        EXPECT_LT(settings->explanation()->geometry().right(), button->x());
        // The button's font follows the row title's pixel size at each text size.
        EXPECT_EQ(button->font().pixelSize(),
                  settings->row()->label()->title()->font().pixelSize());

        // Turned on so the grab shows the window's background behind the controls.
        view.setAutoFillBackground(true);
        test::saveSnapshot(view, u"general-updates-"_s + rawValue(size));
    }
}

} // namespace generalsettingstest
} // namespace pellans
