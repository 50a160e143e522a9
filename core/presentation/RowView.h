#pragma once

#include "core/model/Item.h"
#include "core/model/Pellan.h"
#include "core/presentation/FinishedRowView.h"
#include "core/presentation/ItemRowView.h"
#include "core/presentation/ThreadRowView.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <array>
#include <string_view>
#include <utility>
#include <variant>

namespace pellans {

// A row of a Pellan view: an item row, a notification-thread row or a finished row.
class RowView {
public:
    // The case order is each case's index in comparing and hashing.
    using Value = std::variant<ItemRowView, ThreadRowView, FinishedRowView>;

    RowView(ItemRowView row)
        : value_(std::move(row)) {}
    RowView(ThreadRowView row)
        : value_(std::move(row)) {}
    RowView(FinishedRowView row)
        : value_(std::move(row)) {}
    // The row of a listed item: a thread row on the notifications Pellan, an item row on
    // every other.
    RowView(const Pellan& pellan, const Item& item, const QDateTime& now);

    const Value& value() const noexcept { return value_; }
    const ItemRowView* asItem() const { return std::get_if<ItemRowView>(&value_); }
    const ThreadRowView* asThread() const { return std::get_if<ThreadRowView>(&value_); }
    const FinishedRowView* asFinished() const { return std::get_if<FinishedRowView>(&value_); }

    const QString& id() const;
    const RowTime& time() const;

    friend bool operator==(const RowView&, const RowView&) = default;

private:
    Value value_;
};

size_t qHash(const RowView& row, size_t seed = 0) noexcept;

// The rows of one day band of a Pellan view.
struct DateGroup {
    // Raw texts (the headings shown) through enumText / enumFromText; all cases through
    // enumCases.
    enum class Heading { today, yesterday, thisWeek, older };

    Heading heading = Heading::today;
    // In the order they were given.
    QList<RowView> rows;

    // Splits rows into day bands by calendar days in `zone` between each row's day and the
    // day of `now`: today (also for rows dated after today), yesterday, this week (2 to 6
    // days back), older. Only bands that get rows, in that fixed order; rows keep their order.
    static QList<DateGroup> group(const QList<RowView>& rows, const QDateTime& now,
                                  const QTimeZone& zone);

    friend bool operator==(const DateGroup&, const DateGroup&) = default;
};

template <>
struct EnumTexts<DateGroup::Heading> {
    using H = DateGroup::Heading;
    static constexpr std::array<std::pair<H, std::u16string_view>, 4> table{{
        {H::today, u"Today"},
        {H::yesterday, u"Yesterday"},
        {H::thisWeek, u"This week"},
        {H::older, u"Older"},
    }};
};

size_t qHash(DateGroup::Heading heading, size_t seed = 0) noexcept;
size_t qHash(const DateGroup& group, size_t seed = 0) noexcept;

} // namespace pellans
