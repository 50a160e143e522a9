#include "core/persistence/JSONFileStore.h"

#include "core/persistence/JsonText.h"
#include "core/persistence/JsonTextReading.h"
#include "core/persistence/StoredText.h"
#include "core/support/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

QString fileIn(const QString& directory) {
    return QDir(directory).filePath(u"store.json"_s);
}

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

template <typename K, typename V>
QMap<K, V> withUrlKeys(const std::optional<QMap<QString, V>>& stored) {
    QMap<K, V> result;
    if (!stored)
        return result;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (auto url = Url::parse(it.key()))
            result.insert(std::move(*url), it.value());
    }
    return result;
}

template <typename V>
QMap<QString, V> withTextKeys(const QMap<Url, V>& map) {
    QMap<QString, V> result;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.insert(it.key().text(), it.value());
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

} // namespace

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

JSONFileStore::JSONFileStore(QString directory, Writer writer)
    : directory_(std::move(directory))
    , file_(fileIn(directory_))
    , writer_(std::move(writer)) {}

JSONFileStore::JSONFileStore(QString directory, Folder folder, FileWriteCalls calls)
    : directory_(std::move(directory))
    , file_(fileIn(directory_))
    , folder_(folder)
    , calls_(std::move(calls)) {}

JSONFileStore::~JSONFileStore() = default;

std::unique_ptr<JSONFileStore> JSONFileStore::applicationSupport() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        throw StorageError(u"The system names no data folder"_s);
    if (!QDir().mkpath(base))
        throw StorageError(u"Could not create the folder "_s + base);
    return std::make_unique<JSONFileStore>(QDir(base).filePath(u"Pellans"_s), Folder::own);
}

// ---- The file's form ----

