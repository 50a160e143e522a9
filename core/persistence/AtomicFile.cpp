#include "core/persistence/AtomicFile.h"

#include "core/persistence/Store.h"
#include "core/support/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Makes a folder's entry in its parent durable: a new name is on disk only once its folder
// is. A file system that cannot sync a folder (EINVAL) keeps its entries as it can.
int syncFolder(const QByteArray& folder, const std::function<int(int)>& fsync) {
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int result = fsync(descriptor) == 0 || errno == EINVAL ? 0 : errno;
    ::close(descriptor);
    return result;
}

// A temporary file's name: hidden, the file's name, a word of the writer's own and a random
// part, ".store.json.pellans-write-Xy3kQ9aZ01bc", which no person would choose, so that only
// what the writer left behind is ever taken for its leftovers.
constexpr char temporaryNameCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr auto temporaryNameWord = ".pellans-write-"_L1;
constexpr int temporaryNameLength = 12;
// Names tried before a write gives up; a clash needs another file of that very name.
constexpr int temporaryNameAttempts = 16;
// Links followed to the written file, as the system's own limit.
constexpr int maxLinkDepth = 40;

QByteArray temporaryNameFor(const QFileInfo& target) {
    QByteArray name = QFile::encodeName(target.absolutePath()) + "/." +
                      QFile::encodeName(target.fileName()) +
                      QByteArray(temporaryNameWord.latin1(), temporaryNameWord.size());
    for (int i = 0; i < temporaryNameLength; ++i)
        name += temporaryNameCharacters[QRandomGenerator::system()->bounded(
            int(sizeof(temporaryNameCharacters) - 1))];
    return name;
}

int linkDescriptor(int descriptor, const char* path) {
    const QByteArray open = "/proc/self/fd/" + QByteArray::number(descriptor);
    return ::linkat(AT_FDCWD, open.constData(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

// Who owns `uid`, for a message: the user's name and number, or the number alone.
QString ownerName(uid_t uid) {
    const QString number = u"uid "_s + QString::number(uid);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? qsizetype(size) : 16384, Qt::Uninitialized);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), std::size_t(buffer.size()), &found) != 0 ||
        !found || !found->pw_name)
        return number;
    return QString::fromLocal8Bit(found->pw_name) + u", "_s + number;
}

// The temporary file of one write: closed, and removed while it has a name, unless the
// write got as far as putting it in the file's place.
struct TemporaryFile {
    int descriptor = -1;
    QByteArray name;

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { reset(); }

    void reset() {
        if (!name.isEmpty())
            ::unlink(name.constData());
        if (descriptor >= 0)
            ::close(descriptor);
        name.clear();
        descriptor = -1;
    }
};

} // namespace

// Makes the folder and any missing parents; the folder itself is private to the user. Once it
// is made, its entry is synced in its parent; answers the system's reason when that could not
// be, which leaves the folder made all the same.
int makeFolder(const QString& directory, const std::function<int(int)>& fsync) {
    const QFileInfo info(directory);
    if (info.isDir())
        return 0;
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        throw StorageError(u"Could not create the folder "_s + parent);
    const QByteArray path = QFile::encodeName(directory);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
        throw StorageError(u"Could not create the folder "_s + directory + u": "_s +
                           QString::fromLocal8Bit(std::strerror(errno)));
    if (!QFileInfo(directory).isDir())
        throw StorageError(u"Could not create the folder "_s + directory);
    return syncFolder(QFile::encodeName(parent), fsync);
}
// Removes what interrupted writes of `fileName` left in `directory`: regular files of the
// user's whose names have exactly the writer's form. Nothing else is touched.
void removeWriteLeftovers(const QString& directory, const QString& fileName) {
    const QDir dir(directory);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System |
                                            QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!isWriteLeftover(name, fileName))
            continue;
        const QString path = dir.filePath(name);
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        if (QFile::remove(path))
            qCInfo(pellansStoreLog).noquote()
                << "Removed" << path << "left by an interrupted write";
        else
            qCWarning(pellansStoreLog).noquote()
                << "Could not remove" << path << "left by an interrupted write";
    }
}
FileWriteCalls::FileWriteCalls()
    : write(::write)
    , fsync(::fsync)
    , link(linkDescriptor)
    , rename(::rename)
    , chmod(::fchmod) {}

bool isWriteLeftover(const QString& name, const QString& fileName) {
    const qsizetype prefix = 1 + fileName.size() + temporaryNameWord.size();
    if (name.size() != prefix + temporaryNameLength || !name.startsWith(u'.') ||
        QStringView(name).mid(1, fileName.size()) != fileName ||
        QStringView(name).mid(1 + fileName.size(), temporaryNameWord.size()) != temporaryNameWord)
        return false;
    const QLatin1StringView characters(temporaryNameCharacters);
    for (qsizetype i = prefix; i < name.size(); ++i) {
        if (!characters.contains(name.at(i)))
            return false;
    }
    return true;
}

