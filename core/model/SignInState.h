#pragma once

#include "core/support/Json.h"
#include "core/support/Url.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace pellans {

// Why the last GitHub sign-in failed.
enum class SignInError {
    notConfigured, // a device flow was started while no OAuth client is configured
    expired,       // the device code expired before the user entered it
    denied,        // the user refused the authorization on GitHub
    tokenRejected, // GitHub refused a pasted token
    offline,       // GitHub could not be reached
    other,
};

template <>
struct EnumTexts<SignInError> {
    static constexpr std::array<std::pair<SignInError, std::u16string_view>, 6> table{{
        {SignInError::notConfigured, u"not-configured"},
        {SignInError::expired, u"expired"},
        {SignInError::denied, u"denied"},
        {SignInError::tokenRejected, u"token-rejected"},
        {SignInError::offline, u"offline"},
        {SignInError::other, u"other"},
    }};
};

// The pending code of a device-flow sign-in. It is kept whole, so a flow that was waiting
// when the application quit can go on after a restart.
struct DeviceCode {
    // The code the user types on GitHub's page.
    QString userCode;
    // The page where the user enters the code.
    Url verificationURL;
    // The flow's identifier, sent with every poll; two waiting states belong to the same
    // flow exactly when these are equal.
    QString deviceCode;
    // Whole seconds to wait before each poll.
    qint64 intervalSeconds = 0;
    // From this instant on the code is no longer valid.
    QDateTime expiresAt;

    friend bool operator==(const DeviceCode&, const DeviceCode&) = default;
};

// Everything kept about the GitHub sign-in apart from the token.
struct SignInState {
    struct Status {
        // No sign-in is kept and no device flow is pending.
        struct SignedOut {
            friend bool operator==(const SignedOut&, const SignedOut&) = default;
        };
        // A device flow waits for the user to enter the code on GitHub.
        struct Waiting {
            DeviceCode code;
            friend bool operator==(const Waiting&, const Waiting&) = default;
        };
        // A token is kept; the account's login and avatar when the account query succeeded.
        struct SignedIn {
            std::optional<QString> login;
            std::optional<Url> avatarUrl;
            friend bool operator==(const SignedIn&, const SignedIn&) = default;
        };

        std::variant<SignedOut, Waiting, SignedIn> value;

        static Status signedOut() { return {SignedOut{}}; }
        static Status waiting(DeviceCode code) { return {Waiting{std::move(code)}}; }
        static Status signedIn(std::optional<QString> login = std::nullopt,
                               std::optional<Url> avatarUrl = std::nullopt) {
            return {SignedIn{std::move(login), std::move(avatarUrl)}};
        }

        bool isSignedOut() const { return std::holds_alternative<SignedOut>(value); }
        const DeviceCode* waitingCode() const {
            const auto* waiting = std::get_if<Waiting>(&value);
            return waiting ? &waiting->code : nullptr;
        }
        const SignedIn* asSignedIn() const { return std::get_if<SignedIn>(&value); }

        friend bool operator==(const Status&, const Status&) = default;
    };

    Status status = Status::signedOut();
    std::optional<SignInError> error = std::nullopt;

    friend bool operator==(const SignInState&, const SignInState&) = default;
};

template <>
struct JsonCodec<DeviceCode> {
    static QJsonValue encode(const DeviceCode& value);
    static DeviceCode decode(const QJsonValue& json, const JsonPath& path);
};

// One member named after the case: {"signedOut":{}}, {"waiting":{"_0":{…}}},
// {"signedIn":{"login":…,"avatarUrl":…}}.
template <>
struct JsonCodec<SignInState::Status> {
    static QJsonValue encode(const SignInState::Status& value);
    static SignInState::Status decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<SignInState> {
    static QJsonValue encode(const SignInState& value);
    static SignInState decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
