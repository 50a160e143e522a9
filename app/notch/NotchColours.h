#pragma once

#include <QColor>

namespace pellans {

// The system's orange, as drawn on the Notch's dark surface: sign-in marks.
QColor systemOrange();
// The system's yellow on the dark surface: the warning of a Pellan that failed.
QColor systemYellow();
// The desktop's accent colour (the palette's highlight).
QColor accentColour();
// `colour` at `opacity` times its own opacity.
QColor withOpacity(QColor colour, qreal opacity);

} // namespace pellans
