/*
 * Supplies the accessors of the source result types and the JSON forms of a cut-off and a counted
 * thread. A cut-off is written as one member naming its case: "stops" with a required count, or
 * "loadMore" with an optional one. Decoding demands exactly one of the two, ignores any other
 * members, and builds the cut-off through the matching factory.
 */
#include "core/model/SourceResults.h"

using namespace Qt::StringLiterals;

namespace pellans {

// A Stops cut-off always carries its count. When the value is not Stops, it is read as LoadMore,
// whose count may be absent, so only a load-more cut-off can answer with none.
std::optional<qint64> CutOff::count() const {
    if (const auto* stops = std::get_if<Stops>(&value))
        return stops->count;
    return std::get<LoadMore>(value).count;
}

// Empty for every case other than Failed; the same holds for the count result below.
std::optional<SourceFailure> SourceResult::failure() const {
    if (const auto* failed = std::get_if<Failed>(&value))
        return failed->failure;
    return std::nullopt;
}

std::optional<SourceFailure> CountResult::failure() const {
    if (const auto* failed = std::get_if<Failed>(&value))
        return failed->failure;
    return std::nullopt;
}

QJsonValue JsonCodec<CutOff>::encode(const CutOff& cutOff) {
    QJsonObject object;
    if (const auto* stops = std::get_if<CutOff::Stops>(&cutOff.value)) {
        // For example, a stops cut-off with count 40 is written as {"stops":{"count":40}}.
        object.insert("stops"_L1, JsonObjectWriter().set("count"_L1, stops->count).object());
    } else {
        const auto& loadMore = std::get<CutOff::LoadMore>(cutOff.value);
        // A load-more cut-off without a count is written as {"loadMore":{}}.
        object.insert("loadMore"_L1,
                      JsonObjectWriter().setIfPresent("count"_L1, loadMore.count).object());
    }
    return object;
}

CutOff JsonCodec<CutOff>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    // Other member names are ignored; exactly one of the two cases must be there.
    const bool hasLoadMore = reader.object().contains("loadMore"_L1);
    const bool hasStops = reader.object().contains("stops"_L1);
    // Equal flags mean both members or neither are present, as in {} or
    // {"loadMore":{},"stops":{"count":3}}, and both throw.
    if (hasLoadMore == hasStops)
        throw DecodeError(DecodeError::Kind::typeMismatch, path.text(),
                          u"Invalid number of keys found, expected one."_s);
    if (hasLoadMore) {
        const JsonObjectReader payload(reader.value("loadMore"_L1), reader.pathOf(u"loadMore"));
        // A missing count here yields a load-more cut-off with none, while stops below requires
        // its count.
        return CutOff::loadMore(payload.optional<qint64>("count"_L1));
    }
    const JsonObjectReader payload(reader.value("stops"_L1), reader.pathOf(u"stops"));
    return CutOff::stops(payload.required<qint64>("count"_L1));
}

QJsonValue JsonCodec<CountedThread>::encode(const CountedThread& value) {
    return JsonObjectWriter()
        .set("threadId"_L1, value.threadId)
        .set("updatedAt"_L1, value.updatedAt)
        .set("unread"_L1, value.unread)
        .object();
}

CountedThread JsonCodec<CountedThread>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    // All three members are required, and unread is read as a JSON boolean.
    return CountedThread{reader.required<QString>("threadId"_L1),
                         reader.required<QDateTime>("updatedAt"_L1),
                         reader.required<bool>("unread"_L1)};
}

} // namespace pellans
