#include "core/persistence/AtomicFile.h"

#include "core/persistence/Store.h"
#include "core/support/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <dirent.h>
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

// The entry of /proc through which the file open at `descriptor` is reached by name.
QByteArray procEntry(int descriptor) {
    return "/proc/self/fd/" + QByteArray::number(descriptor);
}

// Makes a folder's entry in its parent durable: a new name is on disk only once its folder
// is. A file system that cannot sync a folder (EINVAL) keeps its entries as it can. `place`
// is the folder open as a place, which cannot be synced itself.
int syncFolder(int place, const std::function<int(int)>& fsync) {
    const FileDescriptor folder(::openat(place, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return errno;
    return fsync(folder.get()) == 0 || errno == EINVAL ? 0 : errno;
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

QByteArray temporaryNameFor(const QByteArray& fileName) {
    QByteArray name =
        "." + fileName + QByteArray(temporaryNameWord.latin1(), temporaryNameWord.size());
    for (int i = 0; i < temporaryNameLength; ++i)
        name += temporaryNameCharacters[QRandomGenerator::system()->bounded(
            int(sizeof(temporaryNameCharacters) - 1))];
    return name;
}

int linkDescriptor(int descriptor, int folder, const char* name) {
    return ::linkat(AT_FDCWD, procEntry(descriptor).constData(), folder, name, AT_SYMLINK_FOLLOW);
}

int renameInFolder(int folder, const char* from, const char* to) {
    return ::renameat(folder, from, folder, to);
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

QString joined(const QString& folder, const QByteArray& name) {
    return (folder.endsWith(u'/') ? folder : folder + u'/') + QFile::decodeName(name);
}

// The path of the place open at `descriptor` as the system names it, or `fallback` where it
// does not say (no /proc).
QString pathOf(int descriptor, const QString& fallback) {
    QByteArray path(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(procEntry(descriptor).constData(), path.data(), path.size());
    if (length <= 0 || length >= path.size() || path.at(0) != '/')
        return fallback;
    path.truncate(length);
    return QFile::decodeName(path);
}

// The target of the link open (O_PATH | O_NOFOLLOW) at `descriptor`: that very link's, whatever
// its name leads to by now. Sets errno and answers nothing when it cannot be read.
std::optional<QByteArray> linkTarget(int descriptor, off_t size) {
    QByteArray target(size > 0 ? qsizetype(size) + 1 : PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(descriptor, "", target.data(), target.size());
    if (length < 0)
        return std::nullopt;
    if (length >= target.size()) { // a link's target does not change, but say so if it did
        errno = EAGAIN;
        return std::nullopt;
    }
    target.truncate(length);
    return target;
}

// The temporary file of one write: closed, and removed while it has a name, unless the
// write got as far as putting it in the file's place.
struct TemporaryFile {
    int folder = -1;
    int descriptor = -1;
    QByteArray name;

    explicit TemporaryFile(int folder)
        : folder(folder) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { reset(); }

    void reset() {
        if (!name.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
        if (descriptor >= 0)
            ::close(descriptor);
        name.clear();
        descriptor = -1;
    }
};

} // namespace

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

int FileDescriptor::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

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
                           systemReason(errno));
    if (!QFileInfo(directory).isDir())
        throw StorageError(u"Could not create the folder "_s + directory);
    const FileDescriptor place(
        ::open(QFile::encodeName(parent).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return place.isOpen() ? syncFolder(place.get(), fsync) : errno;
}

void removeWriteLeftovers(int folder, const QString& folderPath, const QString& fileName) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return; // a folder that cannot be listed has no leftovers to find
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    // Removed once the listing is done, so that the listing sees every entry once.
    QList<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!isWriteLeftover(QFile::decodeName(name), fileName))
            continue;
        struct stat info {};
        if (::fstatat(listed, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        leftovers.append(name);
    }
    for (const QByteArray& name : std::as_const(leftovers)) {
        const QString path = joined(folderPath, name);
        if (::unlinkat(listed, name.constData(), 0) == 0)
            qCInfo(pellansStoreLog).noquote()
                << "Removed" << path << "left by an interrupted write";
        else
            qCWarning(pellansStoreLog).noquote()
                << "Could not remove" << path
                << "left by an interrupted write:" << systemReason(errno);
    }
    ::closedir(entries);
}

FileWriteCalls::FileWriteCalls()
    : write(::write)
    , fsync(::fsync)
    , link(linkDescriptor)
    , rename(renameInFolder)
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
    const auto failedWith = [&failed](int error) { return failed(systemReason(error)); };

    // The temporary file goes beside the target of a link, so that it can take its place;
    // everything below happens in the folder the walk ended in, by descriptor.
    const FollowedFile followed = followFile(file);
    if (!followed.refusal.isEmpty())
        throw failed(followed.refusal);
    const int folder = followed.folder.get();
    const QByteArray& target = followed.name;

    FileWriteNotes notes;
    notes.folder = followed.folderPath();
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
    TemporaryFile temporary(folder);
    temporary.descriptor =
        ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (temporary.descriptor >= 0) {
        fill(temporary.descriptor);
        // Complete and on disk: named beside the target (which a full disk can refuse too).
        bool noProc = false;
        for (int attempt = 0; attempt < temporaryNameAttempts && temporary.name.isEmpty();
             ++attempt) {
            const QByteArray name = temporaryNameFor(target);
            if (calls.link(temporary.descriptor, folder, name.constData()) == 0) {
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
            const QByteArray name = temporaryNameFor(target);
            temporary.descriptor =
                ::openat(folder, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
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
    if (calls.rename(folder, temporary.name.constData(), target.constData()) != 0)
        throw failedWith(errno);
    temporary.name.clear();
    notes.folderSyncError = syncFolder(folder, calls.fsync);
    return notes;
}

QString FollowedFile::folderPath() const {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}

FollowedFile followFile(const QString& file) {
    // Each link's owner is checked before its target is read: a link that another user made
    // in a folder they share (/tmp, a group's folder) is theirs to point anywhere, such as at
    // a file of the user's that the store would then replace.
    const auto fail = [](int error, QString reason = {}) {
        return FollowedFile{{}, {}, {}, reason.isEmpty() ? systemReason(error) : reason, error};
    };

    const QFileInfo info(file);
    QString folderPath = QDir::cleanPath(info.absolutePath());
    FileDescriptor folder(
        ::open(QFile::encodeName(folderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return fail(errno);
    // The names still to walk, the next one first.
    QList<QByteArray> pending{QFile::encodeName(info.fileName())};
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        const bool last = pending.isEmpty();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            // As the system goes up: from the folder reached, wherever its path came from.
            FileDescriptor parent(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!parent.isOpen())
                return fail(errno);
            folder = std::move(parent);
            folderPath = pathOf(folder.get(), QDir::cleanPath(folderPath + u"/.."_s));
            continue;
        }
        const QString path = joined(folderPath, name);
        FileDescriptor entry(
            ::openat(folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry.isOpen()) {
            // Missing at the end: the write makes it there.
            if (errno == ENOENT && last)
                return {std::move(folder), name, path, {}, 0};
            return fail(errno);
        }
        struct stat entryInfo {};
        if (::fstat(entry.get(), &entryInfo) != 0)
            return fail(errno);
        if (S_ISLNK(entryInfo.st_mode)) {
            if (entryInfo.st_uid != ::geteuid() && entryInfo.st_uid != 0)
                return fail(0, path + u" is a link that another user ("_s +
                                   ownerName(entryInfo.st_uid) +
                                   u") made; remove it or point Pellans at a folder of your own"_s);
            if (++links > maxLinkDepth)
                return fail(ELOOP);
            const std::optional<QByteArray> target = linkTarget(entry.get(), entryInfo.st_size);
            if (!target)
                return fail(errno);
            if (target->isEmpty())
                return fail(ENOENT);
            // A relative target goes on from the link's own folder, an absolute one from the
            // root.
            if (target->startsWith('/')) {
                folder = FileDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder.isOpen())
                    return fail(errno);
                folderPath = u"/"_s;
            }
            pending = target->split('/') + pending;
            continue;
        }
        if (last)
            return {std::move(folder), name, path, {}, 0};
        if (!S_ISDIR(entryInfo.st_mode))
            return fail(ENOTDIR);
        folder = std::move(entry);
        folderPath = path;
    }
    // The chain ends in a folder itself ("." or ".." last, or a trailing slash).
    return fail(EISDIR);
}

} // namespace pellans
