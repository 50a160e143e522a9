#pragma once

#include <QIcon>

namespace pellans {

// The application's icon from the program's resources, every size it is drawn at; null when
// the program was built without them.
QIcon appIconFromResources();

} // namespace pellans
