/*
 * Converts a Pellan's saved state to and from JSON, and collects the finished lists of a whole
 * state map. Encoding writes the optional members only when they are present. Decoding gives every
 * member except items a default, so partial or older files still load.
 */
#include "core/model/PellanState.h"

using namespace Qt::StringLiterals;

namespace pellans {

QList<QList<FinishedItem>> PellanState::allFinished(const QMap<QString, PellanState>& states) {
    QList<QList<FinishedItem>> lists;
    lists.reserve(states.size());
    // A QMap is walked in ascending key order, so the outer list follows the sorted Pellan
    // identifiers, not the user's arrangement of the Pellans.
    for (const PellanState& state : states)
        lists.append(state.finished);
    return lists;
}

QJsonValue JsonCodec<PellanState>::encode(const PellanState& state) {
    return JsonObjectWriter()
        .set("items"_L1, state.items)
        .setIfPresent("refreshedAt"_L1, state.refreshedAt)
        .setIfPresent("cutOff"_L1, state.cutOff)
        .set("pages"_L1, state.pages)
        .setIfPresent("failure"_L1, state.failure)
        .setIfPresent("queries"_L1, state.queries)
        .set("kind"_L1, state.kind)
        .set("finished"_L1, state.finished)
        .set("pending"_L1, state.pending)
        .object();
}

PellanState JsonCodec<PellanState>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader r(json, path);
    PellanState state;
    state.items = r.required<QList<Item>>("items"_L1);
    state.refreshedAt = r.optional<QDateTime>("refreshedAt"_L1);
    const QJsonValue cutOff = r.value("cutOff"_L1);
    // An earlier form stored cutOff as a boolean. True becomes CutOff::loadMore() and false
    // becomes no cut-off. Any other shape goes to the CutOff decoder.
    if (cutOff.isBool())
        state.cutOff = cutOff.toBool() ? std::optional(CutOff::loadMore()) : std::nullopt;
    else
        state.cutOff = r.optional<CutOff>("cutOff"_L1);
    // A missing page count falls back to 1, the struct's own default.
    state.pages = r.optional<qint64>("pages"_L1, 1);
    state.failure = r.optional<SourceFailure>("failure"_L1);
    state.queries = r.optional<QList<QString>>("queries"_L1);
    state.kind = r.optional<PellanKind>("kind"_L1, PellanKind::pullRequests);
    state.finished = r.optional<QList<FinishedItem>>("finished"_L1, {});
    state.pending = r.optional<QList<PendingLookup>>("pending"_L1, {});
    return state;
}

} // namespace pellans
