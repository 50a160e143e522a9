/*
 * Checks how RowView wraps one of several row kinds and how DateGroup::group sorts finished rows
 * into Today, Yesterday, This week and Older bands. Thread and item rows come from the shared
 * gitHubItem fixture. Finished rows come from rowAt here, where only the date and the title vary.
 * The bands helper flattens a grouping into heading and title pairs, so one EXPECT_EQ compares the
 * whole outcome, order included. Each grouping call passes its own current instant and zone, so
 * every expectation is judged against a fixed clock and calendar.
 */
#include "core/presentation/RowView.h"

#include "tests/presentation/RowFixtures.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::date;
using test::gitHubItem;
using test::rowNow;
using Heading = DateGroup::Heading;

namespace rowviewtest {

// The pellan, not the item, picks the row kind. The same item gives a thread row under
// notifications, keyed by its thread id and timed as Notified. Under the pull-request pellan it
// gives an item row timed as Updated.
TEST(RowView, NotificationsPellanMakesThreadRows) {
    Item item = gitHubItem(ItemKind::pullRequest);
    item.threadId = u"42"_s;
    const RowView thread(Pellan::notifications(), item, rowNow());
    ASSERT_NE(thread.asThread(), nullptr);
    // The wrapped value must equal what the kind's own make builds from the same inputs, so
    // RowView adds nothing of its own to the row.
    EXPECT_EQ(*thread.asThread(), ThreadRowView::make(item, rowNow()));
    EXPECT_EQ(thread.id(), u"42"_s);
    EXPECT_EQ(thread.time().label, u"Notified"_s);

    const RowView listed(Pellan::pullRequests(), item, rowNow());
    ASSERT_NE(listed.asItem(), nullptr);
    EXPECT_EQ(*listed.asItem(),
              ItemRowView::make(item, Pellan::pullRequests().canDismiss, rowNow()));
    EXPECT_EQ(listed.time().label, u"Updated"_s);
    EXPECT_NE(thread, listed);

    // The third element rebuilds the thread row from the same inputs, so it must compare and hash
    // equal to the first; the set therefore holds two rows, not three.
    const QSet<RowView> rows{thread, listed, RowView(Pellan::notifications(), item, rowNow())};
    EXPECT_EQ(rows.size(), 2);
}

// A finished row dated at `at`, named by its title.
RowView rowAt(const QDateTime& at, const QString& name = u"row"_s) {
    FinishedItem item{Url(u"https://github.com/octo/api/pull/1"_s),
                      u"octo/api"_s,
                      1,
                      name,
                      FinishedItem::State::merged,
                      at,
                      std::nullopt};
    return RowView(FinishedRowView(item, at));
}

// asFinished is dereferenced without a check, so every row handed in must be a finished row, as
// rowAt makes them.
QList<std::pair<Heading, QStringList>> bands(const QList<DateGroup>& groups) {
    QList<std::pair<Heading, QStringList>> result;
    for (const DateGroup& group : groups) {
        QStringList titles;
        for (const RowView& row : group.rows)
            titles.append(row.asFinished()->title);
        result.append({group.heading, titles});
    }
    return result;
}

using Bands = QList<std::pair<Heading, QStringList>>;

// Grouped at one minute past midnight UTC, a row at midnight is already Today and one at 23:59 the
// night before is Yesterday. Rows dated after now and a row with a null QDateTime are both
// expected under Today. With now on day D, rows two and six days back (D-2, D-6) are This week,
// and one second before the end of D-7 is Older.
TEST(DateGroup, BandsByCalendarDay) {
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime justAfterMidnight = date("2024-05-08T00:01:00Z");
    const QList<RowView> rows{
        rowAt(date("2024-05-07T23:59:00Z"), u"lastMinuteOfYesterday"_s),
        rowAt(date("2024-05-08T00:00:00Z"), u"midnight"_s),
        rowAt(date("2024-05-09T09:00:00Z"), u"tomorrow"_s),
        rowAt(date("2024-05-02T12:00:00Z"), u"sixDaysBack"_s),
        rowAt(date("2024-05-01T23:59:59Z"), u"sevenDaysBack"_s),
        rowAt(date("2024-05-06T00:00:00Z"), u"twoDaysBack"_s),
        rowAt(QDateTime(), u"noInstant"_s),
    };
    EXPECT_EQ(bands(DateGroup::group(rows, justAfterMidnight, utc)),
              (Bands{{Heading::today, {u"midnight"_s, u"tomorrow"_s, u"noInstant"_s}},
                     {Heading::yesterday, {u"lastMinuteOfYesterday"_s}},
                     {Heading::thisWeek, {u"sixDaysBack"_s, u"twoDaysBack"_s}},
                     {Heading::older, {u"sevenDaysBack"_s}}}));

    // The calendar day decides, not elapsed time. A row from 00:01 seen at 23:59 the same day is
    // nearly 24 hours old and still Today.
    const QList<RowView> earlyToday{rowAt(date("2024-05-08T00:01:00Z"), u"early"_s)};
    EXPECT_EQ(bands(DateGroup::group(earlyToday, date("2024-05-08T23:59:00Z"), utc)),
              (Bands{{Heading::today, {u"early"_s}}}));
}

TEST(DateGroup, KeepsGivenOrderAndLeavesOutEmptyBands) {
    const QDateTime now = date("2024-05-15T12:00:00Z");
    // An empty input gives no groups at all, not four empty ones.
    EXPECT_TRUE(DateGroup::group({}, now, QTimeZone::utc()).isEmpty());
    const QList<RowView> rows{
        rowAt(date("2024-05-01T12:00:00Z"), u"A"_s), rowAt(date("2024-05-15T08:00:00Z"), u"B"_s),
        rowAt(date("2024-04-01T12:00:00Z"), u"C"_s), rowAt(date("2024-05-15T11:00:00Z"), u"D"_s)};
    // Bands come out in heading order whatever the input order: A (older) comes first in the
    // input, yet Today leads. Inside a band, rows keep their input order: B before D, A before C.
    // Bands with no rows are left out.
    EXPECT_EQ(bands(DateGroup::group(rows, now, QTimeZone::utc())),
              (Bands{{Heading::today, {u"B"_s, u"D"_s}}, {Heading::older, {u"A"_s, u"C"_s}}}));
    // Here the missing band, This week, lies between two filled ones, so empty bands are left out
    // in the middle too, not only at the ends.
    const QList<RowView> twoBands{rowAt(date("2024-05-14T12:00:00Z"), u"Y"_s),
                                  rowAt(date("2024-05-01T12:00:00Z"), u"O"_s)};
    EXPECT_EQ(bands(DateGroup::group(twoBands, now, QTimeZone::utc())),
              (Bands{{Heading::yesterday, {u"Y"_s}}, {Heading::older, {u"O"_s}}}));
}

// A rule that divided elapsed hours by 24 would fail here. The 23-hour gap would give zero days,
// hence Today, and the 167-hour gap six days, hence This week. Counting calendar days in the zone
// gives Yesterday and Older.
TEST(DateGroup, CountsCalendarDaysAcrossDaylightSavingChanges) {
    const QTimeZone berlin("Europe/Berlin");
    // Without zone data no case can be judged, so the test stops here rather than failing every
    // row.
    ASSERT_TRUE(berlin.isValid()) << "the time-zone database has no Europe/Berlin";
    struct Row {
        const char* name;
        const char* at;
        const char* now;
        Heading heading;
    };
    // Berlin's clocks go forward on 31 March 2024 (a 23-hour day) and back on 27 October
    // (a 25-hour day).
    const Row rows[] = {
        // 31 March 00:30 CET to 1 April 00:30 CEST: 23 hours, the previous calendar day.
        {"springPreviousDay", "2024-03-30T23:30:00Z", "2024-03-31T22:30:00Z", Heading::yesterday},
        // 27 March 00:30 CET to 3 April 00:30 CEST: 167 hours, seven calendar days.
        {"springSevenDays", "2024-03-26T23:30:00Z", "2024-04-02T22:30:00Z", Heading::older},
        // 27 October 00:30 CEST to 28 October 00:30 CET: 25 hours, the previous calendar day.
        {"autumnPreviousDay", "2024-10-26T22:30:00Z", "2024-10-27T23:30:00Z", Heading::yesterday},
        // 26 October 23:50 CEST to 2 November 00:10 CET: 6 days and 1 hour, seven calendar days.
        {"autumnSevenDays", "2024-10-26T21:50:00Z", "2024-11-01T23:10:00Z", Heading::older},
        // 27 October 23:30 CET to 28 October 00:10 CET: 40 minutes, the previous calendar day.
        {"autumnJustBeforeMidnight", "2024-10-27T22:30:00Z", "2024-10-27T23:10:00Z",
         Heading::yesterday},
    };
    for (const Row& row : rows) {
        // All cases share one loop, so the trace names the case behind any failure.
        SCOPED_TRACE(row.name);
        const QList<DateGroup> groups =
            DateGroup::group({rowAt(date(row.at))}, date(row.now), berlin);
        // A single row must give exactly one band, which also keeps groups[0] in range.
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0].heading, row.heading);
    }
}

