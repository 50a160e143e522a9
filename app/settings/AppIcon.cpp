#include "app/settings/AppIcon.h"

#include <QDir>

// The resource lives in a static library: nothing else references its initialiser, so the
// linker would drop it unless it is named here.
static void initAppIconResource() {
    Q_INIT_RESOURCE(AppIcon);
}

namespace pellans {

QIcon appIconFromResources() {
    static const bool registered = (initAppIconResource(), true);
    Q_UNUSED(registered);
    QIcon icon;
    const QDir folder(QStringLiteral(":/AppIcon"));
    for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files))
        icon.addFile(folder.filePath(name));
    return icon;
}

} // namespace pellans
