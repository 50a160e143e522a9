#pragma once

#include "core/persistence/Store.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace pellans {

// Turns a store's legacy, user-defined Pellans into settings of the four fixed Pellans,
// once: legacy Pellans made from a preset that matches a fixed Pellan carry over their
// switch, position and state; the others are dropped and their names recorded. Whether it
// ran is told by the dropped names alone, which are written last. Fails with the failure of
// the first store operation that fails; nothing is retried or undone.
QCoro::Task<void> migrateToFixedPellans(std::shared_ptr<MigrationStore> store);

// The note that tells the user which legacy Pellans were dropped; none for no names.
std::optional<QString> droppedPellansNote(const std::optional<QList<QString>>& names);

} // namespace pellans
