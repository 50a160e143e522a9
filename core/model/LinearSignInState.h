#pragma once

#include "core/support/Json.h"
#include "core/support/Url.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <variant>

namespace pellans {

// Why the last Linear sign-in failed.
enum class LinearSignInError {
    notConfigured, // OAuth sign-in is not set up in this build
    cancelled,     // the browser step ended without an answer, or the user denied access
    stateMismatch, // the browser's answer did not belong to this sign-in
    rejected,      // Linear did not accept the key or the tokens
    offline,       // Linear was not reachable
    other,
};

template <>
struct EnumTexts<LinearSignInError> {
    static constexpr std::array<std::pair<LinearSignInError, std::u16string_view>, 6> table{{
        {LinearSignInError::notConfigured, u"not-configured"},
        {LinearSignInError::cancelled, u"cancelled"},
        {LinearSignInError::stateMismatch, u"state-mismatch"},
        {LinearSignInError::rejected, u"rejected"},
        {LinearSignInError::offline, u"offline"},
        {LinearSignInError::other, u"other"},
    }};
};

// What the system remembers and shows about the Linear account.
struct LinearSignInState {
    // Signed out, or signed in with the account's name and avatar.
    struct Status {
        struct SignedOut {
            friend bool operator==(const SignedOut&, const SignedOut&) = default;
        };
        struct SignedIn {
            QString name;
            std::optional<Url> avatarUrl;
            friend bool operator==(const SignedIn&, const SignedIn&) = default;
        };

        std::variant<SignedOut, SignedIn> value;

        static Status signedOut() { return {SignedOut{}}; }
        static Status signedIn(QString name, std::optional<Url> avatarUrl = std::nullopt) {
            return {SignedIn{std::move(name), std::move(avatarUrl)}};
        }

        bool isSignedIn() const { return std::holds_alternative<SignedIn>(value); }
        const SignedIn* asSignedIn() const { return std::get_if<SignedIn>(&value); }

        friend bool operator==(const Status&, const Status&) = default;
    };

    Status status = Status::signedOut();
    // The cause of the last failed sign-in.
    std::optional<LinearSignInError> error;
    // A description of that failure given by Linear; stored only when not empty.
    std::optional<QString> errorDescription;

    // The sentence the Settings window shows for the last failure, or nothing.
    std::optional<QString> failureMessage() const;
    // Whether the last failure is one that a personal API key can help with.
    bool pointsToKey() const;

    friend bool operator==(const LinearSignInState&, const LinearSignInState&) = default;
};

template <>
struct JsonCodec<LinearSignInState::Status> {
    static QJsonValue encode(const LinearSignInState::Status& value);
    static LinearSignInState::Status decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<LinearSignInState> {
    static QJsonValue encode(const LinearSignInState& value);
    static LinearSignInState decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
