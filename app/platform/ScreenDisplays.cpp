/*
 * Turns Qt's screens into Display entries whose ids stay stable across reconnects. displayIDs()
 * derives each id from the monitor's EDID text as a name-based UUID, or uses the connector name
 * when there is no EDID, then adds the connector to any duplicates. displays() and screenWithID()
 * recompute the ids on each call and rely on the ids sharing the index order of
 * QGuiApplication::screens().
 */
#include "app/platform/ScreenDisplays.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The namespace of display ids; fixed forever, or every stored display choice and position
// would be lost.
const QUuid displayNamespace(u"8a9ee583-3a9c-4824-98cb-0bc034d826ba"_s);

// Any one non-empty field counts, so a monitor that reports only a model still gets a UUID.
bool hasEdid(const ScreenIdentity& screen) {
    return !screen.manufacturer.isEmpty() || !screen.model.isEmpty() ||
           !screen.serialNumber.isEmpty();
}

ScreenIdentity identity(const QScreen* screen) {
    return {screen->name(), screen->manufacturer(), screen->model(), screen->serialNumber()};
}

QList<ScreenIdentity> screenIdentities() {
    QList<ScreenIdentity> identities;
    for (const QScreen* screen : QGuiApplication::screens())
        identities.append(identity(screen));
    return identities;
}

} // namespace

QStringList displayIDs(const QList<ScreenIdentity>& screens) {
    QStringList ids;
    QHash<QString, int> counts;
    for (const ScreenIdentity& screen : screens) {
        QString id = screen.name;
        if (hasEdid(screen)) {
            // A line break cannot occur in the texts, so no two triples join alike.
            const QString source =
                screen.manufacturer + u'\n' + screen.model + u'\n' + screen.serialNumber;
            // A version 5 UUID depends only on the namespace and the text, so the same monitor
            // gets the same id on every run and connector.
            id = QUuid::createUuidV5(displayNamespace, source)
                     .toString(QUuid::WithoutBraces)
                     .toUpper();
        }
        ids.append(id);
        // Empty ids, from screens with neither EDID nor a connector name, are not counted and are
        // later skipped.
        if (!id.isEmpty())
            ++counts[id];
    }
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Two identical monitors on DP-1 and DP-2 become U@DP-1 and U@DP-2, while a lone monitor
        // keeps its plain U and so survives a change of connector.
        if (counts.value(ids.at(i)) > 1)
            ids[i] += u'@' + screens.at(i).name;
    }
    return ids;
}

QList<Display> ScreenDisplays::displays() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QStringList ids = displayIDs(screenIdentities());
    QList<Display> displays;
    QList<const QScreen*> shown;
    QHash<QString, int> nameCounts;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // Skipping screens makes display indices drift from screen indices, so shown records each
        // display's screen.
        if (ids.at(i).isEmpty())
            continue;
        const QScreen* screen = screens.at(i);
        // The monitor's own name where it reports one, else its connector's.
        const QString name = screen->model().isEmpty() ? screen->name() : screen->model();
        displays.append({ids.at(i), name});
        shown.append(screen);
        ++nameCounts[name];
    }
    // Identical monitors are told apart by their connectors.
    for (qsizetype i = 0; i < displays.size(); ++i) {
        // Two "Model X" monitors on DP-1 and DP-2 become "Model X (DP-1)" and "Model X (DP-2)". A
        // name that already is the connector is left alone.
        if (nameCounts.value(displays.at(i).name) > 1 && displays.at(i).name != shown.at(i)->name())
            displays[i].name += u" ("_s + shown.at(i)->name() + u')';
    }
    return displays;
}

QScreen* ScreenDisplays::screenWithID(const QString& id) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QStringList ids = displayIDs(screenIdentities());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // An empty id never matches, even when some screen's id is empty too.
        if (!id.isEmpty() && ids.at(i) == id)
            return screens.at(i);
    }
    return nullptr;
}

} // namespace pellans
