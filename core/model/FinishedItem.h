#pragma once

#include "core/model/Item.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>

namespace pellans {

// An item of a Pellan's list that was merged or closed lately. Its identity is its URL.
struct FinishedItem {
    enum class State { merged, closed };

    Url url;
    QString repository;
    std::optional<qint64> number;
    QString title;
    State state = State::closed;
    QDateTime finishedAt;
    std::optional<CloseReason> closeReason;

    const Url& id() const { return url; }

    friend bool operator==(const FinishedItem&, const FinishedItem&) = default;
};

template <>
struct EnumTexts<FinishedItem::State> {
    static constexpr std::array<std::pair<FinishedItem::State, std::u16string_view>, 2> table{{
        {FinishedItem::State::merged, u"merged"},
        {FinishedItem::State::closed, u"closed"},
    }};
};

// An item that left a list and is still to be looked up, to learn whether it finished.
struct PendingLookup {
    Url url;
    QDateTime leftAt;
    friend bool operator==(const PendingLookup&, const PendingLookup&) = default;
};

// Per URL, the finish time of the finished item the user last saw.
using SeenFinishedMap = QMap<Url, QDateTime>;

template <>
struct JsonCodec<FinishedItem> {
    static QJsonValue encode(const FinishedItem& value);
    static FinishedItem decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<PendingLookup> {
    static QJsonValue encode(const PendingLookup& value);
    static PendingLookup decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
