/*
 * Holds every stored value in a member of the object, so nothing survives the object. Each getter
 * copies its member out; each setter replaces the whole member by moving in its argument, with no
 * merging. The constructor fixes whether the store looks migrated. setSeenFinishedItems is the one
 * setter that counts its calls, and the one that can throw.
 */
#include "core/persistence/InMemoryStore.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

// Reads hand out copies: QCoro's co_return moves from a non-const lvalue it is given, which
// would empty the kept member.

SeenFinishedWriteFailed::SeenFinishedWriteFailed()
    : StorageError(u"Writing the seen finished items failed"_s) {}

InMemoryStore::InMemoryStore(QList<Pellan> pellans, PellanStates states,
                             std::optional<QList<LegacyPellan>> legacyPellans)
    : storedPellans_(std::move(pellans))
    , storedStates_(std::move(states))
    , storedLegacyPellans_(std::move(legacyPellans)) {
    // A nullopt legacy list is what makes dropped Pellans a present, empty list. A legacy list,
    // even an empty one, leaves it absent until setDroppedPellans stores one.
    if (!storedLegacyPellans_)
        storedDroppedPellans_ = QList<QString>();
}

QCoro::Task<QList<Pellan>> InMemoryStore::pellans() {
    co_return std::as_const(storedPellans_);
}

QCoro::Task<void> InMemoryStore::setPellans(QList<Pellan> pellans) {
    storedPellans_ = std::move(pellans);
    co_return;
}

QCoro::Task<std::optional<QList<LegacyPellan>>> InMemoryStore::legacyPellans() {
    // No setter touches this member, so the list given to the constructor is returned for the
    // object's whole life.
    co_return std::as_const(storedLegacyPellans_);
}

QCoro::Task<std::optional<QList<QString>>> InMemoryStore::droppedPellans() {
    co_return std::as_const(storedDroppedPellans_);
}

QCoro::Task<void> InMemoryStore::setDroppedPellans(QList<QString> names) {
    storedDroppedPellans_ = std::move(names);
    co_return;
}

QCoro::Task<PellanStates> InMemoryStore::pellanStates() {
    co_return std::as_const(storedStates_);
}

QCoro::Task<void> InMemoryStore::setPellanStates(PellanStates states) {
    storedStates_ = std::move(states);
    co_return;
}

QCoro::Task<DismissedItems> InMemoryStore::dismissedItems() {
    co_return std::as_const(storedDismissedItems_);
}

QCoro::Task<void> InMemoryStore::setDismissedItems(DismissedItems items) {
    storedDismissedItems_ = std::move(items);
    co_return;
}

QCoro::Task<SeenFinishedMap> InMemoryStore::seenFinishedItems() {
    co_return std::as_const(storedSeenFinishedItems_);
}

QCoro::Task<void> InMemoryStore::setSeenFinishedItems(SeenFinishedMap items) {
    // The count rises before the failure check, so failed calls are counted too. For example, two
    // calls after failSeenFinishedWrites give seenFinishedWriteAttempts() == 2.
    ++seenFinishedWrites_;
    // The throw comes before the assignment, so a failed write keeps the previously stored map.
    if (seenFinishedWritesFail_)
        throw SeenFinishedWriteFailed();
    storedSeenFinishedItems_ = std::move(items);
    co_return;
}

QCoro::Task<SignInState> InMemoryStore::signInState() {
    co_return std::as_const(storedSignInState_);
}

QCoro::Task<void> InMemoryStore::setSignInState(SignInState state) {
    storedSignInState_ = std::move(state);
    co_return;
}

QCoro::Task<LinearSignInState> InMemoryStore::linearSignInState() {
    co_return std::as_const(storedLinearSignInState_);
}

QCoro::Task<void> InMemoryStore::setLinearSignInState(LinearSignInState state) {
    storedLinearSignInState_ = std::move(state);
    co_return;
}

QCoro::Task<std::optional<NotificationsPoll>> InMemoryStore::notificationsPoll() {
    // Default-constructed as nullopt, so this reads absent until setNotificationsPoll stores a
    // value; the same holds for allDoneThrough and allThreadsRun.
    co_return std::as_const(storedNotificationsPoll_);
}

QCoro::Task<void> InMemoryStore::setNotificationsPoll(std::optional<NotificationsPoll> poll) {
    storedNotificationsPoll_ = std::move(poll);
    co_return;
}

QCoro::Task<DoneThreads> InMemoryStore::doneThreads() {
    co_return std::as_const(storedDoneThreads_);
}

QCoro::Task<void> InMemoryStore::setDoneThreads(DoneThreads threads) {
    storedDoneThreads_ = std::move(threads);
    co_return;
}

QCoro::Task<std::optional<QDateTime>> InMemoryStore::allDoneThrough() {
    co_return std::as_const(storedAllDoneThrough_);
}

QCoro::Task<void> InMemoryStore::setAllDoneThrough(std::optional<QDateTime> date) {
    storedAllDoneThrough_ = std::move(date);
    co_return;
}

QCoro::Task<std::optional<AllThreadsRun>> InMemoryStore::allThreadsRun() {
    co_return std::as_const(storedAllThreadsRun_);
}

QCoro::Task<void> InMemoryStore::setAllThreadsRun(std::optional<AllThreadsRun> run) {
    storedAllThreadsRun_ = std::move(run);
    co_return;
}

QCoro::Task<QSet<QString>> InMemoryStore::unreadsOnly() {
    // Starts as an empty set, not as an absent value.
    co_return std::as_const(storedUnreadsOnly_);
}

QCoro::Task<void> InMemoryStore::setUnreadsOnly(QSet<QString> pellanIds) {
    storedUnreadsOnly_ = std::move(pellanIds);
    co_return;
}

} // namespace pellans