namespace {

QJsonObject toJsonObject(const JSONFileStore::Contents& c) {
    JsonObjectWriter writer;
    writer.setIfPresent("pellans"_L1, c.legacyPellans)
        .setIfPresent("pellanSettings"_L1, c.pellanSettings)
        .setIfPresent("droppedPellans"_L1, c.droppedPellans)
        .set("pellanStates"_L1, c.pellanStates)
        .set("signInState"_L1, c.signInState)
        .setIfPresent("dismissedItems"_L1, c.dismissedItems)
        .setIfPresent("seenFinishedItems"_L1, c.seenFinishedItems)
        .setIfPresent("linearSignInState"_L1, c.linearSignInState)
        .setIfPresent("githubNotifications"_L1, c.githubNotifications)
        .setIfPresent("githubDoneThreads"_L1, c.githubDoneThreads)
        .setIfPresent("unreadsOnly"_L1, c.unreadsOnly)
        .setIfPresent("githubAllThreadsRun"_L1, c.githubAllThreadsRun)
        .setIfPresent("githubAllDoneThrough"_L1, c.githubAllDoneThrough);
    return writer.object();
}

JSONFileStore::Contents fromJsonObject(const QJsonObject& object) {
    const JsonObjectReader r(object);
    JSONFileStore::Contents c;
    c.legacyPellans = r.optional<QList<LegacyPellan>>("pellans"_L1);
    c.pellanSettings = r.optional<QList<PellanSetting>>("pellanSettings"_L1);
    c.droppedPellans = r.optional<QList<QString>>("droppedPellans"_L1);
    c.pellanStates = r.required<PellanStates>("pellanStates"_L1);
    c.signInState = r.required<SignInState>("signInState"_L1);
    c.dismissedItems = r.optional<QMap<QString, DismissedItem>>("dismissedItems"_L1);
    c.seenFinishedItems = r.optional<QMap<QString, QDateTime>>("seenFinishedItems"_L1);
    c.linearSignInState = r.optional<LinearSignInState>("linearSignInState"_L1);
    c.githubNotifications = r.optional<NotificationsPoll>("githubNotifications"_L1);
    c.githubDoneThreads = r.optional<DoneThreads>("githubDoneThreads"_L1);
    c.unreadsOnly = r.optional<QList<QString>>("unreadsOnly"_L1);
    c.githubAllThreadsRun = r.optional<AllThreadsRun>("githubAllThreadsRun"_L1);
    c.githubAllDoneThrough = r.optional<QDateTime>("githubAllDoneThrough"_L1);
    return c;
}

// Writes an object whose members come from `encoded`, except the one named `hot`, whose
// value `writeHot` writes instead.
template <typename WriteHot>
void writeObjectWith(JsonTextWriter& w, const QJsonObject& encoded, QLatin1StringView hot,
                     WriteHot&& writeHot) {
    w.beginObject();
    for (auto it = encoded.constBegin(); it != encoded.constEnd(); ++it) {
        const QString key = it.key();
        w.key(key);
        if (key == hot)
            writeHot();
        else
            w.value(it.value());
    }
    w.endObject();
}

void writeState(JsonTextWriter& w, const PellanState& state) {
    PellanState rest = state;
    rest.items.clear();
    writeObjectWith(w, JsonCodec<PellanState>::encode(rest).toObject(), "items"_L1,
                    [&] { storedtext::write(w, state.items); });
}

void writePoll(JsonTextWriter& w, const NotificationsPoll& poll) {
    NotificationsPoll rest = poll;
    rest.threads.clear();
    writeObjectWith(w, JsonCodec<NotificationsPoll>::encode(rest).toObject(), "threads"_L1,
                    [&] { storedtext::write(w, poll.threads); });
}

// Reads an object whose member `hot` is read by `readHot`; the others are collected as JSON
// for the value's codec. Refuses a repeated member and a missing or null `hot` member.
template <typename ReadHot>
QJsonObject readObjectWith(jsontext::Value object, QLatin1StringView hot, ReadHot&& readHot) {
    QJsonObject rest;
    bool hotSeen = false;
    const std::string_view hotKey(hot.data(), std::size_t(hot.size()));
    jsontext::forEachMember(object, [&](std::string_view key, jsontext::Value member) {
        if (key == hotKey) {
            if (hotSeen || jsontext::skipNull(member))
                throw JsonTextRefused();
            hotSeen = true;
            readHot(member);
            return;
        }
        const QString name = jsontext::text(key);
        if (rest.contains(name))
            throw JsonTextRefused();
        rest.insert(name, jsontext::value(member));
    });
    if (!hotSeen)
        throw JsonTextRefused();
    return rest;
}

template <typename T>
T decodeOrRefuse(const QJsonValue& json) {
    try {
        return JsonCodec<T>::decode(json, JsonPath());
    } catch (const DecodeError&) {
        throw JsonTextRefused();
    }
}

PellanState readState(jsontext::Value object) {
    QList<Item> items;
    QJsonObject rest = readObjectWith(object, "items"_L1,
                                      [&](jsontext::Value hot) { storedtext::read(hot, items); });
    rest.insert("items"_L1, QJsonArray());
    PellanState state = decodeOrRefuse<PellanState>(rest);
    state.items = std::move(items);
    return state;
}

NotificationsPoll readPoll(jsontext::Value object) {
    QList<NotificationThread> threads;
    QJsonObject rest = readObjectWith(object, "threads"_L1,
                                      [&](jsontext::Value hot) { storedtext::read(hot, threads); });
    rest.insert("threads"_L1, QJsonArray());
    NotificationsPoll poll = decodeOrRefuse<NotificationsPoll>(rest);
    poll.threads = std::move(threads);
    return poll;
}

// An optional member of the file read directly: null leaves it absent, as the codec does.
template <typename T>
void readOptional(jsontext::Value member, std::optional<T>& value) {
    if (jsontext::skipNull(member))
        return;
    storedtext::read(member, value.emplace());
}

JSONFileStore::Contents decodeText(jsontext::Document& document) {
    // The members the file holds thousands of values in are read directly; the others are
    // collected as JSON for the codec.
    JSONFileStore::Contents direct;
    QSet<QString> directSeen;
    QJsonObject rest;
    jsontext::forEachMember(document.root(), [&](std::string_view key, jsontext::Value member) {
        const QString name = jsontext::text(key);
        if (rest.contains(name) || directSeen.contains(name))
            throw JsonTextRefused();
        if (name == "pellanStates"_L1) {
            directSeen.insert(name);
            jsontext::forEachMember(member, [&](std::string_view id, jsontext::Value state) {
                const QString pellanId = jsontext::text(id);
                if (direct.pellanStates.contains(pellanId))
                    throw JsonTextRefused();
                direct.pellanStates.insert(pellanId, readState(state));
            });
        } else if (name == "githubNotifications"_L1) {
            directSeen.insert(name);
            if (!jsontext::skipNull(member))
                direct.githubNotifications = readPoll(member);
        } else if (name == "dismissedItems"_L1) {
            directSeen.insert(name);
            readOptional(member, direct.dismissedItems);
        } else if (name == "seenFinishedItems"_L1) {
            directSeen.insert(name);
            readOptional(member, direct.seenFinishedItems);
        } else if (name == "githubDoneThreads"_L1) {
            directSeen.insert(name);
            readOptional(member, direct.githubDoneThreads);
        } else {
            rest.insert(name, jsontext::value(member));
        }
    });
    document.finish();
    if (!directSeen.contains(u"pellanStates"_s))
        throw JsonTextRefused();
    rest.insert("pellanStates"_L1, QJsonObject());
    JSONFileStore::Contents contents;
    try {
        contents = fromJsonObject(rest);
    } catch (const DecodeError&) {
        throw JsonTextRefused();
    }
    contents.pellanStates = std::move(direct.pellanStates);
    contents.githubNotifications = std::move(direct.githubNotifications);
    contents.dismissedItems = std::move(direct.dismissedItems);
    contents.seenFinishedItems = std::move(direct.seenFinishedItems);
    contents.githubDoneThreads = std::move(direct.githubDoneThreads);
    return contents;
}

} // namespace