TEST(DateGroup, UsesOnlyTheZoneItIsGiven) {
    // 23:00 in Berlin on 30 April, grouped at 00:30 in Berlin on 1 May; both 30 April in UTC.
    const QList<RowView> rows{rowAt(date("2024-04-30T21:00:00Z"))};
    // The row is an hour and a half before now. Whether that span crosses midnight depends only on
    // the zone passed to group.
    const QDateTime now = date("2024-04-30T22:30:00Z");
    EXPECT_EQ(DateGroup::group(rows, now, QTimeZone("Europe/Berlin"))[0].heading,
              Heading::yesterday);
    EXPECT_EQ(DateGroup::group(rows, now, QTimeZone::utc())[0].heading, Heading::today);
}

// enumFromText matches the display text case-sensitively, so lower case gives nullopt. enumCases
// lists the headings in the same order the bands come out.
TEST(DateGroup, HeadingsFromTheirExactText) {
    EXPECT_EQ(enumFromText<Heading>(u"This week"), Heading::thisWeek);
    EXPECT_EQ(enumFromText<Heading>(u"this week"), std::nullopt);
    const auto cases = enumCases<Heading>();
    EXPECT_EQ(
        (QList<Heading>(cases.begin(), cases.end())),
        (QList<Heading>{Heading::today, Heading::yesterday, Heading::thisWeek, Heading::older}));
    EXPECT_EQ(enumText(Heading::older), u"Older"_s);
}

} // namespace rowviewtest
