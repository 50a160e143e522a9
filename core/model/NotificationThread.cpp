/*
 * Converts notification threads and the last notifications poll to and from JSON, and tells
 * whether a stored poll can be reused. Thread members go through the generic StoredFields walk.
 * The poll is written and read member by member, and its optional members are omitted when absent.
 * isCurrent compares the stored first-page address and form against the current ones.
 */
#include "core/model/NotificationThread.h"

using namespace Qt::StringLiterals;

namespace pellans {

// Out of line: inlined where a poll's address was just reset, GCC at -O2 warns that the
// empty address may be read uninitialised (it is not: the comparison checks it first).
bool NotificationsPoll::isCurrent(const Url& firstPageURL) const {
    // An absent url or version compares unequal, so a poll stored without them is never current.
    return url == firstPageURL && version == currentVersion;
}

QJsonValue JsonCodec<NotificationThread>::encode(const NotificationThread& value) {
    return encodeFields(value);
}

NotificationThread JsonCodec<NotificationThread>::decode(const QJsonValue& json,
                                                         const JsonPath& path) {
    return decodeFields<NotificationThread>(json, path);
}

QJsonValue JsonCodec<NotificationsPoll>::encode(const NotificationsPoll& value) {
    return JsonObjectWriter()
        .set("threads"_L1, value.threads)
        .setIfPresent("url"_L1, value.url)
        .setIfPresent("version"_L1, value.version)
        .setIfPresent("pageSizes"_L1, value.pageSizes)
        .set("cutOff"_L1, value.cutOff)
        .setIfPresent("fetchedAt"_L1, value.fetchedAt)
        .set("nextPollAt"_L1, value.nextPollAt)
        .object();
}

NotificationsPoll JsonCodec<NotificationsPoll>::decode(const QJsonValue& json,
                                                       const JsonPath& path) {
    const JsonObjectReader r(json, path);
    // The values follow NotificationsPoll's member order, since this aggregate initialisation is
    // positional.
    return NotificationsPoll{r.required<QList<NotificationThread>>("threads"_L1),
                             r.optional<Url>("url"_L1),
                             r.optional<qint64>("version"_L1),
                             r.optional<QList<qint64>>("pageSizes"_L1),
                             r.required<bool>("cutOff"_L1),
                             r.optional<QDateTime>("fetchedAt"_L1),
                             r.required<QDateTime>("nextPollAt"_L1)};
}

} // namespace pellans
