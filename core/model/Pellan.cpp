/*
 * Defines the fixed pellans, each built once on first use, and merges stored per-pellan settings
 * onto them. `with` groups the pellans by source, in allSourceNames order. Within a source it
 * orders them by where their id first appears in the settings, and unknown ones go after the
 * listed ones in their fixed order. switchedOff comes from the settings. PellanSetting::of and its
 * JSON codec take the result back to stored form, and the unreads-only helpers apply only to the
 * notifications and Linear inbox pellans.
 */
#include "core/model/Pellan.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

QList<SourceName> allSourceNames() {
    return {SourceName::github, SourceName::linear};
}

const Pellan& Pellan::notifications() {
    static const Pellan pellan{u"notifications"_s,
                               u"Notifications"_s,
                               {},
                               false,
                               PellanKind::pullRequests,
                               SourceName::github,
                               false,
                               false,
                               false};
    return pellan;
}

const Pellan& Pellan::pullRequests() {
    static const Pellan pellan{
        u"pull-requests"_s,
        u"Pull requests"_s,
        {
            {u"is:open author:@me archived:false"_s, false},
            {u"is:open review-requested:@me archived:false"_s, true},
            {u"is:open assignee:@me archived:false"_s, false},
        },
        false,
        PellanKind::pullRequests,
        SourceName::github,
        true,
        true,
        true,
    };
    return pellan;
}

const Pellan& Pellan::issues() {
    static const Pellan pellan{u"issues"_s,
                               u"Issues"_s,
                               {{u"is:open assignee:@me archived:false"_s, false}},
                               false,
                               PellanKind::issues,
                               SourceName::github,
                               true,
                               true,
                               true};
    return pellan;
}

const Pellan& Pellan::linearInbox() {
    static const Pellan pellan{u"linear-inbox"_s,
                               u"Linear inbox"_s,
                               {},
                               false,
                               PellanKind::pullRequests,
                               SourceName::linear,
                               true,
                               false,
                               true};
    return pellan;
}

const QList<Pellan>& Pellan::all() {
    // This is the fixed order that `with` falls back on for pellans the settings do not list.
    static const QList<Pellan> pellans{notifications(), pullRequests(), issues(), linearInbox()};
    return pellans;
}

QList<Pellan> Pellan::with(const std::optional<QList<PellanSetting>>& settings) {
    const QList<PellanSetting> given = settings.value_or(QList<PellanSetting>());
    const QList<Pellan>& fixed = all();
    QList<Pellan> result;
    result.reserve(fixed.size());
    // Sources are never interleaved: every GitHub pellan comes before Linear's, whatever order the
    // settings give.
    for (const SourceName source : allSourceNames()) {
        QList<std::pair<qsizetype, Pellan>> placed;
        for (qsizetype index = 0; index < fixed.size(); ++index) {
            Pellan pellan = fixed[index];
            if (pellan.source != source)
                continue;
            // An unlisted pellan sorts after every listed one and keeps its fixed order: with 2
            // settings, fixed index 1 gets position 3.
            qsizetype position = given.size() + index;
            bool switchedOff = false;
            bool found = false;
            for (qsizetype s = 0; s < given.size(); ++s) {
                if (given[s].id != pellan.id)
                    continue;
                // A repeated id keeps its first position, but it is switched off if any of its
                // entries says so.
                if (!found) {
                    position = s;
                    found = true;
                }
                switchedOff = switchedOff || given[s].switchedOff;
            }
            pellan.switchedOff = switchedOff;
            placed.append({position, std::move(pellan)});
        }
        // A stable sort keeps pellans with equal positions in the order they were placed.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& entry : placed)
            result.append(std::move(entry.second));
    }
    return result;
}

bool Pellan::countsTowardBadgeFor(const QString& pellanId) {
    for (const Pellan& pellan : all()) {
        if (pellan.id == pellanId)
            return pellan.countsTowardBadge;
    }
    // An id not among the fixed pellans counts toward the badge.
    return true;
}

bool Pellan::isNotifications() const {
    return id == notifications().id;
}

bool Pellan::isLinearInbox() const {
    return id == linearInbox().id;
}

QList<QString> Pellan::queryTexts() const {
    QList<QString> texts;
    texts.reserve(queries.size());
    for (const GitHubQuery& query : queries)
        texts.append(query.text);
    return texts;
}

bool Pellan::offersUnreadsOnly() const {
    return isNotifications() || isLinearInbox();
}

bool Pellan::showsUnreadsOnly(const QSet<QString>& unreadsOnly) const {
    return offersUnreadsOnly() && unreadsOnly.contains(id);
}

QList<Item> Pellan::listedUnreadsOnly(const QList<Item>& items,
                                      const QSet<QString>& unreadsOnly) const {
    if (!showsUnreadsOnly(unreadsOnly))
        return items;
    QList<Item> unread;
    for (const Item& item : items) {
        // An item whose read state is unknown counts as read and is left out.
        if (item.unread.value_or(false))
            unread.append(item);
    }
    return unread;
}

QList<PellanSetting> PellanSetting::of(const QList<Pellan>& pellans) {
    QList<PellanSetting> settings;
    settings.reserve(pellans.size());
    for (const Pellan& pellan : pellans)
        settings.append(PellanSetting{pellan.id, pellan.switchedOff});
    return settings;
}

QJsonValue JsonCodec<PellanSetting>::encode(const PellanSetting& value) {
    JsonObjectWriter writer;
    writer.set("id"_L1, value.id);
    // switchedOff is written only when true; decode defaults it to false, so both forms read back
    // the same.
    if (value.switchedOff)
        writer.set("switchedOff"_L1, true);
    return writer.object();
}

PellanSetting JsonCodec<PellanSetting>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return PellanSetting{reader.required<QString>("id"_L1),
                         reader.optional<bool>("switchedOff"_L1, false)};
}

} // namespace pellans
