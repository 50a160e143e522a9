#pragma once

#include "app/shell/BuildConfiguration.h"
#include "core/persistence/JSONFileStore.h"
#include "core/persistence/Store.h"
#include "core/persistence/TokenStore.h"

#include <QHash>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>

namespace pellans::shell {

// The process environment as a map of variables, so that storage selection can be tested
// without changing the real one.
using Environment = QHash<QString, QString>;
Environment processEnvironment();

// Set (to anything, even nothing) by the test harness: memory stores, and launching does
// nothing.
inline constexpr char testHarnessVariable[] = "PELLANS_TEST_HARNESS";
// A folder to run isolated in: its own store.json, tokens in memory only, and settings of
// its own. Set but empty means a normal run.
inline constexpr char isolatedDirectoryVariable[] = "PELLANS_ISOLATED_DIR";

// Whether this process runs under the test harness; read from the environment once.
bool runningUnderTests();
bool runningUnderTests(const Environment& environment);

// The standard settings domain of the application.
std::shared_ptr<QSettings> standardDefaults();

// The name of the settings domain of a run isolated in a folder (an absolute path). It
// carries the folder's name for people, and a digest of the whole path so that folders of
// the same name in different places never share settings.
QString isolatedDomainName(const QString& absoluteDirectory);

// The folder whose store this run uses, as a canonical path (through no symbolic link, so that
// two spellings of one folder are one): the isolated folder, else the normal data folder (also
// under the test harness, whose store is in memory). The one running instance is one per such
// folder.
QString dataFolder(const Environment& environment, const BuildConfiguration& build);

// Where this run keeps its data, chosen once at start: the file store and the keyring in a
// normal run, memory only under the test harness, or the store of a chosen folder with
// tokens in memory and settings of its own in an isolated run (which leaves the user's
// store, keyring entries and settings alone).
struct Storage {
    // One object behind every store interface.
    std::shared_ptr<pellans::Storage> store;
    // The GitHub token, and the Linear credentials.
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<TokenStore> linearCredentials;
    // The settings domain every settings object of the run reads and writes.
    std::shared_ptr<QSettings> defaults;
    bool isIsolated = false;

    // The store of a normal run; throws when there is no data folder.
    using ApplicationSupport = std::function<std::unique_ptr<JSONFileStore>()>;

    // Chooses the storage; never fails. A relative isolated folder is taken from the
    // process's current folder.
    static Storage
    make(const Environment& environment, const BuildConfiguration& build,
         const ApplicationSupport& applicationSupport = &JSONFileStore::applicationSupport);
};

} // namespace pellans::shell
