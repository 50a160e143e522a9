#pragma once

#include "core/model/Accounts.h"
#include "core/model/Pellan.h"

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <variant>

namespace pellans {

// One account card of the Settings window: the source, its account's sign-in as the card
// shows it, and the account's picture. Identified by its source.
struct SourceCard {
    struct State {
        // The source has no account.
        struct NotConnected {
            friend bool operator==(const NotConnected&, const NotConnected&) = default;
        };
        // The GitHub device flow waits for the user to enter the code.
        struct SigningIn {
            friend bool operator==(const SigningIn&, const SigningIn&) = default;
        };
        // An account whose source reports no sign-in problem; `account` names it.
        struct Connected {
            QString account;
            friend bool operator==(const Connected&, const Connected&) = default;
        };
        // An account whose source needs the user to sign in again.
        struct NeedsSignIn {
            QString account;
            friend bool operator==(const NeedsSignIn&, const NeedsSignIn&) = default;
        };

        // The order of the cases is each case's index in hashing.
        std::variant<NotConnected, SigningIn, Connected, NeedsSignIn> value;

        static State notConnected() { return {NotConnected{}}; }
        static State signingIn() { return {SigningIn{}}; }
        static State connected(QString account) { return {Connected{std::move(account)}}; }
        static State needsSignIn(QString account) { return {NeedsSignIn{std::move(account)}}; }

        // The text naming the account, for the two cases that have one.
        std::optional<QString> account() const;

        friend bool operator==(const State&, const State&) = default;
    };

    SourceName source = SourceName::github;
    State state = State::notConnected();
    // Absent when the source has no account.
    std::optional<AccountAvatar> avatar;

    // The card's status sentence: "Connected to GitHub", "Linear needs you to sign in again",
    // "Not connected", "Waiting for the code on GitHub". The account text is not in it.
    QString statusText() const;

    friend bool operator==(const SourceCard&, const SourceCard&) = default;
};

size_t qHash(const SourceCard::State& state, size_t seed = 0) noexcept;
size_t qHash(const SourceCard& card, size_t seed = 0) noexcept;

} // namespace pellans
