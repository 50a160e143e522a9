/*
 * Holds the Pellan list and dropped-Pellan note the editors read, signalling only real changes,
 * and forwards their commands to the connected actor, or logs and drops them.
 */
#include "app/settings/PellanSettings.h"

#include "app/settings/SettingsLog.h"

namespace pellans {

void PellanSettings::setState(QList<Pellan> pellans, std::optional<QString> droppedNote) {
    if (pellans == pellans_ && droppedNote == droppedNote_)
        return;
    pellans_ = std::move(pellans);
    droppedNote_ = std::move(droppedNote);
    Q_EMIT changed();
}

void PellanSettings::run(AppCommand command) const {
    if (!run_) {
        qCWarning(lcSettings) << "A Pellan change was dropped: no command actor is connected";
        return;
    }
    run_(std::move(command));
}

} // namespace pellans
