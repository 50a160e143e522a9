// A normal run, composed and launched as the program does it: the data folder, the settings
// and the autostart folder of a throw-away HOME, and a Secret Service of its own
// (tools/with-test-keyring). Only the network, the updater and the browser are fakes.

#include "app/keychain/KeychainTokenStore.h"
#include "app/platform/LaunchAtLogin.h"
#include "app/platform/Updates.h"
#include "app/settings/SettingsNavigation.h"
#include "app/shell/AppShell.h"
#include "core/persistence/JSONFileStore.h"

#include "tests/shell/ShellRig.h"
#include "tests/testsupport/Async.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;
using pellans::shell::AppShell;

namespace normalruntest {

class NormalRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Never the user's own autostart folder, settings or keyring.
        ASSERT_EQ(qEnvironmentVariable("PELLANS_TEST_KEYRING_SESSION"), u"1"_s)
            << "run through tools/with-test-keyring";
    }

    static QString autostartEntry() {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(u"autostart/org.pellans.Pellans.desktop"_s);
    }
    static QString storeFile() {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(u"Pellans/store.json"_s);
    }

    AppShell& launch(ShellRig& rig) {
        AppShell& shell = rig.compose(shell::Environment{}, {}, /*realLoginItem=*/true);
        shell.launch();
        EXPECT_TRUE(spinUntil([&] { return shell.started(); }));
        return shell;
    }
};

TEST_F(NormalRun, TheFirstRunOpensAtLoginOnceAndChecksForUpdates) {
    {
        ShellRig rig;
        AppShell& shell = launch(rig);
        EXPECT_FALSE(shell.isolated());
        EXPECT_NE(dynamic_cast<KeychainTokenStore*>(shell.tokens().get()), nullptr);
        EXPECT_NE(dynamic_cast<KeychainTokenStore*>(shell.linearCredentials().get()), nullptr);
        EXPECT_TRUE(QFile::exists(autostartEntry()));
        EXPECT_EQ(shell.launchAtLogin().status(), LoginItemStatus::enabled);
        EXPECT_TRUE(shell.defaults().value(u"launchAtLoginTurnedOnAtFirstRun"_s).toBool());
        EXPECT_EQ(rig.record.checkerStarts, 1);
        EXPECT_TRUE(shell.updates().isAvailable());
        EXPECT_TRUE(QFile::exists(storeFile()));
        // No account yet: the first refresh asks for one.
        EXPECT_EQ(shell.settingsNavigation().page(), SettingsPage::accounts);
    }

    // The user took Pellans out of the autostart: later launches leave it out.
    ASSERT_TRUE(QFile::remove(autostartEntry()));
    ShellRig rig;
    AppShell& shell = launch(rig);
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    EXPECT_EQ(shell.launchAtLogin().status(), LoginItemStatus::off);
    EXPECT_EQ(rig.record.checkerStarts, 1);
}

} // namespace normalruntest
