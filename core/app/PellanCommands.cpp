/*
 * Edits the stored Pellan list. Each edit loads the whole list, changes switches or order in
 * memory, then saves the whole list back. The PellanCommands methods only pass their store on to
 * free coroutines that keep their own reference to it. moved reorders the list as a pure function,
 * translating offsets that count one source's Pellans into indices of the full list.
 */
#include "core/app/PellanCommands.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace pellans {

namespace {

// The list after the move, with every index counted in the full list.
QList<Pellan> moved(QList<Pellan> pellans, const std::set<qint64>& fromOffsets, qint64 toOffset,
                    SourceName among) {
    // Full-list indices of the source's Pellans, in order.
    QList<qsizetype> positions;
    // Records the full-list index of each Pellan of the source, so an offset among that source's
    // Pellans can be mapped to a real index.
    for (qsizetype index = 0; index < pellans.size(); ++index) {
        if (pellans[index].source == among)
            positions.append(index);
    }
    const qsizetype count = positions.size();

    QList<qsizetype> moving; // ascending, as the set is
    // Offsets outside 0 to count-1 are dropped. For example, with 3 Pellans of the source, offset
    // 5 selects nothing.
    for (const qint64 offset : fromOffsets) {
        if (offset >= 0 && offset < count)
            moving.append(positions[offset]);
    }

    // Target is the full-list index of the gap. Past the last source Pellan, it is the gap right
    // after that Pellan; with no Pellans of the source, it is the end of the list. For example,
    // positions [1,3,4] with toOffset 9 give target 5.
    const qint64 destination = std::max<qint64>(toOffset, 0);
    qsizetype target = pellans.size();
    if (destination < count)
        target = positions[destination];
    else if (count > 0)
        target = positions[count - 1] + 1;

    QList<Pellan> staying;
    QList<Pellan> movingPellans;
    for (qsizetype index = 0; index < pellans.size(); ++index) {
        if (moving.contains(index))
            movingPellans.append(std::move(pellans[index]));
        else
            staying.append(std::move(pellans[index]));
    }
    // Taking the moving Pellans out shifts the target left by the number that sat before it. For
    // example, in a list of 6 with positions [1,3,4], moving offset 0 to offset 2 gives target 4
    // and before 1, so at is 3: the block lands between former indices 3 and 4.
    const qsizetype before = std::count_if(moving.cbegin(), moving.cend(),
                                           [&](qsizetype index) { return index < target; });
    const qsizetype at = std::clamp<qsizetype>(target - before, 0, staying.size());

    // The moving Pellans go in as one block in their original relative order.
    QList<Pellan> result = staying.first(at);
    result.append(movingPellans);
    result.append(staying.sliced(at));
    return result;
}

} // namespace

// The edits run as free coroutines holding their own reference to the store, so that the
// short-lived PellanCommands that started one may go away while it is suspended.

QCoro::Task<void> switchOnAllIn(std::shared_ptr<Store> store, SourceName source) {
    QList<Pellan> pellans = co_await store->pellans();
    for (Pellan& pellan : pellans) {
        if (pellan.source == source)
            pellan.switchedOff = false;
    }
    co_await store->setPellans(std::move(pellans));
}

QCoro::Task<void> switchPellanIn(std::shared_ptr<Store> store, QString pellanId, bool on) {
    QList<Pellan> pellans = co_await store->pellans();
    for (Pellan& pellan : pellans) {
        // The loop does not stop at the first match, so every Pellan with the id is switched.
        if (pellan.id == pellanId)
            pellan.switchedOff = !on;
    }
    co_await store->setPellans(std::move(pellans));
}

QCoro::Task<void> moveIn(std::shared_ptr<Store> store, std::set<qint64> fromOffsets,
                         qint64 toOffset, SourceName among) {
    QList<Pellan> pellans = co_await store->pellans();
    QList<Pellan> edited = moved(std::move(pellans), fromOffsets, toOffset, among);
    co_await store->setPellans(std::move(edited));
}

PellanCommands::PellanCommands(std::shared_ptr<Store> store)
    : store_(std::move(store)) {}

QCoro::Task<void> PellanCommands::switchOnAll(SourceName source) {
    return switchOnAllIn(store_, source);
}

QCoro::Task<void> PellanCommands::switchPellan(QString pellanId, bool on) {
    return switchPellanIn(store_, std::move(pellanId), on);
}

QCoro::Task<void> PellanCommands::move(std::set<qint64> fromOffsets, qint64 toOffset,
                                       SourceName among) {
    return moveIn(store_, std::move(fromOffsets), toOffset, among);
}

} // namespace pellans
