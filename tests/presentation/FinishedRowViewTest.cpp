/*
 * Checks FinishedRowView, the row shown for a merged or closed item, built from a FinishedItem and
 * the clock. The finished helper fixes one item five minutes old and varies only its state and
 * close reason. Tests compare the whole row, or its status, time label, reference, id and spoken
 * label.
 */
#include "core/presentation/FinishedRowView.h"

#include "tests/presentation/RowFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::rowNow;

namespace finishedrowviewtest {

// Number 12 on repository octo/api yields the short reference api#12 and the full octo/api#12.
FinishedItem finished(FinishedItem::State state, std::optional<CloseReason> reason) {
    return FinishedItem{Url(u"https://github.com/octo/api/pull/12"_s),
                        u"octo/api"_s,
                        12,
                        u"Speed up the parser"_s,
                        state,
                        test::fiveMinutesAgo(),
                        reason};
}

TEST(FinishedRowView, MergedFiveMinutesAgo) {
    const FinishedItem item = finished(FinishedItem::State::merged, std::nullopt);
    const FinishedRowView row(item, rowNow());
    EXPECT_EQ(row, (FinishedRowView{item.url.text(), item.url, u"Speed up the parser"_s,
                                    RowReference{u"api#12"_s, u"octo/api#12"_s},
                                    RowTime{item.finishedAt, u"5m"_s, u"Merged"_s},
                                    RowStatus{u"Merged"_s, StatusTone::merged, std::nullopt},
                                    u"Speed up the parser, octo/api#12, Merged 5m ago"_s}));
}

// A close reason, when present, decides the text and tone over the state, so a merged item marked
// duplicate reads Duplicate in neutral tone. With no reason, merged reads Merged in merged tone
// and closed reads Closed in bad tone. The status text is also the time label.
TEST(FinishedRowView, OutcomeFromTheCloseReasonFirst) {
    using S = FinishedItem::State;
    struct Row {
        S state;
        std::optional<CloseReason> reason;
        QString text;
        StatusTone tone;
    };
    const Row rows[] = {
        {S::closed, CloseReason::completed, u"Completed"_s, StatusTone::merged},
        {S::closed, CloseReason::notPlanned, u"Not planned"_s, StatusTone::neutral},
        {S::merged, CloseReason::duplicate, u"Duplicate"_s, StatusTone::neutral},
        {S::closed, CloseReason::duplicate, u"Duplicate"_s, StatusTone::neutral},
        {S::merged, std::nullopt, u"Merged"_s, StatusTone::merged},
        {S::closed, std::nullopt, u"Closed"_s, StatusTone::bad},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const FinishedRowView view(finished(row.state, row.reason), rowNow());
        EXPECT_EQ(view.status, (RowStatus{row.text, row.tone, std::nullopt}));
        EXPECT_EQ(view.time.label, row.text);
    }
}

// Both finish times read now, and the spoken label says "just now" rather than an age with "ago".
// Without a number the reference is the repository alone. The id does not change with the number
// or the state.
TEST(FinishedRowView, RecentOrFutureFinishReadsJustNow) {
    FinishedItem item = finished(FinishedItem::State::closed, std::nullopt);
    item.number.reset();
    for (const char* at : {"2024-05-01T11:59:30Z", "2024-05-01T12:30:00Z"}) {
        item.finishedAt = test::date(at);
        const FinishedRowView row(item, rowNow());
        EXPECT_EQ(row.time.age, u"now"_s);
        EXPECT_EQ(row.reference, (RowReference{u"api"_s, u"octo/api"_s}));
        EXPECT_EQ(row.spokenLabel, u"Speed up the parser, octo/api, Closed just now"_s);
        EXPECT_EQ(row.id, FinishedRowView(finished(FinishedItem::State::merged, {}), rowNow()).id);
    }
}

} // namespace finishedrowviewtest
