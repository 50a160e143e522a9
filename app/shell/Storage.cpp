#include "app/shell/Storage.h"

#include "app/keychain/KeychainTokenStore.h"
#include "app/shell/ShellLog.h"
#include "core/model/Pellan.h"
#include "core/persistence/InMemoryStore.h"
#include "core/persistence/MemoryTokenStore.h"
#include "core/support/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace pellans::shell {

namespace {

// Nothing the run learns outlives it.
std::shared_ptr<pellans::Storage> memoryStore() {
    return std::make_shared<InMemoryStore>(Pellan::all(), PellanStates{}, std::nullopt);
}

// The isolated folder the environment or the build names; empty for none. The environment
// decides when it has the variable at all, even empty: an empty value asks for a normal run
// of a build made for update tests.
QString isolatedDirectory(const Environment& environment, const BuildConfiguration& build) {
    const auto variable = environment.constFind(QLatin1StringView(isolatedDirectoryVariable));
    if (variable != environment.constEnd())
        return *variable;
    return build.updateTestDirectory.value_or(QString());
}

// The folder's path through no symbolic link and no "." or "..", so that two spellings of one
// folder are one data folder with one running instance. The part of the path that does not
// exist yet is kept as it is written, below its nearest existing folder's canonical path.
QString canonicalFolder(const QString& folder) {
    const QString absolute = QDir(folder).absolutePath();
    QString existing = absolute;
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        if (info.path() == existing)
            return absolute;
        missing.prepend(info.fileName());
        existing = info.path();
    }
    QString path = QFileInfo(existing).canonicalFilePath();
    if (path.isEmpty())
        return absolute;
    for (const QString& name : std::as_const(missing))
        path = QDir(path).filePath(name);
    return path;
}

} // namespace

Environment processEnvironment() {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    Environment environment;
    const QStringList names = system.keys();
    for (const QString& name : names)
        environment.insert(name, system.value(name));
    return environment;
}

QString dataFolder(const Environment& environment, const BuildConfiguration& build) {
    if (const QString directory = isolatedDirectory(environment, build); !directory.isEmpty())
        return canonicalFolder(directory);
    return canonicalFolder(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(u"Pellans"_s));
}

bool runningUnderTests(const Environment& environment) {
    return environment.contains(QLatin1StringView(testHarnessVariable));
}

bool runningUnderTests() {
    static const bool underTests = qEnvironmentVariableIsSet(testHarnessVariable);
    return underTests;
}

std::shared_ptr<QSettings> standardDefaults() {
    return std::make_shared<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QLatin1StringView(bundleIdentifier));
}

QString isolatedDomainName(const QString& absoluteDirectory) {
    const QByteArray digest =
        QCryptographicHash::hash(absoluteDirectory.toUtf8(), QCryptographicHash::Sha256);
    return QLatin1StringView(bundleIdentifier) + u".isolated."_s +
           QFileInfo(absoluteDirectory).fileName() + u'-' +
           QString::fromLatin1(digest.toHex().left(8));
}

Storage Storage::make(const Environment& environment, const BuildConfiguration& build,
                      const ApplicationSupport& applicationSupport) {
    if (runningUnderTests(environment)) {
        return Storage{
            .store = memoryStore(),
            .tokens = std::make_shared<MemoryTokenStore>(),
            .linearCredentials = std::make_shared<MemoryTokenStore>(),
            .defaults = standardDefaults(),
            .isIsolated = false,
        };
    }

    if (const QString directory = isolatedDirectory(environment, build); !directory.isEmpty()) {
        // A folder the user names keeps its mode: it may be shared, even /tmp.
        const QString absolute = canonicalFolder(directory);
        return Storage{
            .store = std::make_shared<JSONFileStore>(absolute, JSONFileStore::Folder::named),
            .tokens = std::make_shared<MemoryTokenStore>(),
            .linearCredentials = std::make_shared<MemoryTokenStore>(),
            .defaults = std::make_shared<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                    isolatedDomainName(absolute)),
            .isIsolated = true,
        };
    }

    std::shared_ptr<pellans::Storage> store;
    try {
        store = applicationSupport();
    } catch (const Error& error) {
        qCCritical(lcApp, "No Application Support folder, so nothing is kept: %ls",
                   qUtf16Printable(error.message()));
    } catch (const std::exception& error) {
        qCCritical(lcApp, "No Application Support folder, so nothing is kept: %s", error.what());
    }
    if (!store)
        store = memoryStore();
    return Storage{
        .store = std::move(store),
        .tokens = KeychainTokenStore::github(),
        .linearCredentials = KeychainTokenStore::linear(),
        .defaults = standardDefaults(),
        .isIsolated = false,
    };
}

} // namespace pellans::shell
