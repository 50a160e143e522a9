/*
 * Checks the launch-at-login pieces against a real autostart folder and against a scripted item.
 * AutostartFolder builds a MainAppLoginItem over a folder inside a TempSettings directory and
 * records every URL it asks to open, so tests can read the written desktop entry back;
 * execArguments and execLine then parse its Exec value the way a session would. FakeLoginItem
 * stands in where only LaunchAtLogin's bookkeeping matters: it records each call, can run a hook
 * during registration and can throw a refusal. Reopening the settings stands for the next launch,
 * so first-run behaviour can be checked twice on one settings file.
 */
#include "app/platform/LaunchAtLogin.h"
#include "app/platform/MainAppLoginItem.h"

#include "tests/platform/TempSettings.h"
#include "tests/testsupport/Printers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace loginitemtest {

// Reads an Exec value back as a desktop session does: first the escapes of string values,
// then the quoting of arguments, then "%%". Fails the test on anything a session would refuse.
QStringList execArguments(const QString& value) {
    // First pass, string-value escapes. A backslash that is the last character has nothing to
    // escape, so it takes the else branch and is copied as is.
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            if (next == u's')
                text += u' ';
            else if (next == u'n')
                text += u'\n';
            else if (next == u't')
                text += u'\t';
            else if (next == u'r')
                text += u'\r';
            else if (next == u'\\')
                text += u'\\';
            else
                text += u'\\' + QString(next);
        } else {
            text += value[i];
        }
    }
    // Second pass: split on spaces and apply double-quote rules. Outside quotes a backslash is
    // kept as a plain character.
    QStringList arguments;
    QString current;
    bool quoted = false;
    // started records that an argument has begun. A quoted empty string therefore still gives an
    // empty argument, while runs of spaces give none.
    bool started = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a backslash may only escape a quote, backtick, dollar or backslash. At
            // the end of the text, next is a null QChar, which fails the expectation.
            if (c == u'\\') {
                const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
                EXPECT_TRUE(next == u'"' || next == u'`' || next == u'$' || next == u'\\')
                    << "a backslash before " << QString(next).toStdString();
                current += next;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                // A backtick or dollar inside quotes must have been escaped.
                EXPECT_FALSE(c == u'`' || c == u'$') << "unescaped " << QString(c).toStdString();
                current += c;
            }
        } else if (c == u'"') {
            // Opening a quote starts an argument before any character is read, which is what keeps
            // "" as an argument.
            quoted = started = true;
        } else if (c == u' ') {
            // An unquoted space ends the current argument, if one has begun.
            if (started)
                arguments.append(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    // An unclosed quote fails the test, but what was gathered is still returned as the last
    // argument.
    EXPECT_FALSE(quoted) << "an unclosed quote";
    if (started)
        arguments.append(current);
    // Third pass: "%%" becomes "%", and any other percent sign is a field code and fails. For
    // example, 100%% becomes 100%.
    for (QString& argument : arguments) {
        QString plain;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] == u'%') {
                EXPECT_TRUE(i + 1 < argument.size() && argument[i + 1] == u'%')
                    << "a field code in " << argument.toStdString();
                ++i;
            }
            plain += argument[i];
        }
        argument = plain;
    }
    return arguments;
}

// Returns everything after "Exec=" on the first line that starts with it. A file that cannot be
// opened reads as empty and reaches the "no Exec line" failure. These failures do not stop the
// test, and the result is an empty string.
QString execLine(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    ADD_FAILURE() << "no Exec line";
    return {};
}

// True only when the file opened and every byte was written. An existing file is overwritten, and
// the parent folder must already exist.
bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Each instance has its own temporary settings folder. settings is declared before folder because
// folder's initializer calls settings.folder(). The autostart folder itself is not created here.
struct AutostartFolder {
    test::TempSettings settings;
    QString folder = settings.folder() + u"/config/autostart"_s;
    // URLs the item asked to open. The opener given to the item always reports success.
    QList<QUrl> opened;

