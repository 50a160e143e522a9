/*
 * Tests how Storage::make chooses the data store, the two token stores and the settings from the
 * environment, the build configuration and a supplier of the normal data folder.
 * PELLANS_TEST_HARNESS, when present even if empty, gives an in-memory store. Failing that, a
 * non-empty PELLANS_ISOLATED_DIR, and then a non-empty update-test folder of the build, gives an
 * isolated JSON file store with memory tokens and settings named after the folder. Otherwise the
 * supplier's store is used with keyring tokens. The parametrized table walks this order, and the
 * single tests cover path resolution, settings names, a failing supplier, folder modes and
 * symbolic links shared with SingleInstance.
 */
#include "app/shell/Storage.h"
#include "app/keychain/KeychainTokenStore.h"
#include "app/shell/SingleInstance.h"
#include "core/model/Pellan.h"
#include "core/persistence/InMemoryStore.h"
#include "core/persistence/JSONFileStore.h"
#include "core/persistence/MemoryTokenStore.h"
#include "core/support/Error.h"

#include "tests/testsupport/Async.h"
#include "tests/testsupport/Printers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::shell::BuildConfiguration;
using pellans::shell::Environment;
using pellans::test::run;
using ShellStorage = pellans::shell::Storage;

namespace storagetest {

// The messages of the application's log category.
class AppLog {
public:
    // One captured log line; its severity is checked against QtCriticalMsg.
    struct Message {
        QtMsgType type;
        QString text;
    };

    // The list is static and outlives each AppLog, so it is cleared here first. The handler keeps
    // only the application category and does not forward anything to the previous handler.
    AppLog() {
        messages().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (QByteArray(context.category) == "org.pellans.Pellans.app")
                    messages().append({type, text});
            });
    }
    // The previous handler is restored here, so an AppLog must live until after the calls whose
    // messages it captures.
    ~AppLog() { qInstallMessageHandler(previous_); }
    // The list is a function-local static because the handler is a capture-less lambda, which is
    // what converts to a QtMessageHandler, and it cannot reach an instance.
    static QList<Message>& messages() {
        static QList<Message> list;
        return list;
    }

private:
    QtMessageHandler previous_;
};

// memory is an InMemoryStore; isolated and normal are both JSONFileStores, told apart by
// isIsolated.
enum class Kind { memory, isolated, normal };

// This lets googletest print a Kind by name in failure messages and case traces.
void PrintTo(Kind kind, std::ostream* out) {
    *out << (kind == Kind::memory ? "memory" : kind == Kind::isolated ? "isolated" : "normal");
}

class StorageSelection : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings objects are made but never written; keep even their paths off the user's.
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(folder_.isValid());
    }
    // Test mode is switched off again so that later suites in the same process get the usual
    // paths.
    void TearDown() override { QStandardPaths::setTestModeEnabled(false); }

    QString path(const QString& relative) const { return folder_.filePath(relative); }

    // A normal run's store, in the temporary folder; counts how often it is asked for.
    ShellStorage::ApplicationSupport applicationSupport() {
        // Each call bumps the counter, so a case can check whether make asked for the normal store
        // at all: 0 times for memory and isolated runs, once for a normal run.
        return [this] {
            ++applicationSupportCalls_;
            return std::make_unique<JSONFileStore>(path(u"support"_s));
        };
    }

    // Any store that is not in memory must be a JSONFileStore; only isIsolated then separates the
    // two file kinds.
    static Kind kindOf(const ShellStorage& storage) {
        if (dynamic_cast<InMemoryStore*>(storage.store.get()))
            return Kind::memory;
        EXPECT_NE(dynamic_cast<JSONFileStore*>(storage.store.get()), nullptr);
        return storage.isIsolated ? Kind::isolated : Kind::normal;
    }

    // A store that is not file-backed yields an empty string, so comparing it with a real path
    // fails.
    static QString storeFile(const ShellStorage& storage) {
        const auto* file = dynamic_cast<JSONFileStore*>(storage.store.get());
        return file ? file->file() : QString();
    }

    // The two token stores must be separate objects, so GitHub and Linear tokens never share one
    // store.
    static void expectMemoryTokens(const ShellStorage& storage) {
        EXPECT_NE(dynamic_cast<MemoryTokenStore*>(storage.tokens.get()), nullptr);
        EXPECT_NE(dynamic_cast<MemoryTokenStore*>(storage.linearCredentials.get()), nullptr);
        EXPECT_NE(storage.tokens, storage.linearCredentials);
    }

    // The ASSERTs stop the test before the field checks below could dereference null. Each
    // provider has its own service, account and label.
    static void expectKeyringTokens(const ShellStorage& storage) {
        const auto* github = dynamic_cast<KeychainTokenStore*>(storage.tokens.get());
        const auto* linear = dynamic_cast<KeychainTokenStore*>(storage.linearCredentials.get());
        ASSERT_NE(github, nullptr);
        ASSERT_NE(linear, nullptr);
        EXPECT_EQ(github->service(), u"org.pellans.Pellans.github"_s);
        EXPECT_EQ(github->account(), u"github"_s);
        EXPECT_EQ(github->label(), u"Pellans: GitHub"_s);
        EXPECT_EQ(linear->service(), u"org.pellans.Pellans.linear"_s);
        EXPECT_EQ(linear->account(), u"linear"_s);
        EXPECT_EQ(linear->label(), u"Pellans: Linear"_s);
    }

    // The file of the standard settings. Memory and normal runs share it; isolated runs must not.
    static QString standardDomain() { return shell::standardDefaults()->fileName(); }

    QTemporaryDir folder_;
    int applicationSupportCalls_ = 0;
};

