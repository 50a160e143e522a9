#pragma once

#include "core/persistence/AtomicFile.h"
#include "core/persistence/Store.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace pellans {

// The store of ordinary runs: every member of the store interfaces in one JSON file,
// `store.json`. The file is read once and kept in memory; every change rewrites the whole
// file atomically, so a crash never leaves half a file. A file that cannot be read is never
// overwritten: every operation then fails, and the file keeps its bytes.
//
// The file holds the device code of a pending sign-in and the names of private
// repositories, so its folder is made private to the user and the file readable by the
// user alone.
class JSONFileStore : public Storage {
public:
    // Writes the bytes to the file as a whole, or leaves the old file; throws on failure.
    using Writer = std::function<void(const QString& file, const QByteArray& bytes)>;

    // Whose folder the file is in.
    enum class Folder {
        // A folder the user named: its mode is the user's to choose. A folder the store has
        // to make is private to the user from the start.
        named,
        // Pellans' own data folder in its default place, made private to the user when it
        // opens.
        own,
    };

    // A store whose file is `directory`/store.json, a folder the user named, written by
    // `writer` (the atomic writer when none). Touches no file.
    explicit JSONFileStore(QString directory, Writer writer = {});
    // The same written by the atomic writer through `calls`.
    JSONFileStore(QString directory, Folder folder, FileWriteCalls calls = {});
    ~JSONFileStore() override;

    // The store in the user's data folder: GenericDataLocation/Pellans/store.json. Throws
    // StorageError when the system names no data folder or it cannot be created. The
    // "Pellans" folder itself is made by the first write.
    static std::unique_ptr<JSONFileStore> applicationSupport();

    // The stored file's path.
    const QString& file() const { return file_; }

    // Always the four fixed Pellans, ordered and switched as the stored settings say.
    QCoro::Task<QList<Pellan>> pellans() override;
    QCoro::Task<void> setPellans(QList<Pellan> pellans) override;
    QCoro::Task<std::optional<QList<LegacyPellan>>> legacyPellans() override;
    QCoro::Task<std::optional<QList<QString>>> droppedPellans() override;
    QCoro::Task<void> setDroppedPellans(QList<QString> names) override;
    QCoro::Task<PellanStates> pellanStates() override;
    QCoro::Task<void> setPellanStates(PellanStates states) override;
    // Entries whose key is no URL are left out (they stay in the file until the map is set).
    QCoro::Task<DismissedItems> dismissedItems() override;
    QCoro::Task<void> setDismissedItems(DismissedItems items) override;
    QCoro::Task<SeenFinishedMap> seenFinishedItems() override;
    QCoro::Task<void> setSeenFinishedItems(SeenFinishedMap items) override;
    QCoro::Task<SignInState> signInState() override;
    QCoro::Task<void> setSignInState(SignInState state) override;
    QCoro::Task<LinearSignInState> linearSignInState() override;
    QCoro::Task<void> setLinearSignInState(LinearSignInState state) override;
    QCoro::Task<std::optional<NotificationsPoll>> notificationsPoll() override;
    QCoro::Task<void> setNotificationsPoll(std::optional<NotificationsPoll> poll) override;
    QCoro::Task<DoneThreads> doneThreads() override;
    QCoro::Task<void> setDoneThreads(DoneThreads threads) override;
    QCoro::Task<std::optional<QDateTime>> allDoneThrough() override;
    QCoro::Task<void> setAllDoneThrough(std::optional<QDateTime> date) override;
    QCoro::Task<std::optional<AllThreadsRun>> allThreadsRun() override;
    QCoro::Task<void> setAllThreadsRun(std::optional<AllThreadsRun> run) override;
    QCoro::Task<QSet<QString>> unreadsOnly() override;
    QCoro::Task<void> setUnreadsOnly(QSet<QString> pellanIds) override;

    // What the file holds.
    struct Contents;

    // The file's bytes of some contents, and the contents of some bytes (throws
    // DecodeError); one encoder and one decoder for the whole file. The file is large (every
    // Pellan's items), so these write and read its text directly; they give exactly what
    // the reference forms below give, which they fall back to for anything unusual.
    static QByteArray encode(const Contents& contents);
    static Contents decode(const QByteArray& bytes);
    // The direct reader alone: nothing when it leaves the bytes to the reference reader.
    static std::optional<Contents> decodeDirectly(const QByteArray& bytes);

    // The reference forms: the contents through their JSON codecs and QJsonDocument.
    static QByteArray encodeThroughDocument(const Contents& contents);
    static Contents decodeThroughDocument(const QByteArray& bytes);

private:
    // The current contents: the cache, or the file read once (or the empty contents when
    // there is no file). Throws when the file cannot be read.
    const Contents& contents();
    // Once, before the file is first read: Pellans' own folder becomes the user's alone, and
    // the temporary files of writes that a crash interrupted go, beside the file and in the
    // folder of `followed`, where its links lead.
    void open(const FollowedFile& followed);
    // Applies a change to a copy of the contents, writes the file, and only then keeps the
    // copy. Throws when reading or writing fails; the cache then stays as it was.
    void update(const std::function<void(Contents&)>& change);

    QString directory_;
    QString file_;
    Folder folder_ = Folder::named;
    // Writes through writer_ when there is one, else atomically through calls_.
    Writer writer_;
    FileWriteCalls calls_;
    std::unique_ptr<Contents> cached_;
    bool opened_ = false;
    bool failureLogged_ = false;
    bool permissionsLogged_ = false;
    // A folder that could not be synced is said once per store: the parent of the folder the
    // store made, and the folder a change landed in.
    bool folderMadeSyncLogged_ = false;
    bool changeSyncLogged_ = false;
};

struct JSONFileStore::Contents {
    std::optional<QList<LegacyPellan>> legacyPellans;
    std::optional<QList<PellanSetting>> pellanSettings;
    std::optional<QList<QString>> droppedPellans;
    PellanStates pellanStates;
    SignInState signInState;
    std::optional<QMap<QString, DismissedItem>> dismissedItems;
    std::optional<QMap<QString, QDateTime>> seenFinishedItems;
    std::optional<LinearSignInState> linearSignInState;
    std::optional<NotificationsPoll> githubNotifications;
    std::optional<DoneThreads> githubDoneThreads;
    std::optional<QList<QString>> unreadsOnly;
    std::optional<AllThreadsRun> githubAllThreadsRun;
    std::optional<QDateTime> githubAllDoneThrough;

    friend bool operator==(const Contents&, const Contents&) = default;
};

} // namespace pellans