FileWriteNotes writeFileAtomically(const QString& file, const QByteArray& bytes,
                                   const FileWriteCalls& calls) {
    const auto failed = [&file](const QString& reason) {
        return StorageError(u"Could not write "_s + file + u": "_s + reason);
    };
    const auto failedWith = [&failed](int error) {
        return failed(QString::fromLocal8Bit(std::strerror(error)));
    };

    // The temporary file goes beside the target of a link, so that it can take its place.
    const FollowedFile followed = followFile(file);
    if (!followed.refusal.isEmpty())
        throw failed(followed.refusal);
    const QFileInfo written(followed.path);
    const QByteArray target = QFile::encodeName(written.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(written.absolutePath());

    FileWriteNotes notes;
    // Writes the whole of the bytes to the temporary file and puts them on disk.
    const auto fill = [&](int descriptor) {
        // Whatever the user's umask: readable and writable by the user alone. A file system
        // that refuses permissions (FAT, or a mount that denies chmod) still takes the write;
        // the file was created for the user alone as far as it keeps modes at all.
        if (calls.chmod(descriptor, S_IRUSR | S_IWUSR) != 0)
            notes.permissionsError = errno;
        qsizetype count = 0;
        while (count < bytes.size()) {
            const auto done = calls.write(descriptor, bytes.constData() + count,
                                          std::size_t(bytes.size() - count));
            if (done > 0)
                count += done;
            else if (done < 0 && errno != EINTR)
                throw failedWith(errno);
            else if (done == 0)
                throw failedWith(ENOSPC); // nothing more fits
        }
        // A full disk may show only when the written data reaches it.
        if (calls.fsync(descriptor) != 0)
            throw failedWith(errno);
    };

    // The temporary file has no name until it is complete, so that nothing is left behind
    // when the write fails. Where that cannot be (a file system without unnamed files, or no
    // /proc to name one through), it gets a named one, removed when the write fails.
    TemporaryFile temporary;
    temporary.descriptor =
        ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (temporary.descriptor >= 0) {
        fill(temporary.descriptor);
        // Complete and on disk: named beside the target (which a full disk can refuse too).
        bool noProc = false;
        for (int attempt = 0; attempt < temporaryNameAttempts && temporary.name.isEmpty();
             ++attempt) {
            const QByteArray name = temporaryNameFor(written);
            if (calls.link(temporary.descriptor, name.constData()) == 0) {
                temporary.name = name;
            } else if (errno == ENOENT) {
                noProc = true; // written again under a name below
                break;
            } else if (errno != EEXIST) {
                throw failedWith(errno);
            }
        }
        if (noProc)
            temporary.reset();
        else if (temporary.name.isEmpty())
            throw failedWith(EEXIST);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        throw failedWith(errno);
    }
    if (temporary.descriptor < 0) {
        for (int attempt = 0; attempt < temporaryNameAttempts && temporary.descriptor < 0;
             ++attempt) {
            const QByteArray name = temporaryNameFor(written);
            temporary.descriptor = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                                          S_IRUSR | S_IWUSR);
            if (temporary.descriptor >= 0)
                temporary.name = name;
            else if (errno != EEXIST)
                throw failedWith(errno);
        }
        if (temporary.descriptor < 0)
            throw failedWith(EEXIST);
        fill(temporary.descriptor);
    }

    // Put in the target's place in one step, and that step made durable: until the folder
    // is on disk, a power cut could bring the old file back. From the rename on the new file
    // is what the folder names and every later read finds, so the write is done: a folder
    // that cannot be opened (one the user may write but not list) or synced is noted, never
    // reported as a failure that did not leave the old file.
    if (calls.rename(temporary.name.constData(), target.constData()) != 0)
        throw failedWith(errno);
    temporary.name.clear();
    notes.folderSyncError = syncFolder(folder, calls.fsync);
    return notes;
}

FollowedFile followFile(const QString& file) {
    // Each link's owner is checked before its target is read: a link that another user made
    // in a folder they share (/tmp, a group's folder) is theirs to point anywhere, such as at
    // a file of the user's that the store would then replace.
    QString path = QFileInfo(file).absoluteFilePath();
    for (int depth = 0; depth <= maxLinkDepth; ++depth) {
        const QByteArray name = QFile::encodeName(path);
        struct stat info {};
        // Missing (the write makes it), or not reached: reading or writing says why.
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return {path, {}};
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return {{},
                    path + u" is a link that another user ("_s + ownerName(info.st_uid) +
                        u") made; remove it or point Pellans at a folder of your own"_s};
        QByteArray target(info.st_size > 0 ? qsizetype(info.st_size) + 1 : PATH_MAX,
                          Qt::Uninitialized);
        const ssize_t length = ::readlink(name.constData(), target.data(), target.size());
        if (length < 0)
            return {{}, QString::fromLocal8Bit(std::strerror(errno))};
        if (length >= target.size()) // changed while it was read
            return {{}, QString::fromLocal8Bit(std::strerror(EAGAIN))};
        target.truncate(length);
        // As the system follows it: a relative target from the link's own folder.
        path = QDir::cleanPath(
            QDir(QFileInfo(path).absolutePath()).absoluteFilePath(QFile::decodeName(target)));
    }
    return {{}, QString::fromLocal8Bit(std::strerror(ELOOP))};
}

} // namespace pellans
