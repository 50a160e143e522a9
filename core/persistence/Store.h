#pragma once

#include "core/model/AllThreadsRun.h"
#include "core/model/DismissedItem.h"
#include "core/model/FinishedItem.h"
#include "core/model/LinearSignInState.h"
#include "core/model/Pellan.h"
#include "core/model/PellanState.h"
#include "core/model/SignInState.h"
#include "core/persistence/LegacyPellan.h"
#include "core/persistence/NotificationsStore.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace pellans {

// The GitHub notification threads marked done locally, each with the thread's update time
// when it was marked.
using DoneThreads = QMap<QString, QDateTime>;

// Everything the system keeps between runs, apart from tokens and sign-in states. Every
// operation reads or replaces one whole member, may fail (it throws), and is awaited.
// Values are copied in and out: changing a value that was read changes nothing stored.
class Store {
public:
    virtual ~Store() = default;

    // The four fixed Pellans in the user's order, with their switches.
    virtual QCoro::Task<QList<Pellan>> pellans() = 0;
    virtual QCoro::Task<void> setPellans(QList<Pellan> pellans) = 0;
    virtual QCoro::Task<PellanStates> pellanStates() = 0;
    virtual QCoro::Task<void> setPellanStates(PellanStates states) = 0;
    virtual QCoro::Task<DismissedItems> dismissedItems() = 0;
    virtual QCoro::Task<void> setDismissedItems(DismissedItems items) = 0;
    virtual QCoro::Task<SeenFinishedMap> seenFinishedItems() = 0;
    virtual QCoro::Task<void> setSeenFinishedItems(SeenFinishedMap items) = 0;
    // The names of the legacy Pellans the migration dropped; absent while the migration has
    // not run.
    virtual QCoro::Task<std::optional<QList<QString>>> droppedPellans() = 0;
    virtual QCoro::Task<void> setDroppedPellans(QList<QString> names) = 0;
    virtual QCoro::Task<DoneThreads> doneThreads() = 0;
    virtual QCoro::Task<void> setDoneThreads(DoneThreads threads) = 0;
    // Every notification thread updated up to this instant counts as done.
    virtual QCoro::Task<std::optional<QDateTime>> allDoneThrough() = 0;
    virtual QCoro::Task<void> setAllDoneThrough(std::optional<QDateTime> date) = 0;
    // The bulk run over all notification threads, while one is in progress.
    virtual QCoro::Task<std::optional<AllThreadsRun>> allThreadsRun() = 0;
    virtual QCoro::Task<void> setAllThreadsRun(std::optional<AllThreadsRun> run) = 0;
    // The Pellans whose cards list unread items only.
    virtual QCoro::Task<QSet<QString>> unreadsOnly() = 0;
    virtual QCoro::Task<void> setUnreadsOnly(QSet<QString> pellanIds) = 0;
};

// A store that can also read the Pellan definitions of an earlier version. Nothing writes
// them.
class MigrationStore : public Store {
public:
    virtual QCoro::Task<std::optional<QList<LegacyPellan>>> legacyPellans() = 0;
};

// Where the GitHub sign-in keeps its state; signed out with no error when none was saved.
class SignInStateStore {
public:
    virtual ~SignInStateStore() = default;
    virtual QCoro::Task<SignInState> signInState() = 0;
    virtual QCoro::Task<void> setSignInState(SignInState state) = 0;
};

// Where the Linear sign-in keeps its state; signed out with no error and no description
// when none was saved.
class LinearSignInStateStore {
public:
    virtual ~LinearSignInStateStore() = default;
    virtual QCoro::Task<LinearSignInState> linearSignInState() = 0;
    virtual QCoro::Task<void> setLinearSignInState(LinearSignInState state) = 0;
};

// The one storage object the application shares: every store interface at once, so that
// all holders see one kept state.
class Storage : public MigrationStore,
                public SignInStateStore,
                public LinearSignInStateStore,
                public NotificationsStore {};

} // namespace pellans
