#pragma once

#include "app/notchgeometry/NotchSurface.h"

#include <QObject>

class QSettings;

namespace pellans {

// The Notch's surface, kept under "notchSurface". Restored at creation (a missing or
// unrecognised value gives dark, and nothing is written); every assignment writes the value,
// and surfaceChanged fires only when it differs.
class SurfaceSettings : public QObject {
    Q_OBJECT

public:
    static constexpr char key[] = "notchSurface";

    // `defaults` is the run's settings and must outlive this object.
    explicit SurfaceSettings(QSettings* defaults, QObject* parent = nullptr);

    NotchSurface surface() const { return surface_; }
    void setSurface(NotchSurface surface);

Q_SIGNALS:
    void surfaceChanged();

private:
    QSettings* defaults_;
    NotchSurface surface_;
};

} // namespace pellans
