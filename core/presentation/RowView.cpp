/*
 * Gives RowView its constructor for listed items and uniform accessors over its variant of row
 * kinds, and splits rows into the day bands of a Pellan view. id and time read the field of the
 * same name from whichever row type is held, so every case of the variant must have both fields.
 * DateGroup::group places each row by time().at, compared as local calendar dates in the given
 * zone.
 */
#include "core/presentation/RowView.h"

#include "core/presentation/ValueHash.h"

namespace pellans {

RowView::RowView(const Pellan& pellan, const Item& item, const QDateTime& now)
    : value_(pellan.id == Pellan::notifications().id
                 ? Value(ThreadRowView::make(item, now))
                 : Value(ItemRowView::make(item, pellan.canDismiss, now))) {}

const QString& RowView::id() const {
    return std::visit([](const auto& row) -> const QString& { return row.id; }, value_);
}

const RowTime& RowView::time() const {
    return std::visit([](const auto& row) -> const RowTime& { return row.time; }, value_);
}

size_t qHash(const RowView& row, size_t seed) noexcept {
    ValueHash hash(seed);
    // The index of the held case goes in first, so two cases whose payloads hash alike still hash
    // apart.
    hash(row.value().index());
    std::visit([&hash](const auto& payload) { hash(payload); }, row.value());
    return hash.value();
}

QList<DateGroup> DateGroup::group(const QList<RowView>& rows, const QDateTime& now,
                                  const QTimeZone& zone) {
    constexpr std::size_t bandCount = 4;
    std::array<QList<RowView>, bandCount> bands;
    // Whole calendar days between local dates, so a day of 23 or 25 hours at a change of
    // daylight-saving time still counts as one.
    const QDate today = now.toTimeZone(zone).date();
    for (const RowView& row : rows) {
        const QDate day = row.time().at.toTimeZone(zone).date();
        // An instant the calendar cannot place counts as today.
        const qint64 days = today.isValid() && day.isValid() ? day.daysTo(today) : 0;
        Heading heading = Heading::today;
        if (days >= 7)
            heading = Heading::older;
        else if (days >= 2)
            heading = Heading::thisWeek;
        else if (days == 1)
            heading = Heading::yesterday;
        // The band index is the heading's enum value, so bandCount must match the number of
        // Heading cases.
        bands[std::size_t(heading)].append(row);
    }
    QList<DateGroup> groups;
    for (const Heading heading : enumCases<Heading>()) {
        QList<RowView>& band = bands[std::size_t(heading)];
        // Moving the band out is sound because the bands array is not read again.
        if (!band.isEmpty())
            groups.append(DateGroup{heading, std::move(band)});
    }
    return groups;
}

size_t qHash(DateGroup::Heading heading, size_t seed) noexcept {
    return ::qHash(enumText(heading), seed);
}

size_t qHash(const DateGroup& group, size_t seed) noexcept {
    return ValueHash(seed)(enumText(group.heading))(group.rows).value();
}

} // namespace pellans