QByteArray JSONFileStore::encode(const Contents& c) {
    // The members with thousands of values are written directly; the others go through the
    // codecs. The direct ones stay in `rest` empty, so that the codecs' object still names
    // every member in the file's order.
    Contents rest = c;
    rest.pellanStates.clear();
    if (rest.githubNotifications)
        rest.githubNotifications->threads.clear();
    if (rest.dismissedItems)
        rest.dismissedItems->clear();
    if (rest.seenFinishedItems)
        rest.seenFinishedItems->clear();
    if (rest.githubDoneThreads)
        rest.githubDoneThreads->clear();
    const QJsonObject encoded = toJsonObject(rest);
    JsonTextWriter w;
    for (auto it = encoded.constBegin(); it != encoded.constEnd(); ++it) {
        const QString key = it.key();
        w.key(key);
        if (key == "pellanStates"_L1) {
            // A map keeps its keys in the order of a JSON object's members.
            w.beginObject();
            for (auto state = c.pellanStates.cbegin(); state != c.pellanStates.cend(); ++state) {
                w.key(state.key());
                writeState(w, state.value());
            }
            w.endObject();
        } else if (key == "githubNotifications"_L1) {
            writePoll(w, *c.githubNotifications);
        } else if (key == "dismissedItems"_L1) {
            storedtext::write(w, *c.dismissedItems);
        } else if (key == "seenFinishedItems"_L1) {
            storedtext::write(w, *c.seenFinishedItems);
        } else if (key == "githubDoneThreads"_L1) {
            storedtext::write(w, *c.githubDoneThreads);
        } else {
            w.value(it.value());
        }
    }
    return w.finish();
}

std::optional<JSONFileStore::Contents> JSONFileStore::decodeDirectly(const QByteArray& bytes) {
    try {
        jsontext::Document document(bytes);
        return decodeText(document);
    } catch (const JsonTextRefused&) {
        return std::nullopt;
    }
}

JSONFileStore::Contents JSONFileStore::decode(const QByteArray& bytes) {
    if (auto contents = decodeDirectly(bytes))
        return std::move(*contents);
    // Not a file as this store writes them: the reference reader decides, and reports what
    // is wrong.
    return decodeThroughDocument(bytes);
}

QByteArray JSONFileStore::encodeThroughDocument(const Contents& contents) {
    // A JSON object keeps its members sorted by key, at every depth.
    return QJsonDocument(toJsonObject(contents)).toJson(QJsonDocument::Indented);
}

JSONFileStore::Contents JSONFileStore::decodeThroughDocument(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(DecodeError::Kind::dataCorrupted, QString(),
                          u"The given data was not valid JSON: "_s + error.errorString() +
                              u" at offset "_s + QString::number(error.offset) + u"."_s);
    if (!document.isObject())
        throwTypeMismatch(JsonPath(), u"an object"_s,
                          document.isArray() ? QJsonValue(document.array()) : QJsonValue());
    return fromJsonObject(document.object());
}

// ---- Reading and writing ----

void JSONFileStore::open(const FollowedFile& followed) {
    if (opened_)
        return;
    opened_ = true;
    const QByteArray folder = QFile::encodeName(directory_);
    struct stat info {};
    // No folder yet: the first write makes it, private.
    if (::lstat(folder.constData(), &info) != 0)
        return;
    // Pellans' own folder may come from an earlier version readable by others; it holds the
    // device code of a pending sign-in and the names of private repositories. It stays as it
    // is when it is a link, the user's making, or someone else's, and so does a folder with
    // the sticky or setgid bit, which is meant to be shared.
    const mode_t others = S_IRWXG | S_IRWXO;
    if (folder_ == Folder::own && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & (S_ISVTX | S_ISGID)) == 0 && (info.st_mode & others) != 0 &&
        ::chmod(folder.constData(), info.st_mode & 07777 & ~others) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(pellansStoreLog).noquote()
            << "Could not make the folder" << directory_ << "private:" << reason;
    }
    // Only this store writes the file (one instance per folder), and none of its writes is
    // under way: a temporary file of its writer, beside the file or beside the target of the
    // link the file is, is what a crash left behind. Beside the target of a link that another
    // user made nothing is the store's.
    removeWriteLeftovers(directory_, QFileInfo(file_).fileName());
    if (followed.path.isEmpty())
        return;
    const QFileInfo written(followed.path);
    if (QFileInfo(written.absolutePath()).canonicalFilePath() !=
        QFileInfo(directory_).canonicalFilePath())
        removeWriteLeftovers(written.absolutePath(), written.fileName());
}

