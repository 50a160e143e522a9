#pragma once

#include "core/model/Pellan.h"
#include "core/persistence/Store.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <set>

namespace pellans {

// The edits of the stored Pellan list. Each loads the whole list once, changes only the
// order or the switches, and saves the whole list once, also when nothing changed. There is
// no lock: callers run each edit on the engine's work chain so that two edits never overlap.
// Store failures reach the caller unchanged; a failed load saves nothing.
class PellanCommands {
public:
    explicit PellanCommands(std::shared_ptr<Store> store);

    // Switches on every Pellan of the source; the order stays.
    QCoro::Task<void> switchOnAll(SourceName source);

    // Switches the Pellan with this exact id on or off; an unknown id changes nothing.
    QCoro::Task<void> switchPellan(QString pellanId, bool on);

    // Moves the Pellans at `fromOffsets` among the Pellans of source `among` to the gap
    // before the one at `toOffset`, as a list view's drag-to-reorder reports it: offsets
    // count only that source's Pellans, before the move, and an offset at or past their
    // number means after the last one. Offsets outside the source's Pellans are ignored and
    // a negative destination counts as 0. Pellans of the other source keep their order.
    QCoro::Task<void> move(std::set<qint64> fromOffsets, qint64 toOffset, SourceName among);

private:
    std::shared_ptr<Store> store_;
};

// The same edits as coroutines that hold their own reference to the store, so that whoever
// started one may go away while it is suspended.
QCoro::Task<void> switchOnAllIn(std::shared_ptr<Store> store, SourceName source);
QCoro::Task<void> switchPellanIn(std::shared_ptr<Store> store, QString pellanId, bool on);
QCoro::Task<void> moveIn(std::shared_ptr<Store> store, std::set<qint64> fromOffsets,
                         qint64 toOffset, SourceName among);

} // namespace pellans
