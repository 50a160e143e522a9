#include "core/model/FinishedItem.h"

using namespace Qt::StringLiterals;

namespace pellans {

QJsonValue JsonCodec<FinishedItem>::encode(const FinishedItem& value) {
    return JsonObjectWriter()
        .set("url"_L1, value.url)
        .set("repository"_L1, value.repository)
        .setIfPresent("number"_L1, value.number)
        .set("title"_L1, value.title)
        .set("state"_L1, value.state)
        .set("finishedAt"_L1, value.finishedAt)
        .setIfPresent("closeReason"_L1, value.closeReason)
        .object();
}

FinishedItem JsonCodec<FinishedItem>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader r(json, path);
    return FinishedItem{r.required<Url>("url"_L1),
                        r.required<QString>("repository"_L1),
                        r.optional<qint64>("number"_L1),
                        r.required<QString>("title"_L1),
                        r.required<FinishedItem::State>("state"_L1),
                        r.required<QDateTime>("finishedAt"_L1),
                        r.optional<CloseReason>("closeReason"_L1)};
}

QJsonValue JsonCodec<PendingLookup>::encode(const PendingLookup& value) {
    return JsonObjectWriter().set("url"_L1, value.url).set("leftAt"_L1, value.leftAt).object();
}

PendingLookup JsonCodec<PendingLookup>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader r(json, path);
    return PendingLookup{r.required<Url>("url"_L1), r.required<QDateTime>("leftAt"_L1)};
}

} // namespace pellans
