/*
 * Tests DoneMarks::kept, which takes a map of done marks (thread id to a time), the freshly listed
 * items and a cutOff flag, and returns the marks that survive. A parameterised table tries one
 * mark on thread "1" against lists where that thread is or isn't listed, with and without cutOff,
 * and expects either the whole map or an empty one. The rows show that a listed thread keeps its
 * mark while its first item is not newer than the mark. An unlisted thread keeps its mark only
 * when the list was cut off and the mark is strictly older than the earliest item, threadless
 * items included.
 */
#include "core/github/DoneMarks.h"
#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::date;

namespace donemarkstest {

using pellans::test::PrintTo;

// Every item gets the same URL; only the thread id and update time differ between rows.
Item listed(std::optional<QString> threadId, const char* updatedAt) {
    Item item;
    item.url = Url(u"https://github.com/o/r/issues/1"_s);
    item.threadId = std::move(threadId);
    item.updatedAt = date(updatedAt);
    return item;
}

// One row: the listed items, whether the list was cut off, when thread "1" was marked, and whether
// that mark should survive.
struct MarkCase {
    const char* name;
    QList<Item> items;
    bool cutOff;
    const char* markedAt; // the mark of thread "1"
    bool kept;
};

class PrunesDoneMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(PrunesDoneMarks, OneMarkAtATime) {
    const MarkCase& c = GetParam();
    const QMap<QString, QDateTime> marks{{u"1"_s, date(c.markedAt)}};
    const auto survivors = DoneMarks::kept(marks, c.items, c.cutOff);
    // With one mark the result is all or nothing, so comparing against the full map or an empty
    // one covers every row.
    EXPECT_EQ(survivors, (c.kept ? marks : QMap<QString, QDateTime>()));
}

// Rows are named through the closing lambda, so a failure names its row. The boundary sits in
// unlistedCutOffEqual: a mark at exactly 10:00:00 against an earliest item of 10:00:00 is dropped,
// while 09:59:59 is kept. In firstOfRepeatedThreadDecides, thread 1 at 10:00 and then 12:00 keeps
// its 11:00 mark because only the 10:00 item counts.
INSTANTIATE_TEST_SUITE_P(
    Marks, PrunesDoneMarks,
    ::testing::Values(
        MarkCase{"listedUnchanged",
                 {listed(u"1"_s, "2024-05-01T10:00:00Z")},
                 false,
                 "2024-05-01T10:00:00Z",
                 true},
        MarkCase{"listedOlder",
                 {listed(u"1"_s, "2024-05-01T09:00:00Z")},
                 false,
                 "2024-05-01T10:00:00Z",
                 true},
        MarkCase{"listedChangedSince",
                 {listed(u"1"_s, "2024-05-01T11:00:00Z")},
                 false,
                 "2024-05-01T10:00:00Z",
                 false},
        MarkCase{"listedChangedSinceCutOff",
                 {listed(u"1"_s, "2024-05-01T11:00:00Z"), listed(u"2"_s, "2024-05-02T00:00:00Z")},
                 true,
                 "2024-05-01T10:00:00Z",
                 false},
        MarkCase{"unlistedNotCutOff",
                 {listed(u"2"_s, "2024-05-01T10:00:00Z")},
                 false,
                 "2020-01-01T00:00:00Z",
                 false},
        MarkCase{"unlistedCutOffOlder",
                 {listed(u"2"_s, "2024-05-01T10:00:00Z")},
                 true,
                 "2024-05-01T09:59:59Z",
                 true},
        MarkCase{"unlistedCutOffEqual",
                 {listed(u"2"_s, "2024-05-01T10:00:00Z")},
                 true,
                 "2024-05-01T10:00:00Z",
                 false},
        MarkCase{"unlistedCutOffNewer",
                 {listed(u"2"_s, "2024-05-01T10:00:00Z")},
                 true,
                 "2024-05-01T10:00:01Z",
                 false},
        MarkCase{"emptyListCutOff", {}, true, "2020-01-01T00:00:00Z", false},
        MarkCase{"emptyListNotCutOff", {}, false, "2020-01-01T00:00:00Z", false},
        // Items without a thread still count toward the earliest date.
        MarkCase{
            "threadlessItemSetsEarliestDropped",
            {listed(std::nullopt, "2024-05-01T09:00:00Z"), listed(u"2"_s, "2024-05-01T10:00:00Z")},
            true,
            "2024-05-01T09:30:00Z",
            false},
        MarkCase{
            "threadlessItemSetsEarliestKept",
            {listed(std::nullopt, "2024-05-01T09:00:00Z"), listed(u"2"_s, "2024-05-01T10:00:00Z")},
            true,
            "2024-05-01T08:59:00Z",
            true},
        // The first item of a thread decides.
        MarkCase{"firstOfRepeatedThreadDecides",
                 {listed(u"1"_s, "2024-05-01T10:00:00Z"), listed(u"1"_s, "2024-05-01T12:00:00Z")},
                 false,
                 "2024-05-01T11:00:00Z",
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty mark map stays empty whatever the list holds.
TEST(DoneMarks, NoMarksGiveNoMarks) {
    EXPECT_TRUE(DoneMarks::kept({}, {listed(u"1"_s, "2024-05-01T10:00:00Z")}, true).isEmpty());
}

} // namespace donemarkstest
