/*
 * Converts a stored notification thread, and a whole stored poll, to and from JSON objects, with
 * one encode and decode pair per type. Each pair uses the same keys. Optional members are written
 * only when present and read back as empty when missing. Decode fills each aggregate by position,
 * so the order of the reader calls must follow the struct's member order.
 */
#include "core/github/NotificationThread.h"

using namespace Qt::StringLiterals;

namespace pellans {

// Keys are the stored model's camelCase names, not GitHub's snake_case ones. An empty unread,
// repositoryOwner, subjectType or number leaves its key out of the object.
QJsonValue JsonCodec<NotificationThread>::encode(const NotificationThread& value) {
    return JsonObjectWriter()
        .set("id"_L1, value.id)
        .set("reason"_L1, value.reason)
        .set("updatedAt"_L1, value.updatedAt)
        .setIfPresent("unread"_L1, value.unread)
        .set("title"_L1, value.title)
        .set("repository"_L1, value.repository)
        .setIfPresent("repositoryOwner"_L1, value.repositoryOwner)
        .set("kind"_L1, value.kind)
        .setIfPresent("subjectType"_L1, value.subjectType)
        .setIfPresent("number"_L1, value.number)
        .set("url"_L1, value.url)
        .object();
}

NotificationThread JsonCodec<NotificationThread>::decode(const QJsonValue& json,
                                                         const JsonPath& path) {
    // A missing or mistyped required key fails inside the reader, reported at `path` joined with
    // the key.
    const JsonObjectReader r(json, path);
    return NotificationThread{r.required<QString>("id"_L1),
                              r.required<QString>("reason"_L1),
                              r.required<QDateTime>("updatedAt"_L1),
                              r.optional<bool>("unread"_L1),
                              r.required<QString>("title"_L1),
                              r.required<QString>("repository"_L1),
                              r.optional<Author>("repositoryOwner"_L1),
                              r.required<ItemKind>("kind"_L1),
                              r.optional<QString>("subjectType"_L1),
                              r.optional<qint64>("number"_L1),
                              r.required<Url>("url"_L1)};
}

// url, version, pageSizes and fetchedAt may be empty, and then they are not written; cutOff and
// nextPollAt are written every time.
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
    // An absent pageSizes decodes as empty, which the poller later reads as a single page holding
    // every kept thread.
    return NotificationsPoll{r.required<QList<NotificationThread>>("threads"_L1),
                             r.optional<Url>("url"_L1),
                             r.optional<qint64>("version"_L1),
                             r.optional<QList<qint64>>("pageSizes"_L1),
                             r.required<bool>("cutOff"_L1),
                             r.optional<QDateTime>("fetchedAt"_L1),
                             r.required<QDateTime>("nextPollAt"_L1)};
}

} // namespace pellans
