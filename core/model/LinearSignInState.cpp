/*
 * Turns the Linear sign-in state into the sentence the Settings window shows, and converts the
 * state and its Status to and from JSON. failureMessage prefers Linear's own description over the
 * fixed sentence that the error picks. pointsToKey singles out the two errors that a personal key
 * can address. Status is stored as an object with exactly one member: "signedIn", holding name and
 * an optional avatarUrl, or "signedOut", holding an empty object. The state object nests it under
 * "status" beside its optional error members.
 */
#include "core/model/LinearSignInState.h"

using namespace Qt::StringLiterals;

namespace pellans {

std::optional<QString> LinearSignInState::failureMessage() const {
    // Linear's own words win over the generic sentence, even when they are empty.
    if (errorDescription)
        return u"Linear didn’t connect: "_s + *errorDescription;
    // With neither a description nor an error there was no failure, so nothing is shown.
    if (!error)
        return std::nullopt;
    switch (*error) {
    case LinearSignInError::notConfigured:
        return u"Linear sign-in isn’t set up in this build. Paste a personal API key instead."_s;
    case LinearSignInError::cancelled:
        return u"Linear sign-in was cancelled. Nothing was connected."_s;
    case LinearSignInError::stateMismatch:
        return u"Linear’s answer didn’t match this sign-in, so nothing was connected. Try again."_s;
    case LinearSignInError::rejected:
        return u"Linear didn’t accept the sign-in. If you pasted a key, check it and paste it again."_s;
    case LinearSignInError::offline:
        return u"Linear is unreachable. Check your connection and try again."_s;
    case LinearSignInError::other:
        return u"Linear refused the connection. Try again later."_s;
    }
    // Reached only by a value outside the six enumerators, since each case above returns.
    return std::nullopt;
}

bool LinearSignInState::pointsToKey() const {
    // An absent error compares unequal to both enumerators, so a state with no failure answers
    // false.
    return error == LinearSignInError::notConfigured || error == LinearSignInError::rejected;
}

QJsonValue JsonCodec<LinearSignInState::Status>::encode(const LinearSignInState::Status& value) {
    QJsonObject object;
    // asSignedIn is null for the signed-out case, which selects the else branch.
    if (const auto* signedIn = value.asSignedIn()) {
        // avatarUrl is left out entirely when absent, and decode then reads it back as nullopt.
        object.insert("signedIn"_L1, JsonObjectWriter()
                                         .set("name"_L1, signedIn->name)
                                         .setIfPresent("avatarUrl"_L1, signedIn->avatarUrl)
                                         .object());
    } else {
        object.insert("signedOut"_L1, QJsonObject());
    }
    return object;
}

LinearSignInState::Status JsonCodec<LinearSignInState::Status>::decode(const QJsonValue& json,
                                                                       const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    // Other member names are ignored; exactly one of the two cases must be there.
    const bool hasSignedOut = reader.object().contains("signedOut"_L1);
    const bool hasSignedIn = reader.object().contains("signedIn"_L1);
    // Equal flags mean both members or neither: an object holding both "signedIn" and "signedOut"
    // is rejected just like {}.
    if (hasSignedOut == hasSignedIn)
        throw DecodeError(DecodeError::Kind::typeMismatch, path.text(),
                          u"Invalid number of keys found, expected one."_s);
    if (hasSignedOut) {
        const JsonObjectReader payload(reader.value("signedOut"_L1), reader.pathOf(u"signedOut"));
        return LinearSignInState::Status::signedOut();
    }
    const JsonObjectReader payload(reader.value("signedIn"_L1), reader.pathOf(u"signedIn"));
    // name must be present; a missing avatarUrl decodes to nullopt.
    return LinearSignInState::Status::signedIn(payload.required<QString>("name"_L1),
                                               payload.optional<Url>("avatarUrl"_L1));
}

QJsonValue JsonCodec<LinearSignInState>::encode(const LinearSignInState& value) {
    return JsonObjectWriter()
        .set("status"_L1, value.status)
        .setIfPresent("error"_L1, value.error)
        .setIfPresent("errorDescription"_L1, value.errorDescription)
        .object();
}

LinearSignInState JsonCodec<LinearSignInState>::decode(const QJsonValue& json,
                                                       const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    LinearSignInState state;
    // Only status is required; error and errorDescription may be missing, as encode omits them
    // when absent.
    state.status = reader.required<LinearSignInState::Status>("status"_L1);
    state.error = reader.optional<LinearSignInError>("error"_L1);
    state.errorDescription = reader.optional<QString>("errorDescription"_L1);
    return state;
}

} // namespace pellans
