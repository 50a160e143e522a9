#pragma once

#include "core/presentation/AppState.h"

#include "tests/presentation/RowFixtures.h"

namespace pellans::test {

// The inputs of an application state, with the defaults of a first start; tests change what
// they need and build.
struct AppStateInputs {
    QList<Pellan> pellans = Pellan::all();
    PellanStates states;
    DismissedItems dismissed;
    SeenFinishedMap seenFinished;
    QSet<QString> unreadsOnly;
    std::optional<QList<QString>> droppedPellans;
    std::optional<bool> hasGitHubToken = true;
    SignInState signInState;
    LinearSignInState linearSignInState;
    std::optional<LinearConnection> linearConnection;
    QDateTime now = rowNow();
    QTimeZone zone = QTimeZone::utc();

    AppState build() const {
        return AppState(pellans, states, dismissed, seenFinished, unreadsOnly, droppedPellans,
                        hasGitHubToken, signInState, linearSignInState, linearConnection, now,
                        zone);
    }
};

// A stored state of the items, failing as given.
inline PellanState storedState(QList<Item> items,
                               std::optional<SourceFailure> failure = std::nullopt) {
    PellanState state;
    state.items = std::move(items);
    state.failure = failure;
    return state;
}

} // namespace pellans::test
