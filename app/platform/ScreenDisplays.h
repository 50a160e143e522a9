#pragma once

#include "app/platform/Display.h"

#include <QList>
#include <QString>
#include <QStringList>

class QScreen;

namespace pellans {

// What tells one screen from another: its connector's name ("DP-1") and what the monitor
// reports about itself (EDID); the three EDID texts are empty for a virtual screen.
struct ScreenIdentity {
    QString name;
    QString manufacturer;
    QString model;
    QString serialNumber;
};

// The identifier of each screen, in order: an upper-case name-based UUID of the EDID
// manufacturer, model and serial number, so that a monitor keeps its id across launches,
// connectors and reconnections. A screen without EDID is known by its connector name.
// Screens that would share an id (identical monitors without serial numbers) each get "@"
// and their connector name after it. Empty for a screen that has nothing to go by.
QStringList displayIDs(const QList<ScreenIdentity>& screens);

// The displays of the application's screens (QGuiApplication::screens()), in the system's
// order; a screen without an id is left out.
class ScreenDisplays final : public DisplayList {
public:
    QList<Display> displays() const override;

    // The first screen whose id is `id`, or null.
    static QScreen* screenWithID(const QString& id);
};

} // namespace pellans