const JSONFileStore::Contents& JSONFileStore::contents() {
    if (cached_)
        return *cached_;
    // Through symbolic links the user made: a link whose target is missing is no file either
    // (the first write makes the target), nor is a path through a file that is no folder. Any
    // other reason not to reach the file is the read's failure.
    const FollowedFile followed = followFile(file_);
    open(followed);
    const auto failed = [this](const QString& reason) {
        return StorageError(u"Could not read "_s + file_ + u": "_s + reason);
    };
    try {
        if (!followed.refusal.isEmpty())
            throw failed(followed.refusal);
        const QByteArray path = QFile::encodeName(followed.path);
        // The end of the chain as it was checked: a link put in its place since is not
        // followed.
        const int descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            // Once a store has found no file it does not look again: it is the file's only
            // writer.
            cached_ = std::make_unique<Contents>();
            return *cached_;
        }
        if (descriptor < 0)
            throw failed(QString::fromLocal8Bit(std::strerror(errno)));
        QFile in;
        if (!in.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            throw failed(in.errorString());
        }
        // Read straight into a buffer with the padding the direct reader reads beyond the end,
        // so that the file's bytes are not copied once more.
        const qint64 size = in.size();
        simdjson::padded_string text(std::size_t(std::max<qint64>(size, 0)));
        if (!text.data())
            throw failed(u"out of memory"_s);
        const qint64 read = in.read(text.data(), size);
        if (read != size || in.error() != QFileDevice::NoError)
            throw failed(in.errorString());
        std::optional<Contents> direct;
        try {
            jsontext::Document document{simdjson::padded_string_view(text)};
            direct = decodeText(document);
        } catch (const JsonTextRefused&) {
            direct.reset();
        }
        // Not a file as this store writes them: the reference reader decides, and reports
        // what is wrong.
        cached_ = std::make_unique<Contents>(
            direct ? std::move(*direct)
                   : decodeThroughDocument(QByteArray::fromRawData(text.data(), size)));
    } catch (const Error& error) {
        // Every operation fails the same way until the file is mended; say so once.
        if (!failureLogged_) {
            failureLogged_ = true;
            qCCritical(pellansStoreLog).noquote()
                << "The stored file" << file_ << "cannot be read, so nothing is kept until it is"
                << "mended or removed:" << error.message();
        }
        throw;
    }
    return *cached_;
}

void JSONFileStore::update(const std::function<void(Contents&)>& change) {
    Contents changed = contents();
    change(changed);
    if (const int error = makeFolder(directory_, calls_.fsync); error != 0)
        noteFolderNotSynced(error);
    const QByteArray bytes = encode(changed);
    if (writer_) {
        writer_(file_, bytes);
    } else {
        const FileWriteNotes notes = writeFileAtomically(file_, bytes, calls_);
        if (notes.permissionsError != 0 && !permissionsLogged_) {
            permissionsLogged_ = true;
            qCWarning(pellansStoreLog).noquote()
                << "Could not make" << file_ << "readable by the user alone, so it keeps the"
                << "permissions its file system gives:"
                << QString::fromLocal8Bit(std::strerror(notes.permissionsError));
        }
        if (notes.folderSyncError != 0)
            noteFolderNotSynced(notes.folderSyncError);
    }
    cached_ = std::make_unique<Contents>(std::move(changed));
}

void JSONFileStore::noteFolderNotSynced(int error) {
    if (folderSyncLogged_)
        return;
    folderSyncLogged_ = true;
    qCWarning(pellansStoreLog).noquote() << "Could not sync the folder of a change to" << file_
                                         << "that landed, so a power cut may still undo it:"
                                         << QString::fromLocal8Bit(std::strerror(error));
}

// ---- Operations ----

QCoro::Task<QList<Pellan>> JSONFileStore::pellans() {
    co_return Pellan::with(contents().pellanSettings);
}