    // The opener lambda captures this, so the returned item must not outlive the fixture.
    std::unique_ptr<MainAppLoginItem> item(QString program = u"/usr/bin/pellans"_s) {
        return std::make_unique<MainAppLoginItem>(folder, program, [this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }
};

// Only 1 and 2 have their own statuses. 0, 3 and out-of-range codes such as -1 and 4 all map to
// off.
TEST(LoginItemStatusTest, MapsTheStatusCodes) {
    const std::pair<int, LoginItemStatus> cases[] = {
        {0, LoginItemStatus::off},
        {1, LoginItemStatus::enabled},
        {2, LoginItemStatus::requiresApproval},
        {3, LoginItemStatus::off},
        {-1, LoginItemStatus::off},
        {4, LoginItemStatus::off},
    };
    for (const auto& [code, status] : cases)
        EXPECT_EQ(loginItemStatus(code), status) << code;
}

// Status is 0 while no entry exists and 1 once one is written. The entry path is the folder plus a
// fixed desktop-file name.
TEST(MainAppLoginItemTest, RegisteringWritesTheEntryAndUnregisteringRemovesIt) {
    AutostartFolder autostart;
    auto item = autostart.item();
    EXPECT_EQ(item->status(), 0);
    EXPECT_EQ(item->filePath(), autostart.folder + u"/org.pellans.Pellans.desktop"_s);

    item->registerItem();
    EXPECT_EQ(item->status(), 1);
    QFile file(item->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The program path is quoted even when it has no spaces.
    EXPECT_EQ(file.readAll(), QByteArray("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Pellans\n"
                                         "Exec=\"/usr/bin/pellans\"\n"
                                         "Terminal=false\n"));
    file.close();

    // Registering again rewrites it.
    item->registerItem();
    EXPECT_EQ(item->status(), 1);

    // Unregistering deletes the file, and a second unregister with nothing left must not throw.
    item->unregisterItem();
    EXPECT_EQ(item->status(), 0);
    EXPECT_FALSE(QFile::exists(item->filePath()));
    // Nothing to remove is no failure.
    EXPECT_NO_THROW(item->unregisterItem());
}

// Each path must come back as exactly one argument equal to itself. The paths cover spaces,
// percent signs, quotes, backticks, dollars, backslashes, a tab, a newline and a %u that a session
// would otherwise read as a field code.
TEST(MainAppLoginItemTest, AnyProgramPathSurvivesExec) {
    const QString paths[] = {
        u"/usr/bin/pellans"_s,
        u"/home/ada/My Apps/100% Pellans/pellans"_s,
        u"/opt/a\"b/`c`/$HOME/d\\e/pellans"_s,
        u"/opt/tab\there/line\nbreak/%u/pellans"_s,
        u"/opt/\u00E9t\u00E9/\u30D9\u30EB/pellans"_s,
    };
    for (const QString& path : paths) {
        // A fresh fixture per path, so an earlier entry cannot be read back by mistake.
        AutostartFolder autostart;
        auto item = autostart.item(path);
        item->registerItem();
        EXPECT_EQ(execArguments(execLine(item->filePath())), QStringList{path})
            << path.toStdString();
    }
}

// Status becomes 0 only when the main group has Hidden=true or X-GNOME-Autostart-enabled=false;
// spaces around the equals sign are accepted. Other groups, commented lines, other letter case and
// an empty file all still count as registered.
TEST(MainAppLoginItemTest, AnEntrySwitchedOffCountsAsNotRegistered) {
    const std::pair<const char*, int> cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=pellans\n", 1},
        {"[Desktop Entry]\nHidden=true\nExec=pellans\n", 0},
        {"[Desktop Entry]\nHidden = true\n", 0},
        {"[Desktop Entry]\nHidden=false\n", 1},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", 0},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", 1},
        // Only the main group counts, and only the exact values.
        {"[Desktop Entry]\nExec=pellans\n[Desktop Action quit]\nHidden=true\n", 1},
        {"[Desktop Entry]\n#Hidden=true\nHidden=TRUE\n", 1},
        {"", 1},
    };
    for (const auto& [text, status] : cases) {
        AutostartFolder autostart;
        auto item = autostart.item();
        // writeFile does not create folders, so the autostart folder is made first.
        ASSERT_TRUE(QDir().mkpath(autostart.folder));
        ASSERT_TRUE(writeFile(item->filePath(), text));
        EXPECT_EQ(item->status(), status) << text;
    }
}

// Registering rewrites a Hidden entry rather than keeping it, so the status turns to 1.
TEST(MainAppLoginItemTest, RegisteringOverASwitchedOffEntrySwitchesItOn) {
    AutostartFolder autostart;
    auto item = autostart.item();
    ASSERT_TRUE(QDir().mkpath(autostart.folder));
    ASSERT_TRUE(writeFile(item->filePath(), "[Desktop Entry]\nHidden=true\n"));
    item->registerItem();
    EXPECT_EQ(item->status(), 1);
}

TEST(MainAppLoginItemTest, FailuresNameThePath) {
    AutostartFolder autostart;
    // A file where the folder should be: no folder can be made there, whoever runs the test.
    const QString blocked = autostart.settings.folder() + u"/blocked"_s;
    // A regular file at this path means blocked/autostart can never be created, however permissive
    // the user running the test is.
    ASSERT_TRUE(writeFile(blocked, "not a folder"));
    MainAppLoginItem item(blocked + u"/autostart"_s, u"/usr/bin/pellans"_s,
                          [](const QUrl&) { return true; });
    try {
        item.registerItem();
        FAIL() << "registered into a folder that cannot exist";
    } catch (const LoginItemError& error) {
        EXPECT_TRUE(error.message().contains(blocked + u"/autostart"_s))
            << error.message().toStdString();
    }
    // A failed registration leaves the status at 0.
    EXPECT_EQ(item.status(), 0);

    // An entry that is a folder cannot be replaced or removed.
    ASSERT_TRUE(QDir().mkpath(autostart.folder + u"/org.pellans.Pellans.desktop/inside"_s));
    auto stuck = autostart.item();
    // Both operations are called through member pointers on the base class. Each must throw
    // LoginItemError naming the entry's path.
    for (const auto& change : {&LoginItem::registerItem, &LoginItem::unregisterItem}) {
        try {
            ((*stuck).*change)();
            FAIL() << "changed an entry that is a folder";
        } catch (const LoginItemError& error) {
            EXPECT_TRUE(error.message().contains(stuck->filePath()))
                << error.message().toStdString();
        }
    }
}

// openSystemSettings creates the folder and passes its file URL to the opener exactly once.
TEST(MainAppLoginItemTest, OpensTheAutostartFolder) {
    AutostartFolder autostart;
    autostart.item()->openSystemSettings();
    EXPECT_TRUE(QDir(autostart.folder).exists());
    EXPECT_EQ(autostart.opened, QList<QUrl>{QUrl::fromLocalFile(autostart.folder)});
}

// A login item that answers with a status code of the test's choosing.
class FakeLoginItem : public LoginItem {
public:
    // Returned unchanged by status(), so any raw code, including 2 and 3, can be fed to
    // LaunchAtLogin.
    int code = 0;
    // When set, registerItem throws it after recording the call and running onRegister, and leaves
    // code unchanged.
    std::optional<QString> refusal;
    QStringList calls;
    // Runs during registerItem before the refusal check, so a test can inspect state at the moment
    // of registration.
    std::function<void()> onRegister;

