#pragma once

#include "core/model/Pellan.h"
#include "core/presentation/NotchCommand.h"
#include "core/support/Url.h"

#include <QString>

#include <optional>
#include <set>
#include <variant>

namespace pellans {

// One action of the user, from the Notch or from Settings, as the application model hands it
// to the command actor. Built, run once and dropped: it has no equality and no stored form.
struct AppCommand {
    // Switch the Pellan with this id on or off.
    struct SwitchPellan {
        QString pellanId;
        bool on = true;
    };
    // Hide the item at this address until it changes.
    struct Dismiss {
        Url url;
    };
    // A command of a Notch heading, menu or status line.
    struct Notch {
        NotchCommand command;
    };
    // Load one more page of the Pellan.
    struct LoadMore {
        QString pellanId;
    };
    // Reorder the Pellans of one source, as a list's drag-to-reorder reports it.
    struct Move {
        std::set<qint64> fromOffsets;
        qint64 toOffset = 0;
        SourceName among = SourceName::github;
    };
    // One GitHub notification thread: read, done, unsubscribed.
    struct MarkRead {
        QString threadId;
    };
    struct MarkDone {
        QString threadId;
    };
    struct Unsubscribe {
        QString threadId;
    };
    // A pasted Linear API key, as it came.
    struct ConnectLinearWithKey {
        QString key;
    };
    // A pasted GitHub token, as it came.
    struct SignInWithToken {
        QString token;
    };
    // Flip the unread-only filter of the Pellan.
    struct ToggleUnreadsOnly {
        QString pellanId;
    };
    // Open an item's page, and mark its thread read when one is given.
    struct Open {
        Url url;
        std::optional<QString> threadId;
    };
    // The GitHub device flow: start it, keep polling a waiting one, cancel it.
    struct StartSignIn {};
    struct ResumeSignIn {};
    struct CancelSignIn {};
    struct SignOut {};
    struct DisconnectLinear {};
    // Linear's OAuth sign-in in the browser.
    struct ConnectLinear {};
    // Clear the note about the legacy Pellans the migration dropped.
    struct DismissDroppedPellans {};
    // Take up the all-threads run kept from an earlier launch.
    struct ResumeAllThreads {};

    std::variant<SwitchPellan, Dismiss, Notch, LoadMore, Move, MarkRead, MarkDone, Unsubscribe,
                 ConnectLinearWithKey, SignInWithToken, ToggleUnreadsOnly, Open, StartSignIn,
                 ResumeSignIn, CancelSignIn, SignOut, DisconnectLinear, ConnectLinear,
                 DismissDroppedPellans, ResumeAllThreads>
        value;

    static AppCommand switchPellan(QString pellanId, bool on) {
        return {SwitchPellan{std::move(pellanId), on}};
    }
    static AppCommand dismiss(Url url) { return {Dismiss{std::move(url)}}; }
    static AppCommand notch(NotchCommand command) { return {Notch{std::move(command)}}; }
    static AppCommand loadMore(QString pellanId) { return {LoadMore{std::move(pellanId)}}; }
    static AppCommand move(std::set<qint64> fromOffsets, qint64 toOffset, SourceName among) {
        return {Move{std::move(fromOffsets), toOffset, among}};
    }
    static AppCommand markRead(QString threadId) { return {MarkRead{std::move(threadId)}}; }
    static AppCommand markDone(QString threadId) { return {MarkDone{std::move(threadId)}}; }
    static AppCommand unsubscribe(QString threadId) { return {Unsubscribe{std::move(threadId)}}; }
    static AppCommand connectLinearWithKey(QString key) {
        return {ConnectLinearWithKey{std::move(key)}};
    }
    static AppCommand signInWithToken(QString token) { return {SignInWithToken{std::move(token)}}; }
    static AppCommand toggleUnreadsOnly(QString pellanId) {
        return {ToggleUnreadsOnly{std::move(pellanId)}};
    }
    static AppCommand open(Url url, std::optional<QString> threadId = std::nullopt) {
        return {Open{std::move(url), std::move(threadId)}};
    }
    static AppCommand startSignIn() { return {StartSignIn{}}; }
    static AppCommand resumeSignIn() { return {ResumeSignIn{}}; }
    static AppCommand cancelSignIn() { return {CancelSignIn{}}; }
    static AppCommand signOut() { return {SignOut{}}; }
    static AppCommand disconnectLinear() { return {DisconnectLinear{}}; }
    static AppCommand connectLinear() { return {ConnectLinear{}}; }
    static AppCommand dismissDroppedPellans() { return {DismissDroppedPellans{}}; }
    static AppCommand resumeAllThreads() { return {ResumeAllThreads{}}; }
};

} // namespace pellans