QCoro::Task<void> JSONFileStore::setPellans(QList<Pellan> pellans) {
    update([&](Contents& c) { c.pellanSettings = PellanSetting::of(pellans); });
    co_return;
}

QCoro::Task<std::optional<QList<LegacyPellan>>> JSONFileStore::legacyPellans() {
    co_return contents().legacyPellans;
}

QCoro::Task<std::optional<QList<QString>>> JSONFileStore::droppedPellans() {
    co_return contents().droppedPellans;
}

QCoro::Task<void> JSONFileStore::setDroppedPellans(QList<QString> names) {
    update([&](Contents& c) { c.droppedPellans = std::move(names); });
    co_return;
}

QCoro::Task<PellanStates> JSONFileStore::pellanStates() {
    co_return contents().pellanStates;
}

QCoro::Task<void> JSONFileStore::setPellanStates(PellanStates states) {
    update([&](Contents& c) { c.pellanStates = std::move(states); });
    co_return;
}

QCoro::Task<DismissedItems> JSONFileStore::dismissedItems() {
    co_return withUrlKeys<Url, DismissedItem>(contents().dismissedItems);
}

QCoro::Task<void> JSONFileStore::setDismissedItems(DismissedItems items) {
    update([&](Contents& c) { c.dismissedItems = withTextKeys(items); });
    co_return;
}

QCoro::Task<SeenFinishedMap> JSONFileStore::seenFinishedItems() {
    co_return withUrlKeys<Url, QDateTime>(contents().seenFinishedItems);
}

QCoro::Task<void> JSONFileStore::setSeenFinishedItems(SeenFinishedMap items) {
    update([&](Contents& c) { c.seenFinishedItems = withTextKeys(items); });
    co_return;
}

QCoro::Task<SignInState> JSONFileStore::signInState() {
    co_return contents().signInState;
}

QCoro::Task<void> JSONFileStore::setSignInState(SignInState state) {
    update([&](Contents& c) { c.signInState = std::move(state); });
    co_return;
}

QCoro::Task<LinearSignInState> JSONFileStore::linearSignInState() {
    co_return contents().linearSignInState.value_or(LinearSignInState());
}

QCoro::Task<void> JSONFileStore::setLinearSignInState(LinearSignInState state) {
    update([&](Contents& c) { c.linearSignInState = std::move(state); });
    co_return;
}

QCoro::Task<std::optional<NotificationsPoll>> JSONFileStore::notificationsPoll() {
    co_return contents().githubNotifications;
}

QCoro::Task<void> JSONFileStore::setNotificationsPoll(std::optional<NotificationsPoll> poll) {
    update([&](Contents& c) { c.githubNotifications = std::move(poll); });
    co_return;
}

QCoro::Task<DoneThreads> JSONFileStore::doneThreads() {
    co_return contents().githubDoneThreads.value_or(DoneThreads());
}

QCoro::Task<void> JSONFileStore::setDoneThreads(DoneThreads threads) {
    update([&](Contents& c) {
        c.githubDoneThreads =
            threads.isEmpty() ? std::nullopt : std::optional<DoneThreads>(std::move(threads));
    });
    co_return;
}

QCoro::Task<std::optional<QDateTime>> JSONFileStore::allDoneThrough() {
    co_return contents().githubAllDoneThrough;
}

QCoro::Task<void> JSONFileStore::setAllDoneThrough(std::optional<QDateTime> date) {
    update([&](Contents& c) { c.githubAllDoneThrough = std::move(date); });
    co_return;
}

QCoro::Task<std::optional<AllThreadsRun>> JSONFileStore::allThreadsRun() {
    co_return contents().githubAllThreadsRun;
}

QCoro::Task<void> JSONFileStore::setAllThreadsRun(std::optional<AllThreadsRun> run) {
    update([&](Contents& c) { c.githubAllThreadsRun = std::move(run); });
    co_return;
}

QCoro::Task<QSet<QString>> JSONFileStore::unreadsOnly() {
    const auto& stored = contents().unreadsOnly;
    co_return stored ? QSet<QString>(stored->cbegin(), stored->cend()) : QSet<QString>();
}

QCoro::Task<void> JSONFileStore::setUnreadsOnly(QSet<QString> pellanIds) {
    QList<QString> sorted(pellanIds.cbegin(), pellanIds.cend());
    std::sort(sorted.begin(), sorted.end());
    update([&](Contents& c) {
        c.unreadsOnly = sorted.isEmpty() ? std::nullopt : std::optional(std::move(sorted));
    });
    co_return;
}

} // namespace pellans