struct SelectionCase {
    const char* name;
    // Variables of the environment; a null value leaves the variable out.
    const char* harness;
    // Like harness: an empty string sets the variable to empty, and any other value is joined to
    // the temporary folder.
    const char* isolatedDirectory;
    // The build's update-test folder; null for none. Relative to the temporary folder, like
    // the isolated folder of the environment.
    const char* updateTestDirectory;
    Kind kind;
    // The folder (relative to the temporary folder) of an isolated run's store.
    const char* isolatedStore;
};

using pellans::test::PrintTo;

class Selection : public StorageSelection, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, ChoosesStoreTokensAndSettings) {
    const SelectionCase& c = GetParam();
    Environment environment;
    // The variable is inserted only for a non-null value; an empty value is inserted as empty.
    if (c.harness)
        environment.insert(u"PELLANS_TEST_HARNESS"_s, QString::fromUtf8(c.harness));
    if (c.isolatedDirectory) {
        const QString value = QString::fromUtf8(c.isolatedDirectory);
        // An empty value stays empty instead of becoming the temporary folder itself, because
        // set-but-empty must ask for a normal run.
        environment.insert(u"PELLANS_ISOLATED_DIR"_s, value.isEmpty() ? value : path(value));
    }
    BuildConfiguration build;
    if (c.updateTestDirectory) {
        const QString value = QString::fromUtf8(c.updateTestDirectory);
        // As above, an empty update-test folder must stay empty and not turn into a path.
        build.updateTestDirectory = value.isEmpty() ? value : path(value);
    }

    // googletest makes a fresh fixture for every case, so each case starts with its own folder and
    // a counter at 0.
    const ShellStorage storage = ShellStorage::make(environment, build, applicationSupport());

    ASSERT_EQ(kindOf(storage), c.kind);
    ASSERT_NE(storage.defaults, nullptr);
    switch (c.kind) {
    case Kind::memory:
        expectMemoryTokens(storage);
        EXPECT_EQ(storage.defaults->fileName(), standardDomain());
        EXPECT_FALSE(storage.isIsolated);
        EXPECT_EQ(applicationSupportCalls_, 0);
        // A fresh in-memory store reports the full list from Pellan::all().
        EXPECT_EQ(run(storage.store->pellans()), Pellan::all());
        break;
    case Kind::isolated: {
        expectMemoryTokens(storage);
        // c.isolatedStore says which folder won, the environment's or the build's.
        const QString directory = path(QString::fromUtf8(c.isolatedStore));
        EXPECT_EQ(storeFile(storage), directory + u"/store.json"_s);
        // Only the ending is checked, because the settings folder itself is chosen by QSettings in
        // QStandardPaths test mode.
        EXPECT_TRUE(storage.defaults->fileName().endsWith(
            u'/' + shell::isolatedDomainName(directory) + u".conf"_s))
            << storage.defaults->fileName().toStdString();
        EXPECT_EQ(applicationSupportCalls_, 0);
        break;
    }
    case Kind::normal:
        expectKeyringTokens(storage);
        EXPECT_EQ(storeFile(storage), path(u"support/store.json"_s));
        EXPECT_EQ(storage.defaults->fileName(), standardDomain());
        EXPECT_FALSE(storage.isIsolated);
        // A normal run asks for the supplier's store exactly once.
        EXPECT_EQ(applicationSupportCalls_, 1);
        break;
    }
}

