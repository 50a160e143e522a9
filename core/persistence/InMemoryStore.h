#pragma once

#include "core/persistence/Store.h"
#include "core/support/Error.h"

namespace pellans {

// The one failure of the in-memory store, after failSeenFinishedWrites().
class SeenFinishedWriteFailed : public StorageError {
public:
    SeenFinishedWriteFailed();
};

// Every member of the store interfaces in memory, for the life of the object: for test runs,
// and when there is no folder to keep a file in. Nothing is read from or written to disk.
class InMemoryStore : public Storage {
public:
    // A store built without legacy Pellans looks migrated already (its dropped Pellans are an
    // empty list); one built with a list of them, even an empty one, looks like a file the
    // migration has not seen yet.
    InMemoryStore(QList<Pellan> pellans, PellanStates states,
                  std::optional<QList<LegacyPellan>> legacyPellans);

    // The Pellans exactly as last set: none is added, removed or reordered.
    QCoro::Task<QList<Pellan>> pellans() override;
    QCoro::Task<void> setPellans(QList<Pellan> pellans) override;
    QCoro::Task<std::optional<QList<LegacyPellan>>> legacyPellans() override;
    QCoro::Task<std::optional<QList<QString>>> droppedPellans() override;
    QCoro::Task<void> setDroppedPellans(QList<QString> names) override;
    QCoro::Task<PellanStates> pellanStates() override;
    QCoro::Task<void> setPellanStates(PellanStates states) override;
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

    // Test hooks: from now on every setSeenFinishedItems fails (nothing sets this back), and
    // how many times setSeenFinishedItems was called, failed calls included.
    void failSeenFinishedWrites() { seenFinishedWritesFail_ = true; }
    qint64 seenFinishedWriteAttempts() const { return seenFinishedWrites_; }

private:
    QList<Pellan> storedPellans_;
    PellanStates storedStates_;
    std::optional<QList<LegacyPellan>> storedLegacyPellans_;
    std::optional<QList<QString>> storedDroppedPellans_;
    SignInState storedSignInState_;
    LinearSignInState storedLinearSignInState_;
    DismissedItems storedDismissedItems_;
    SeenFinishedMap storedSeenFinishedItems_;
    bool seenFinishedWritesFail_ = false;
    qint64 seenFinishedWrites_ = 0;
    std::optional<NotificationsPoll> storedNotificationsPoll_;
    DoneThreads storedDoneThreads_;
    QSet<QString> storedUnreadsOnly_;
    std::optional<AllThreadsRun> storedAllThreadsRun_;
    std::optional<QDateTime> storedAllDoneThrough_;
};

} // namespace pellans
