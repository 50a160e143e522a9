/*
 * Reads the Notch surface from the settings once at construction; afterwards setSurface keeps the
 * stored text and the in-memory value in step.
 */
#include "app/platform/SurfaceSettings.h"

#include "app/platform/StoredValues.h"

namespace pellans {

SurfaceSettings::SurfaceSettings(QSettings* defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults) {
    const std::optional<QString> text = storedText(*defaults_, QString::fromLatin1(key));
    surface_ =
        text ? notchSurfaceFromRawValue(*text).value_or(NotchSurface::dark) : NotchSurface::dark;
}

void SurfaceSettings::setSurface(NotchSurface surface) {
    // The write comes before the equality test. For example, an unrecognised stored text loads as
    // dark, and a later setSurface(dark) still overwrites that text even though no signal fires.
    defaults_->setValue(QString::fromLatin1(key), rawValue(surface));
    if (surface == surface_)
        return;
    surface_ = surface;
    Q_EMIT surfaceChanged();
}

} // namespace pellans
