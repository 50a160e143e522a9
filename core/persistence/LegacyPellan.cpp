/*
 * Converts a LegacyPellan to and from a JSON object. Encoding always writes id, name and query,
 * and writes each optional member only when it is present. Decoding requires the three strings and
 * reads the rest as optionals.
 */
#include "core/persistence/LegacyPellan.h"

using namespace Qt::StringLiterals;

namespace pellans {

QJsonValue JsonCodec<LegacyPellan>::encode(const LegacyPellan& value) {
    return JsonObjectWriter()
        .set("id"_L1, value.id)
        .set("name"_L1, value.name)
        .set("query"_L1, value.query)
        .setIfPresent("extraQueries"_L1, value.extraQueries)
        .setIfPresent("preset"_L1, value.preset)
        .setIfPresent("switchedOff"_L1, value.switchedOff)
        .setIfPresent("kind"_L1, value.kind)
        .setIfPresent("source"_L1, value.source)
        .object();
}

// The braced initializer fills the struct's fields by position. Reordering LegacyPellan's fields
// would quietly swap values, for example preset and kind, which are both optional strings.
LegacyPellan JsonCodec<LegacyPellan>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader r(json, path);
    return LegacyPellan{
        r.required<QString>("id"_L1),     r.required<QString>("name"_L1),
        r.required<QString>("query"_L1),  r.optional<QList<QString>>("extraQueries"_L1),
        r.optional<QString>("preset"_L1), r.optional<bool>("switchedOff"_L1),
        r.optional<QString>("kind"_L1),   r.optional<QString>("source"_L1)};
}

} // namespace pellans
