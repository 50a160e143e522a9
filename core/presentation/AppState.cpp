/*
 * Builds the AppState snapshot. The constructor stores the ten inputs, then derives accounts,
 * views, source statuses, badge, dropped-Pellans note, empty-list message and refresh warning, in
 * that order, each step reading what earlier steps set. initial() feeds it empty inputs with the
 * token state unknown. qHash folds every stored and derived field into one value.
 */
#include "core/presentation/AppState.h"

#include "core/engine/SourceStatusesOf.h"
#include "core/persistence/Migration.h"
#include "core/presentation/ModelHash.h"
#include "core/presentation/ValueHash.h"

namespace pellans {

namespace {

// The login and avatar of a signed-in GitHub user; any other status gives a default, empty
// account.
Accounts::Account gitHubAccount(const SignInState& state) {
    if (const auto* signedIn = state.status.asSignedIn())
        return {signedIn->login, signedIn->avatarUrl};
    return {};
}

// The same for Linear, using the signed-in name instead of a login.
Accounts::Account linearAccount(const LinearSignInState& state) {
    if (const auto* signedIn = state.status.asSignedIn())
        return {signedIn->name, signedIn->avatarUrl};
    return {};
}

} // namespace

AppState::AppState(QList<Pellan> pellans_, PellanStates states_, DismissedItems dismissedItems_,
                   SeenFinishedMap seenFinished_, QSet<QString> unreadsOnly_,
                   std::optional<QList<QString>> droppedPellans_,
                   std::optional<bool> hasGitHubToken_, SignInState signInState_,
                   LinearSignInState linearSignInState_,
                   std::optional<LinearConnection> linearConnection_, const QDateTime& now,
                   const QTimeZone& zone)
    : pellans(std::move(pellans_))
    , states(std::move(states_))
    , dismissedItems(std::move(dismissedItems_))
    , seenFinished(std::move(seenFinished_))
    , unreadsOnly(std::move(unreadsOnly_))
    , droppedPellans(std::move(droppedPellans_))
    , hasGitHubToken(hasGitHubToken_)
    , signInState(std::move(signInState_))
    , linearSignInState(std::move(linearSignInState_))
    , linearConnection(linearConnection_) {
    // An unreadable token store keeps the account: a keyring hiccup must not sign anyone out.
    if (hasGitHubToken != false)
        accounts.setAccount(SourceName::github, gitHubAccount(signInState));
    // Linear gets an account only when credentials were read, whatever its sign-in state says.
    if (linearConnection)
        accounts.setAccount(SourceName::linear, linearAccount(linearSignInState));
    // The sources come from the accounts set just above, so those calls must come first: views,
    // source statuses and the badge all depend on this set.
    const QSet<SourceName> sources = accounts.sources();
    views = PellanView::views(pellans, states, dismissedItems, seenFinished, sources, unreadsOnly,
                              now, zone);
    sourceStatuses = sourceStatusesOf(pellans, states, accounts);
    // With no source at all, the badge asks to sign in; otherwise it summarises the per-source
    // states.
    badge = sources.isEmpty() ? Badge::needsSignIn() : Badge::fromStates(sourceStatuses.states);
    droppedPellansNote = pellans::droppedPellansNote(droppedPellans);
    emptyListMessage = pellans::emptyListMessage(pellans, accounts);
    refreshWarning = RefreshWarning::fromStatuses(sourceStatuses);
}

AppState AppState::initial(const QDateTime& now, const QTimeZone& zone) {
    // The token state is absent here, so the constructor still gives GitHub an account, as it does
    // after a token-store read failure.
    return AppState({}, {}, {}, {}, {}, std::nullopt, std::nullopt, SignInState{},
                    LinearSignInState{}, std::nullopt, now, zone);
}

bool AppState::linearNeedsSignIn() const {
    return needsSignIn(statusOf(sourceStatuses, SourceName::linear));
}

size_t qHash(const AppState& state, size_t seed) noexcept {
    ValueHash hash(seed);
    // The Pellan count is hashed ahead of the Pellans themselves.
    hash(state.pellans.size());
    for (const Pellan& pellan : state.pellans)
        hash(modelHash(pellan));
    hash(modelHash(state.states))(modelHash(state.dismissedItems))(modelHash(state.seenFinished))(
        ::qHash(state.unreadsOnly))(state.droppedPellans)(state.hasGitHubToken)(
        modelHash(state.signInState))(modelHash(state.linearSignInState))(state.linearConnection)(
        modelHash(state.accounts))(state.views)(modelHash(state.sourceStatuses))(state.badge)(
        state.droppedPellansNote)(state.emptyListMessage)(state.refreshWarning.has_value());
    // has_value() is hashed first, so an absent warning and a present one differ before the
    // warning's own hash is added.
    if (state.refreshWarning)
        hash(modelHash(*state.refreshWarning));
    return hash.value();
}

} // namespace pellans
