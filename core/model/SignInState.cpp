/*
 * Reads and writes the stored GitHub sign-in: the device code, the three-case status, and the
 * state that pairs a status with an optional error. A status is written as an object with one
 * member named after its case. Decoding counts the known case members, insists on exactly one, and
 * then reads that member's payload.
 */
#include "core/model/SignInState.h"

using namespace Qt::StringLiterals;

namespace pellans {

QJsonValue JsonCodec<DeviceCode>::encode(const DeviceCode& value) {
    return JsonObjectWriter()
        .set("userCode"_L1, value.userCode)
        .set("verificationURL"_L1, value.verificationURL)
        .set("deviceCode"_L1, value.deviceCode)
        .set("intervalSeconds"_L1, value.intervalSeconds)
        .set("expiresAt"_L1, value.expiresAt)
        .object();
}

DeviceCode JsonCodec<DeviceCode>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader r(json, path);
    // All five members are read as required, in the order of the struct's fields.
    return DeviceCode{r.required<QString>("userCode"_L1), r.required<Url>("verificationURL"_L1),
                      r.required<QString>("deviceCode"_L1),
                      r.required<qint64>("intervalSeconds"_L1),
                      r.required<QDateTime>("expiresAt"_L1)};
}

QJsonValue JsonCodec<SignInState::Status>::encode(const SignInState::Status& status) {
    QJsonObject object;
    if (const auto* waiting = std::get_if<SignInState::Status::Waiting>(&status.value)) {
        // The code is nested under "_0" inside "waiting", which is the positional payload shape
        // described on the codec's declaration.
        object.insert("waiting"_L1, JsonObjectWriter().set("_0"_L1, waiting->code).object());
    } else if (const auto* signedIn = status.asSignedIn()) {
        // Both members are written only when present, so a signed-in status whose account query
        // failed is stored as {"signedIn":{}}.
        object.insert("signedIn"_L1, JsonObjectWriter()
                                         .setIfPresent("login"_L1, signedIn->login)
                                         .setIfPresent("avatarUrl"_L1, signedIn->avatarUrl)
                                         .object());
    } else {
        // This case has no payload, so it is written as an empty object.
        object.insert("signedOut"_L1, QJsonObject());
    }
    return object;
}

SignInState::Status JsonCodec<SignInState::Status>::decode(const QJsonValue& json,
                                                           const JsonPath& path) {
    const JsonObjectReader r(json, path);
    // Other member names are ignored; exactly one of the three cases must be there.
    const QJsonObject& object = r.object();
    // Counting the case members rejects both an object with no known case and one with several.
    // For example, {"signedOut":{},"waiting":{…}} counts 2 and throws.
    const int cases = int(object.contains("signedOut"_L1)) + int(object.contains("waiting"_L1)) +
                      int(object.contains("signedIn"_L1));
    if (cases != 1)
        throw DecodeError(DecodeError::Kind::typeMismatch, path.text(),
                          u"Invalid number of keys found, expected one."_s);
    if (object.contains("signedOut"_L1)) {
        // The payload reader is built under the signedOut path, but none of its members are used.
        const JsonObjectReader payload(r.value("signedOut"_L1), r.pathOf(u"signedOut"));
        return SignInState::Status::signedOut();
    }
    if (object.contains("waiting"_L1)) {
        const JsonObjectReader payload(r.value("waiting"_L1), r.pathOf(u"waiting"));
        return SignInState::Status::waiting(payload.required<DeviceCode>("_0"_L1));
    }
    // The other two cases have been ruled out and exactly one was counted, so signedIn is the
    // member present here.
    const JsonObjectReader payload(r.value("signedIn"_L1), r.pathOf(u"signedIn"));
    return SignInState::Status::signedIn(payload.optional<QString>("login"_L1),
                                         payload.optional<Url>("avatarUrl"_L1));
}

QJsonValue JsonCodec<SignInState>::encode(const SignInState& value) {
    return JsonObjectWriter()
        .set("status"_L1, value.status)
        .setIfPresent("error"_L1, value.error)
        .object();
}

SignInState JsonCodec<SignInState>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader r(json, path);
    // The error is optional, so a state saved without a failed sign-in decodes with no error.
    return SignInState{r.required<SignInState::Status>("status"_L1),
                       r.optional<SignInError>("error"_L1)};
}

} // namespace pellans
