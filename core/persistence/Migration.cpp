#include "core/persistence/Migration.h"

#include <QHash>
#include <QMap>
#include <QSet>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The fixed Pellan a legacy one corresponds to, if any.
std::optional<QString> targetOf(const LegacyPellan& legacy) {
    if (legacy.id == Pellan::linearInbox().id)
        return legacy.id;
    static const QHash<QString, QString> presets{
        {u"inbox"_s, Pellan::pullRequests().id},
        {u"issues-assigned-to-me"_s, Pellan::issues().id},
    };
    if (!legacy.preset)
        return std::nullopt;
    const auto it = presets.constFind(*legacy.preset);
    if (it == presets.cend())
        return std::nullopt;
    return *it;
}

} // namespace

QCoro::Task<void> migrateToFixedPellans(std::shared_ptr<MigrationStore> store) {
    const std::optional<QList<QString>> alreadyDropped = co_await store->droppedPellans();
    if (alreadyDropped)
        co_return;

    const std::optional<QList<LegacyPellan>> legacy = co_await store->legacyPellans();
    if (!legacy || legacy->isEmpty()) {
        co_await store->setDroppedPellans(QList<QString>());
        co_return;
    }

    // Legacy id to fixed id; a fixed Pellan goes to the first legacy Pellan that names it.
    QMap<QString, QString> mapping;
    QList<QString> dropped;
    for (const LegacyPellan& pellan : *legacy) {
        const std::optional<QString> target = targetOf(pellan);
        if (!target || mapping.values().contains(*target))
            dropped.append(pellan.name);
        else
            mapping.insert(pellan.id, *target);
    }

    QList<PellanSetting> settings{PellanSetting{Pellan::notifications().id, false}};
    for (const LegacyPellan& pellan : *legacy) {
        const auto it = mapping.constFind(pellan.id);
        if (it != mapping.cend())
            settings.append(PellanSetting{*it, pellan.switchedOff.value_or(false)});
    }
    co_await store->setPellans(Pellan::with(settings));

    const PellanStates states = co_await store->pellanStates();
    QSet<QString> legacyIds;
    for (const LegacyPellan& pellan : *legacy)
        legacyIds.insert(pellan.id);
    PellanStates moved;
    for (auto entry = mapping.cbegin(); entry != mapping.cend(); ++entry) {
        const QString& fixedId = entry.value();
        if (const auto it = states.constFind(entry.key()); it != states.cend())
            moved.insert(fixedId, *it);
        else if (const auto already = states.constFind(fixedId);
                 already != states.cend() && !legacyIds.contains(fixedId))
            // An earlier run that failed before it could record the dropped names moved this
            // state here already; keep it rather than lose it. A state under the id of a
            // legacy Pellan is that Pellan's: it goes where that one goes, or is dropped.
            moved.insert(fixedId, *already);
    }
    co_await store->setPellanStates(moved);

    co_await store->setDroppedPellans(dropped);
}

std::optional<QString> droppedPellansNote(const std::optional<QList<QString>>& names) {
    if (!names || names->isEmpty())
        return std::nullopt;
    QString joined = names->last();
    if (names->size() > 1) {
        const QList<QString> leading = names->first(names->size() - 1);
        joined = leading.join(u", "_s) + u" and "_s + names->last();
    }
    return u"Pellans are fixed now: Notifications, Pull requests, Issues and the Linear inbox. "
           u"Gone: "_s +
           joined + u"."_s;
}

} // namespace pellans