    int status() const override { return code; }
    void registerItem() override {
        calls.append(u"register"_s);
        if (onRegister)
            onRegister();
        if (refusal)
            throw LoginItemError(*refusal);
        code = 1;
    }
    void unregisterItem() override {
        calls.append(u"unregister"_s);
        code = 0;
    }
    void openSystemSettings() override { calls.append(u"open"_s); }
};

// file stays valid after ownership moves into launch, because launch lives until the end of the
// test.
TEST(LaunchAtLoginTest, FirstRunRegistersOnceAndNeverAgain) {
    AutostartFolder autostart;
    auto item = autostart.item();
    MainAppLoginItem* file = item.get();
    LaunchAtLogin launch(std::move(item), autostart.settings.get());
    EXPECT_EQ(launch.status(), LoginItemStatus::off);
    QSignalSpy statusSpy(&launch, &LaunchAtLogin::statusChanged);

    // The first run registers, emits statusChanged once and leaves no failure.
    launch.turnOnAtFirstRun();
    EXPECT_EQ(launch.status(), LoginItemStatus::enabled);
    EXPECT_EQ(statusSpy.count(), 1);
    EXPECT_EQ(launch.failure(), std::nullopt);
    EXPECT_EQ(file->status(), 1);

    // The user switches it off; later launches leave it off.
    launch.loginItem().unregisterItem();
    launch.refresh();
    EXPECT_EQ(launch.status(), LoginItemStatus::off);
    // The reopen flushes the stored key and reads it back, so nextLaunch acts as a later launch
    // and must not register again.
    autostart.settings.reopen();
    LaunchAtLogin nextLaunch(autostart.item(), autostart.settings.get());
    nextLaunch.turnOnAtFirstRun();
    EXPECT_EQ(nextLaunch.status(), LoginItemStatus::off);
    EXPECT_FALSE(QFile::exists(file->filePath()));
}

// The hook opens a separate QSettings on the same file, so it sees only what had reached disk
// before registerItem ran.
TEST(LaunchAtLoginTest, TheKeyIsWrittenBeforeRegistering) {
    test::TempSettings settings;
    auto item = std::make_unique<FakeLoginItem>();
    FakeLoginItem* fake = item.get();
    bool keyWrittenFirst = false;
    // The key is on disk before the entry is tried.
    fake->onRegister = [&] {
        const QSettings onDisk(settings->fileName(), QSettings::IniFormat);
        keyWrittenFirst = onDisk.value(u"launchAtLoginTurnedOnAtFirstRun"_s).toBool();
    };
    LaunchAtLogin launch(std::move(item), settings.get());
    launch.turnOnAtFirstRun();
    EXPECT_TRUE(keyWrittenFirst);
    EXPECT_EQ(fake->calls, QStringList{u"register"_s});
}

// The key stored either as a Boolean or as the text "true" counts as set.
TEST(LaunchAtLoginTest, ASetKeyLeavesTheItemAlone) {
    // Whatever form the stored Boolean takes.
    const QVariant stored[] = {true, u"true"_s};
    for (const QVariant& value : stored) {
        test::TempSettings settings;
        settings->setValue(u"launchAtLoginTurnedOnAtFirstRun"_s, value);
        auto item = std::make_unique<FakeLoginItem>();
        FakeLoginItem* fake = item.get();
        LaunchAtLogin launch(std::move(item), settings.get());
        // code is changed only after construction. A status still reading off therefore shows
        // turnOnAtFirstRun did not read it again.
        fake->code = 1;
        launch.turnOnAtFirstRun();
        EXPECT_TRUE(fake->calls.isEmpty());
        // Not even the status is read again.
        EXPECT_EQ(launch.status(), LoginItemStatus::off);
    }
}

// A refused registration keeps the message, which names the blocked path, and signals once. The
// status stays off and the key is still stored as true, so the next launch will not try again.
TEST(LaunchAtLoginTest, ARefusedRegistrationKeepsTheReasonAndIsNotRetried) {
    AutostartFolder autostart;
    const QString blocked = autostart.settings.folder() + u"/blocked"_s;
    ASSERT_TRUE(writeFile(blocked, "not a folder"));
    LaunchAtLogin launch(std::make_unique<MainAppLoginItem>(blocked, u"/usr/bin/pellans"_s,
                                                            [](const QUrl&) { return true; }),
                         autostart.settings.get());
    QSignalSpy failureSpy(&launch, &LaunchAtLogin::failureChanged);
    launch.turnOnAtFirstRun();
    ASSERT_TRUE(launch.failure().has_value());
    EXPECT_TRUE(launch.failure()->contains(blocked));
    EXPECT_EQ(failureSpy.count(), 1);
    EXPECT_EQ(launch.status(), LoginItemStatus::off);
    EXPECT_TRUE(autostart.settings->value(u"launchAtLoginTurnedOnAtFirstRun"_s).toBool());

    // The same text again is no change; clearing it is one.
    launch.setFailure(launch.failure());
    EXPECT_EQ(failureSpy.count(), 1);
    launch.setFailure(std::nullopt);
    launch.setFailure(std::nullopt);
    EXPECT_EQ(failureSpy.count(), 2);
}

// The status is read at construction (2 gives requiresApproval). Refresh then signals only on
// changes: 2 to 2 none, to 1 one, to 3 (off) a second.
TEST(LaunchAtLoginTest, RefreshFollowsTheStatusAndSignalsOnlyChanges) {
    test::TempSettings settings;
    auto item = std::make_unique<FakeLoginItem>();
    FakeLoginItem* fake = item.get();
    fake->code = 2;
    LaunchAtLogin launch(std::move(item), settings.get());
    EXPECT_EQ(launch.status(), LoginItemStatus::requiresApproval);
    QSignalSpy spy(&launch, &LaunchAtLogin::statusChanged);
    launch.refresh();
    EXPECT_EQ(spy.count(), 0);
    fake->code = 1;
    launch.refresh();
    EXPECT_EQ(launch.status(), LoginItemStatus::enabled);
    fake->code = 3;
    launch.refresh();
    EXPECT_EQ(launch.status(), LoginItemStatus::off);
    EXPECT_EQ(spy.count(), 2);
}

} // namespace loginitemtest