// Each case is named by its name field, so a failure points to its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(
        // The harness wins even when empty, and even beside an isolated folder.
        SelectionCase{"HarnessEmptyBesideIsolatedFolder", "", "run", nullptr, Kind::memory,
                      nullptr},
        SelectionCase{"Harness", "1", nullptr, "update", Kind::memory, nullptr},
        SelectionCase{"IsolatedFolder", nullptr, "run", nullptr, Kind::isolated, "run"},
        // The environment's folder is taken before the build's.
        SelectionCase{"IsolatedFolderBeforeUpdateTestFolder", nullptr, "run", "update",
                      Kind::isolated, "run"},
        // Set but empty asks for a normal run, even of an update-test build.
        SelectionCase{"EmptyIsolatedFolderWithUpdateTestFolder", nullptr, "", "update",
                      Kind::normal, nullptr},
        SelectionCase{"UpdateTestFolderAlone", nullptr, nullptr, "update", Kind::isolated,
                      "update"},
        SelectionCase{"EmptyUpdateTestFolder", nullptr, nullptr, "", Kind::normal, nullptr},
        SelectionCase{"Nothing", nullptr, nullptr, nullptr, Kind::normal, nullptr},
        // A folder that does not exist yet: the store makes it on its first write.
        SelectionCase{"MissingNestedFolder", nullptr, "not/yet/there", nullptr, Kind::isolated,
                      "not/yet/there"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StorageSelection, IsolatedFolderIsTakenAsAnAbsolutePathAndNotCreated) {
    const QString previous = QDir::currentPath();
    // make resolves a relative folder against the current directory, so the temporary folder is
    // made current. It is restored right after the call and before any check. For example,
    // "relative/./run/" becomes <temporary folder>/relative/run, with "." and the trailing slash
    // gone.
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    const ShellStorage storage =
        ShellStorage::make({{u"PELLANS_ISOLATED_DIR"_s, u"relative/./run/"_s}}, {});
    QDir::setCurrent(previous);

    const QString absolute = path(u"relative/run"_s);
    EXPECT_EQ(storeFile(storage), absolute + u"/store.json"_s);
    EXPECT_TRUE(
        storage.defaults->fileName().endsWith(shell::isolatedDomainName(absolute) + u".conf"_s));
    // Choosing the folder does not create it.
    EXPECT_FALSE(QDir(absolute).exists());
}

TEST_F(StorageSelection, FoldersOfTheSameNameGetSettingsOfTheirOwn) {
    const auto isolatedIn = [](const QString& directory) {
        return ShellStorage::make({{u"PELLANS_ISOLATED_DIR"_s, directory}}, {});
    };
    // x/run and y/run end in the same component, but they must still get different settings. The
    // same path given twice must get the same name.
    const ShellStorage x = isolatedIn(path(u"x/run"_s));
    const ShellStorage y = isolatedIn(path(u"y/run"_s));
    const ShellStorage xAgain = isolatedIn(path(u"x/run"_s));

    EXPECT_NE(storeFile(x), storeFile(y));
    EXPECT_NE(x.defaults->fileName(), y.defaults->fileName());
    EXPECT_EQ(x.defaults->fileName(), xAgain.defaults->fileName());
    EXPECT_NE(x.defaults->fileName(), standardDomain());

    // The name still tells people which folder it belongs to.
    const QString name = shell::isolatedDomainName(path(u"x/run"_s));
    EXPECT_TRUE(name.startsWith(u"org.pellans.Pellans.isolated.run-"_s)) << name.toStdString();
    // The prefix ends in the folder's last component and is followed by exactly eight more
    // characters.
    EXPECT_EQ(name.size(), QStringLiteral("org.pellans.Pellans.isolated.run-").size() + 8);
}

