#pragma once

#include "core/engine/Badge.h"
#include "core/linear/LinearCredentials.h"
#include "core/model/Accounts.h"
#include "core/model/DismissedItem.h"
#include "core/model/FinishedItem.h"
#include "core/model/LinearSignInState.h"
#include "core/model/Pellan.h"
#include "core/model/PellanState.h"
#include "core/model/RefreshWarning.h"
#include "core/model/SignInState.h"
#include "core/model/SourceStatus.h"
#include "core/presentation/PellanView.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace pellans {

// One complete snapshot of what is stored, with everything the views derive from it. Built
// once by its constructor, which does the whole derivation, and never changed afterwards.
class AppState {
public:
    // Fields 1 to 10: the stored inputs, kept unchanged. Rows are dated against `now`; the
    // notifications card's day bands count calendar days in `zone`.
    AppState(QList<Pellan> pellans, PellanStates states, DismissedItems dismissedItems,
             SeenFinishedMap seenFinished, QSet<QString> unreadsOnly,
             std::optional<QList<QString>> droppedPellans, std::optional<bool> hasGitHubToken,
             SignInState signInState, LinearSignInState linearSignInState,
             std::optional<LinearConnection> linearConnection, const QDateTime& now,
             const QTimeZone& zone);

    // The state before the first load: nothing stored, the token store not read yet.
    static AppState initial(const QDateTime& now, const QTimeZone& zone);

    QList<Pellan> pellans;
    PellanStates states;
    DismissedItems dismissedItems;
    SeenFinishedMap seenFinished;
    QSet<QString> unreadsOnly;
    std::optional<QList<QString>> droppedPellans;
    // Absent when the token store could not be read.
    std::optional<bool> hasGitHubToken;
    SignInState signInState;
    LinearSignInState linearSignInState;
    std::optional<LinearConnection> linearConnection;

    // Derived. GitHub counts as connected unless the token store says no token is kept;
    // Linear when credentials were read. The sign-in states only give names and avatars.
    Accounts accounts;
    QList<PellanView> views;
    SourceStatuses sourceStatuses;
    Badge badge = Badge::reviewsRequested(0);
    std::optional<QString> droppedPellansNote;
    std::optional<QString> emptyListMessage;
    std::optional<RefreshWarning> refreshWarning;

    bool linearConnected() const { return linearConnection.has_value(); }
    // Whether Linear's status says to sign in again; the settings window reads it.
    bool linearNeedsSignIn() const;

    friend bool operator==(const AppState&, const AppState&) = default;
};

size_t qHash(const AppState& state, size_t seed = 0) noexcept;

} // namespace pellans
