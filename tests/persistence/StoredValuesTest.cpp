/*
 * Checks that stored values survive JSON and the in-memory stores. A notification thread and a
 * notifications poll are written with toJson and read back with fromJson. An older poll that lacks
 * its newer members still decodes but never counts as current, while a poll missing a required
 * member throws DecodeError. isCurrent is tested against the first-page address and the poll's
 * version. The memory stores for polls and tokens are read more than once and emptied by setting
 * absent, and a legacy record is decoded with its optional, unknown and required members.
 */
#include "core/github/MemoryNotificationsStore.h"
#include "core/model/NotificationThread.h"
#include "core/persistence/LegacyPellan.h"
#include "core/persistence/MemoryTokenStore.h"
#include "core/persistence/Store.h"

#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::json;

namespace storedvaluestest {

// A thread with only its required members given; every optional is nullopt so the JSON test can
// show that absent fields leave no key behind.
NotificationThread bareThread() {
    return NotificationThread{u"1"_s,
                              u"mention"_s,
                              test::date("2024-05-01T10:00:00Z"),
                              std::nullopt,
                              u"Fix it"_s,
                              u"o/r"_s,
                              std::nullopt,
                              ItemKind::other,
                              std::nullopt,
                              std::nullopt,
                              Url(u"https://github.com/o/r"_s)};
}

// Two threads, one filled in as pull request 12 and one bare, under firstPage; the poll's members
// follow the aggregate's order, so a new NotificationsPoll member must be placed in this list too.
NotificationsPoll currentPoll(const Url& firstPage) {
    NotificationThread thread = bareThread();
    thread.unread = true;
    thread.repositoryOwner = Author{u"o"_s, Url(u"https://avatars.githubusercontent.com/u/1"_s)};
    thread.kind = ItemKind::pullRequest;
    thread.subjectType = u"PullRequest"_s;
    thread.number = 12;
    thread.url = Url(u"https://github.com/o/r/pull/12"_s);
    return NotificationsPoll{{thread, bareThread()},
                             firstPage,
                             2,
                             QList<qint64>{2},
                             true,
                             test::date("2024-05-01T10:00:00Z"),
                             test::date("2024-05-01T10:01:00Z")};
}

TEST(NotificationThreadJson, LeavesAbsentFieldsOutAndReadsThemBackAbsent) {
    const NotificationThread thread = bareThread();
    // The nullopt members are left out entirely rather than written as null.
    EXPECT_EQ(
        compact(toJson(thread)),
        R"({"id":"1","kind":"other","reason":"mention","repository":"o/r","title":"Fix it","updatedAt":"2024-05-01T10:00:00Z","url":"https://github.com/o/r"})");
    EXPECT_EQ(fromJson<NotificationThread>(toJson(thread)), thread);
}

TEST(NotificationsPollJson, RoundTripsAndFailsWithoutItsRequiredMembers) {
    const Url first(u"https://api.github.com/notifications?all=true&per_page=50"_s);
    const NotificationsPoll poll = currentPoll(first);
    EXPECT_EQ(fromJson<NotificationsPoll>(toJson(poll)), poll);

    // An older poll without address, version, page sizes and fetch time still reads.
    const NotificationsPoll old = fromJson<NotificationsPoll>(
        json(R"({"threads":[],"cutOff":false,"nextPollAt":"2024-05-01T10:01:00Z"})"));
    // A missing pageSizes reads back as nullopt, and a poll with no url or version cannot be
    // current for any first page.
    EXPECT_EQ(old.pageSizes, std::nullopt);
    EXPECT_FALSE(old.isCurrent(first));

    // Each text lacks one required member: threads, cutOff, nextPollAt, and in the last a thread
    // missing its own required fields; streaming the text names the failing case.
    for (const char* text :
         {R"({"cutOff":false,"nextPollAt":"2024-05-01T10:01:00Z"})",
          R"({"threads":[],"nextPollAt":"2024-05-01T10:01:00Z"})",
          R"({"threads":[],"cutOff":false})",
          R"({"threads":[{"id":"1"}],"cutOff":false,"nextPollAt":"2024-05-01T10:01:00Z"})"})
        EXPECT_THROW(fromJson<NotificationsPoll>(json(text)), DecodeError) << text;
}

TEST(NotificationsPoll, IsCurrentOnlyForTheFirstPageInTheCurrentForm) {
    const Url first(u"https://api.github.com/notifications?all=true&per_page=50"_s);
    NotificationsPoll poll = currentPoll(first);
    EXPECT_TRUE(poll.isCurrent(first));
    // Any version other than the one currentPoll gives makes the poll stale.
    poll.version = 1;
    EXPECT_FALSE(poll.isCurrent(first));
    // Rebuilding before each change keeps every check down to a single difference from a current
    // poll.
    poll = currentPoll(first);
    // The same endpoint without per_page=50 is not the first page, so it does not match.
    poll.url = Url(u"https://api.github.com/notifications?all=true"_s);
    EXPECT_FALSE(poll.isCurrent(first));
    poll.url.reset();
    EXPECT_FALSE(poll.isCurrent(first));
    poll = currentPoll(first);
    poll.version.reset();
    EXPECT_FALSE(poll.isCurrent(first));
}

TEST(MemoryNotificationsStore, KeepsWhatWasSetLast) {
    const NotificationsPoll poll = currentPoll(Url(u"https://api.github.com/n"_s));
    MemoryNotificationsStore store(poll);
    EXPECT_EQ(test::run(store.notificationsPoll()), poll);
    EXPECT_EQ(test::run(store.notificationsPoll()), poll); // reading keeps it
    // Setting absent empties the store rather than being ignored.
    test::run(store.setNotificationsPoll(std::nullopt));
    EXPECT_EQ(test::run(store.notificationsPoll()), std::nullopt);
}

TEST(MemoryTokenStore, ReadsWhatWasSetAndDeletesWithAbsent) {
    MemoryTokenStore store;
    EXPECT_EQ(test::run(store.token()), std::nullopt);
    // Clearing a store that holds nothing is accepted before the first write.
    test::run(store.setToken(std::nullopt));
    test::run(store.setToken(u"secret"_s));
    EXPECT_EQ(test::run(store.token()), u"secret"_s);
    EXPECT_EQ(test::run(store.token()), u"secret"_s); // reading keeps it
    test::run(store.setToken(std::nullopt));
    EXPECT_EQ(test::run(store.token()), std::nullopt);
}

TEST(LegacyPellanJson, ReadsOptionalMembersAndNeedsTheRequiredOnes) {
    // The unknown "x" member is skipped on read and is not written back by toJson.
    const LegacyPellan pellan = fromJson<LegacyPellan>(
        json(R"({"id":"a","name":"Mine","query":"is:open","switchedOff":true,"x":1})"));
    EXPECT_EQ(pellan, (LegacyPellan{u"a"_s, u"Mine"_s, u"is:open"_s, std::nullopt, std::nullopt,
                                    true, std::nullopt, std::nullopt}));
    EXPECT_EQ(compact(toJson(pellan)),
              R"({"id":"a","name":"Mine","query":"is:open","switchedOff":true})");
    // Without query the record cannot be decoded, though id and name are present.
    EXPECT_THROW(fromJson<LegacyPellan>(json(R"({"id":"a","name":"Mine"})")), DecodeError);
}

} // namespace storedvaluestest
