#pragma once

#include "core/model/FinishedItem.h"
#include "core/model/Item.h"
#include "core/model/Pellan.h"
#include "core/model/SourceResults.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace pellans {

// What the system keeps for one Pellan between refreshes.
struct PellanState {
    // The items as last fetched and merged, in list order.
    QList<Item> items;
    // When the items were last fetched successfully.
    std::optional<QDateTime> refreshedAt;
    // Why the list is incomplete; absent when it is complete.
    std::optional<CutOff> cutOff;
    // How many pages of Item::perPellan items the list was fetched with.
    qint64 pages = 1;
    // How the last refresh failed; absent after a success.
    std::optional<SourceFailure> failure;
    // The search texts the items were fetched with.
    std::optional<QList<QString>> queries;
    // The kind of search the items were fetched with.
    PellanKind kind = PellanKind::pullRequests;
    QList<FinishedItem> finished;
    QList<PendingLookup> pending;

    // The finished list of every state, in the map's order.
    static QList<QList<FinishedItem>> allFinished(const QMap<QString, PellanState>& states);

    friend bool operator==(const PellanState&, const PellanState&) = default;
};

// The states of the Pellans by Pellan identifier.
using PellanStates = QMap<QString, PellanState>;

// Reading is tolerant: every member but "items" may be missing, and "cutOff" also takes
// the boolean of earlier files (true: more can be loaded).
template <>
struct JsonCodec<PellanState> {
    static QJsonValue encode(const PellanState& value);
    static PellanState decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