TEST_F(StorageSelection, WithoutADataFolderKeepsNothingButStillUsesTheKeyring) {
    AppLog log;
    // The supplier throws as a system without a data folder would. make must catch the error and
    // fall back to memory.
    const ShellStorage storage = ShellStorage::make({}, {}, []() -> std::unique_ptr<JSONFileStore> {
        throw StorageError(u"The system names no data folder"_s);
    });

    ASSERT_EQ(kindOf(storage), Kind::memory);
    EXPECT_EQ(run(storage.store->pellans()), Pellan::all());
    EXPECT_EQ(run(storage.store->pellanStates()), PellanStates{});
    EXPECT_EQ(run(storage.store->droppedPellans()), QList<QString>{});
    // Only the data store falls back; tokens still go to the keyring.
    expectKeyringTokens(storage);
    EXPECT_EQ(storage.defaults->fileName(), standardDomain());
    EXPECT_FALSE(storage.isIsolated);

    // Exactly one critical message is logged, and it ends with the text of the StorageError.
    ASSERT_EQ(AppLog::messages().size(), 1);
    EXPECT_EQ(AppLog::messages().front().type, QtCriticalMsg);
    EXPECT_EQ(AppLog::messages().front().text,
              u"No Application Support folder, so nothing is kept: The system names no data "
              "folder"_s);
}

// A folder the user names may be shared with others, even /tmp: running Pellans in it
// changes no mode of the folder. Only the store's own file is the user's alone.
TEST_F(StorageSelection, AnIsolatedFolderKeepsItsMode) {
    // Three modes are checked, each in its own folder: sticky and world-writable, setgid and
    // group-writable, and plain.
    for (const mode_t mode : {mode_t(01777), mode_t(02775), mode_t(0755)}) {
        SCOPED_TRACE(mode);
        // The folder name carries the mode in octal, for example shared-1777.
        const QString directory = path(u"shared-"_s + QString::number(mode, 8));
        ASSERT_TRUE(QDir().mkpath(directory));
        const QByteArray encoded = QFile::encodeName(directory);
        ASSERT_EQ(::chmod(encoded.constData(), mode), 0);
        const ShellStorage storage =
            ShellStorage::make({{u"PELLANS_ISOLATED_DIR"_s, directory}}, {});
        // Writing an empty list makes the store write its file, so both the folder and store.json
        // exist for stat.
        run(storage.store->setDroppedPellans({}));
        struct stat info {};
        ASSERT_EQ(::stat(encoded.constData(), &info), 0);
        // 07777 keeps the setuid, setgid and sticky bits as well as the permissions, so losing the
        // sticky or setgid bit would show here.
        EXPECT_EQ(info.st_mode & 07777, mode);
        ASSERT_EQ(::stat(QFile::encodeName(directory + u"/store.json"_s).constData(), &info), 0);
        // The store's own file is readable and writable by its owner only.
        EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
    }
}

// One folder reached through a symbolic link is still one data folder: the store, its
// settings and the one running instance are the same whichever way the folder is named.
TEST_F(StorageSelection, TwoSpellingsOfOneFolderAreOneDataFolderWithOneInstance) {
    ASSERT_TRUE(QDir().mkpath(path(u"real/run"_s)));
    // linked is a symbolic link to real, so linked/run and real/run name the same folder.
    ASSERT_TRUE(QFile::link(path(u"real"_s), path(u"linked"_s)));
    const auto folderOf = [](const QString& directory) {
        return shell::dataFolder({{u"PELLANS_ISOLATED_DIR"_s, directory}}, {});
    };
    // canonicalPath resolves links, but only for a path that exists, which is why real/run was
    // created first.
    const QString canonical = QDir(path(u"real/run"_s)).canonicalPath();
    EXPECT_EQ(folderOf(path(u"linked/run"_s)), canonical);
    EXPECT_EQ(folderOf(path(u"real/./run/"_s)), canonical);
    // A folder that is not there yet, below a link.
    EXPECT_EQ(folderOf(path(u"linked/new/run"_s)), canonical.chopped(3) + u"new/run"_s);

    const ShellStorage viaLink =
        ShellStorage::make({{u"PELLANS_ISOLATED_DIR"_s, path(u"linked/run"_s)}}, {});
    // A store reached through the link still lies in the canonical folder.
    EXPECT_EQ(storeFile(viaLink), canonical + u"/store.json"_s);

    const QTemporaryDir runtime;
    // Both instances take their data folder from dataFolder, which gives both spellings one
    // string, so the second finds the first and hands over.
    shell::SingleInstance first(folderOf(path(u"real/run"_s)), runtime.path());
    ASSERT_EQ(first.start({}), shell::SingleInstance::Role::first);
    shell::SingleInstance second(folderOf(path(u"linked/run"_s)), runtime.path());
    EXPECT_EQ(second.start({}), shell::SingleInstance::Role::handedOver);
}

} // namespace storagetest
