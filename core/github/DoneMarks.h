#pragma once

#include "core/model/Item.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace pellans {

// The threads the user marked done on this computer: thread identifier to the thread's
// updatedAt when it was marked. A thread counts as done while its updatedAt is at or
// before that date; a thread that changed afterwards no longer does.
namespace DoneMarks {

// The marks that survive a refresh of the "Notifications" Pellan, given the items it
// listed in list order and whether its list was cut off. A mark whose thread is listed
// stays while the thread has not changed since; a mark whose thread is not listed stays
// only when the list is cut off and the mark is older than everything listed (the thread
// may lie beyond the loaded pages). Dates are kept unchanged; nothing is added.
QMap<QString, QDateTime> kept(const QMap<QString, QDateTime>& marks, const QList<Item>& items,
                              bool cutOff);

} // namespace DoneMarks

} // namespace pellans
