#include "core/persistence/JSONFileStore.h"

#include "core/persistence/JsonText.h"
#include "core/persistence/JsonTextReading.h"
#include "core/persistence/StoredText.h"
#include "core/support/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

QString fileIn(const QString& directory) {
    return QDir(directory).filePath(u"store.json"_s);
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

} // namespace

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
        const QString reason = systemReason(errno);
        qCWarning(pellansStoreLog).noquote()
            << "Could not make the folder" << directory_ << "private:" << reason;
    }
    // Only this store writes the file (one instance per folder), and none of its writes is
    // under way: a temporary file of its writer, beside the file or beside the target of the
    // link the file is, is what a crash left behind. Beside the target of a link that another
    // user made nothing is the store's.
    const FileDescriptor own(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!own.isOpen())
        return;
    removeWriteLeftovers(own.get(), directory_, QFileInfo(file_).fileName());
    if (!followed.folder.isOpen())
        return;
    struct stat ownInfo {};
    struct stat writtenInfo {};
    if (::fstat(own.get(), &ownInfo) != 0 || ::fstat(followed.folder.get(), &writtenInfo) != 0 ||
        (ownInfo.st_dev == writtenInfo.st_dev && ownInfo.st_ino == writtenInfo.st_ino))
        return;
    removeWriteLeftovers(followed.folder.get(), followed.folderPath(),
                         QFile::decodeName(followed.name));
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
        // The end of the chain as it was checked, in the folder the walk reached: a link put
        // in its place since is not followed.
        int descriptor = -1;
        int error = followed.error;
        if (followed.refusal.isEmpty()) {
            descriptor = ::openat(followed.folder.get(), followed.name.constData(),
                                  O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            error = descriptor < 0 ? errno : 0;
        }
        if (error == ENOENT || error == ENOTDIR) {
            // Once a store has found no file it does not look again: it is the file's only
            // writer.
            cached_ = std::make_unique<Contents>();
            return *cached_;
        }
        if (!followed.refusal.isEmpty())
            throw failed(followed.refusal);
        if (descriptor < 0)
            throw failed(systemReason(error));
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
    if (const int error = makeFolder(directory_, calls_.fsync);
        error != 0 && !folderMadeSyncLogged_) {
        folderMadeSyncLogged_ = true;
        qCWarning(pellansStoreLog).noquote()
            << "Could not sync the folder" << QFileInfo(directory_).absolutePath() << "after making"
            << directory_ << "in it, so a power cut may undo making it:" << systemReason(error);
    }
    const QByteArray bytes = encode(changed);
    if (writer_) {
        writer_(file_, bytes);
    } else {
        const FileWriteNotes notes = writeFileAtomically(file_, bytes, calls_);
        if (notes.permissionsError != 0 && !permissionsLogged_) {
            permissionsLogged_ = true;
            qCWarning(pellansStoreLog).noquote()
                << "Could not make" << file_ << "readable by the user alone, so it keeps the"
                << "permissions its file system gives:" << systemReason(notes.permissionsError);
        }
        if (notes.folderSyncError != 0 && !changeSyncLogged_) {
            changeSyncLogged_ = true;
            qCWarning(pellansStoreLog).noquote()
                << "Could not sync the folder" << notes.folder << "after a change to" << file_
                << "landed in it, so a power cut may still undo the change:"
                << systemReason(notes.folderSyncError);
        }
    }
    cached_ = std::make_unique<Contents>(std::move(changed));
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
