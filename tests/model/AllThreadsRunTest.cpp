/*
 * Checks AllThreadsRun, a bulk action over threads that moves through counting, confirming,
 * sending and ended steps. It covers how a run is written to and read from one flat JSON object,
 * which phase flags and user step each step gives, and the texts built for counts, confirmations,
 * pauses and the status line. The helpers at the top build threads and sending payloads from short
 * literals. Parameterised suites pair a run with its expected compact JSON, a bad input with the
 * DecodeError kind and path it must raise, and a run with its expected status line. Every round
 * trip compares runs with equality, so the equality tests below underpin the JSON tests.
 */
#include "core/model/AllThreadsRun.h"

#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::json;

namespace allthreadsruntest {

using pellans::test::PrintTo;

// Converts to std::string so that gtest failure messages print readable text and results can be
// compared with plain char literals.
std::string s(const QString& text) {
    return text.toStdString();
}

// The date text is parsed by test::date, so it must be a full timestamp with a zone, as in the
// cases below.
CountedThread thread(const char* id, const char* updatedAt, bool unread) {
    return CountedThread{QString::fromUtf8(id), test::date(updatedAt), unread};
}

// Arguments follow the Sending field order: total, answered, failed, pending, pausedUntil,
// countedThrough. The trailing three default to empty, so most cases give only the counts.
AllThreadsRun::Sending sending(qint64 total, qint64 answered, qint64 failed,
                               QList<CountedThread> pending = {},
                               std::optional<QDateTime> pausedUntil = {},
                               std::optional<QDateTime> countedThrough = {}) {
    return {total, answered, failed, std::move(pending), pausedUntil, countedThrough};
}

using Step = AllThreadsRun::Step;

// ---- Stored form ----

struct StoredCase {
    // Becomes the gtest case name through the name lambda of INSTANTIATE_TEST_SUITE_P, so it must
    // be unique and use only identifier characters.
    const char* name;
    AllThreadsRun run;
    const char* json; // compact, sorted keys
};

class AllThreadsRunStored : public testing::TestWithParam<StoredCase> {};

// Each case is checked in both directions. Writing must give exactly the stored text, and reading
// that text must give back an equal run, so a key handled on only one side fails here.
TEST_P(AllThreadsRunStored, WritesFlatObjectAndReadsItBack) {
    const StoredCase& c = GetParam();
    EXPECT_EQ(compact(toJson(c.run)).toStdString(), c.json);
    EXPECT_EQ(fromJson<AllThreadsRun>(json(c.json)), c.run);
}

// The stored form is flat: members used by only one step, such as counted, threads and pending,
// sit beside action and step. unreadOnly is written only when true, and each optional date and
// failure only when set. Counts and lists are written even at zero, as SendingWithoutDates shows
// with pending:[] and failed:0.
INSTANTIATE_TEST_SUITE_P(
    Steps, AllThreadsRunStored,
    testing::Values(
        StoredCase{"CountingFromZero",
                   {AllThreadsAction::done, Step::counting(0), false},
                   R"({"action":"done","counted":0,"step":"counting"})"},
        StoredCase{"CountingPausedUnreadOnly",
                   {AllThreadsAction::unsubscribe,
                    Step::counting(37, test::date("2024-05-01T09:05:00Z")), true},
                   R"({"action":"unsubscribe","counted":37,"pausedUntil":"2024-05-01T09:05:00Z",)"
                   R"("step":"counting","unreadOnly":true})"},
        StoredCase{"Confirming",
                   {AllThreadsAction::done,
                    Step::confirming({thread("1", "2024-04-30T08:00:00Z", true),
                                      thread("2", "2024-04-29T08:00:00Z", false)}),
                    false},
                   R"({"action":"done","step":"confirming","threads":[)"
                   R"({"threadId":"1","unread":true,"updatedAt":"2024-04-30T08:00:00Z"},)"
                   R"({"threadId":"2","unread":false,"updatedAt":"2024-04-29T08:00:00Z"}]})"},
        StoredCase{"ConfirmingNothing",
                   {AllThreadsAction::done, Step::confirming({}), false},
                   R"({"action":"done","step":"confirming","threads":[]})"},
        StoredCase{
            "SendingWithDates",
            {AllThreadsAction::unsubscribe,
             Step::sending(sending(40, 12, 2, {thread("9", "2024-04-30T08:00:00Z", false)},
                                   test::date("2024-05-01T14:00:00Z"),
                                   test::date("2024-04-30T08:00:00Z"))),
             false},
            R"({"action":"unsubscribe","answered":12,"countedThrough":"2024-04-30T08:00:00Z",)"
            R"("failed":2,"pausedUntil":"2024-05-01T14:00:00Z","pending":[)"
            R"({"threadId":"9","unread":false,"updatedAt":"2024-04-30T08:00:00Z"}],)"
            R"("step":"sending","total":40})"},
        StoredCase{"SendingWithoutDates",
                   {AllThreadsAction::done, Step::sending(sending(3, 3, 0)), true},
                   R"({"action":"done","answered":3,"failed":0,"pending":[],"step":"sending",)"
                   R"("total":3,"unreadOnly":true})"},
        StoredCase{"EndedWithFailure",
                   {AllThreadsAction::done, Step::ended(0, 0, SourceFailure::rateLimited), false},
                   R"({"action":"done","failed":0,"failure":"rate-limited","step":"ended",)"
                   R"("total":0})"},
        StoredCase{"EndedWithRefusals",
                   {AllThreadsAction::unsubscribe, Step::ended(40, 2), false},
                   R"({"action":"unsubscribe","failed":2,"step":"ended","total":40})"}),
    [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

// Missing and null members read as their defaults: counts 0, lists empty, flags false, dates and
// failure absent. Only action and step are required, as the failure cases below show.
TEST(AllThreadsRunStored, ReadsMissingAndNullMembersAsTheirDefaults) {
    EXPECT_EQ(fromJson<AllThreadsRun>(json(R"({"action":"done","step":"ended"})")),
              (AllThreadsRun{AllThreadsAction::done, Step::ended(0, 0), false}));
    // Without "total" the sending step counts its pending threads.
    EXPECT_EQ(fromJson<AllThreadsRun>(
                  json(R"({"action":"done","step":"sending","pending":[)"
                       R"({"threadId":"1","unread":true,"updatedAt":"2024-04-30T08:00:00Z"},)"
                       R"({"threadId":"2","unread":true,"updatedAt":"2024-04-30T09:00:00Z"}]})")),
              (AllThreadsRun{AllThreadsAction::done,
                             Step::sending(sending(2, 0, 0,
                                                   {thread("1", "2024-04-30T08:00:00Z", true),
                                                    thread("2", "2024-04-30T09:00:00Z", true)})),
                             false}));
    // A counting step without "counted" starts from 0.
    EXPECT_EQ(fromJson<AllThreadsRun>(json(R"({"action":"unsubscribe","step":"counting"})")),
              (AllThreadsRun{AllThreadsAction::unsubscribe, Step::counting(0), false}));
    // A confirming step without "threads" has an empty list and is not an error.
    EXPECT_EQ(fromJson<AllThreadsRun>(json(R"({"action":"done","step":"confirming"})")),
              (AllThreadsRun{AllThreadsAction::done, Step::confirming({}), false}));
    // Nulls in every optional member at once still give a sending step with zero counts. With
    // pending null there are no pending threads, so the derived total is 0 too.
    EXPECT_EQ(
        fromJson<AllThreadsRun>(json(
            R"({"action":"done","step":"sending","unreadOnly":null,"pausedUntil":null,)"
            R"("pending":null,"total":null,"failed":null,"answered":null,"countedThrough":null})")),
        (AllThreadsRun{AllThreadsAction::done, Step::sending(sending(0, 0, 0)), false}));
    // An explicit false unreadOnly and a null failure read the same as absent ones.
    EXPECT_EQ(fromJson<AllThreadsRun>(
                  json(R"({"action":"done","step":"ended","failure":null,"unreadOnly":false})")),
              (AllThreadsRun{AllThreadsAction::done, Step::ended(0, 0), false}));
}

// The members only one step uses (threads, counted) are not parsed for other steps. Shared members
// such as total, pending, unreadOnly and pausedUntil are always parsed, which is why the failure
// cases below fail on them even when the step ignores them.
TEST(AllThreadsRunStored, IgnoresMembersTheStepDoesNotUse) {
    // "threads" and "counted" mean nothing to an ended run; unknown keys are ignored.
    EXPECT_EQ(fromJson<AllThreadsRun>(json(R"({"action":"done","step":"ended","total":4,)"
                                           R"("threads":"x","counted":"y","extra":1})")),
              (AllThreadsRun{AllThreadsAction::done, Step::ended(4, 0), false}));
    // A pause stored beside an ended step is read but not kept.
    EXPECT_EQ(fromJson<AllThreadsRun>(
                  json(R"({"action":"done","step":"ended","pausedUntil":"2024-05-01T09:05:00Z"})")),
              (AllThreadsRun{AllThreadsAction::done, Step::ended(0, 0), false}));
}

// Describes one input that must fail. path names the member at fault, dotted and indexed as in
// "pending[0].unread", and is empty for the root.
struct BadCase {
    const char* name;
    const char* json;
    DecodeError::Kind kind;
    const char* path;
    const char* description; // empty: not checked
};

class AllThreadsRunStoredFailure : public testing::TestWithParam<BadCase> {};

// The read must throw a DecodeError. ADD_FAILURE records a case that read without throwing, and
// any other exception type escapes and fails the test.
TEST_P(AllThreadsRunStoredFailure, FailsTheWholeRead) {
    const BadCase& c = GetParam();
    try {
        fromJson<AllThreadsRun>(json(c.json));
        ADD_FAILURE() << "read " << c.json;
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(s(error.path()), c.path);
        // Only the step cases pin the description. It ends with the raw value as given, so an
        // empty step gives "No step " with a trailing space.
        if (*c.description) {
            EXPECT_EQ(s(error.description()), c.description);
        }
    }
}

// Kinds split by cause: keyNotFound for an absent required key, valueNotFound for a null required
// value, and typeMismatch for a wrong JSON type. dataCorrupted is for a value of the right type
// that is refused, such as unknown or differently cased enum text, a date without a zone, or a
// fractional count.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AllThreadsRunStoredFailure,
    testing::Values(
        BadCase{"UnknownStep", R"({"action":"done","step":"paused"})",
                DecodeError::Kind::dataCorrupted, "step", "No step paused"},
        BadCase{"EmptyStep", R"({"action":"done","step":""})", DecodeError::Kind::dataCorrupted,
                "step", "No step "},
        BadCase{"StepInOtherCase", R"({"action":"done","step":"Sending"})",
                DecodeError::Kind::dataCorrupted, "step", "No step Sending"},
        BadCase{"MissingStep", R"({"action":"done"})", DecodeError::Kind::keyNotFound, "step", ""},
        BadCase{"NullStep", R"({"action":"done","step":null})", DecodeError::Kind::valueNotFound,
                "step", ""},
        BadCase{"MissingAction", R"({"step":"ended"})", DecodeError::Kind::keyNotFound, "action",
                ""},
        BadCase{"UnknownAction", R"({"action":"Done","step":"ended"})",
                DecodeError::Kind::dataCorrupted, "action", ""},
        BadCase{"UnknownFailure", R"({"action":"done","step":"ended","failure":"offline!"})",
                DecodeError::Kind::dataCorrupted, "failure", ""},
        // Shared members are checked whatever the step.
        BadCase{"TotalOfWrongTypeWhileCounting",
                R"({"action":"done","step":"counting","total":"3"})",
                DecodeError::Kind::typeMismatch, "total", ""},
        BadCase{"UnreadOnlyAsText", R"({"action":"done","step":"ended","unreadOnly":"true"})",
                DecodeError::Kind::typeMismatch, "unreadOnly", ""},
        BadCase{"PendingThreadWithoutUnread",
                R"({"action":"done","step":"ended","pending":[)"
                R"({"threadId":"1","updatedAt":"2024-04-30T08:00:00Z"}]})",
                DecodeError::Kind::keyNotFound, "pending[0].unread", ""},
        BadCase{"PauseWithoutZone",
                R"({"action":"done","step":"counting","pausedUntil":"2024-05-01T09:05:00"})",
                DecodeError::Kind::dataCorrupted, "pausedUntil", ""},
        BadCase{"FractionalCount", R"({"action":"done","step":"counting","counted":1.5})",
                DecodeError::Kind::dataCorrupted, "counted", ""},
        BadCase{"ThreadsNotAnArray", R"({"action":"done","step":"confirming","threads":{}})",
                DecodeError::Kind::typeMismatch, "threads", ""},
        BadCase{"NotAnObject", R"([])", DecodeError::Kind::typeMismatch, "", ""}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// ---- Values ----

TEST(AllThreadsRun, PhasesFollowTheStep) {
    // One expected mapping per step kind: whether the run asks the user, whether it sends, and
    // which UserRunStep it shows.
    struct Row {
        Step step;
        bool asks;
        bool sends;
        UserRunStep userStep;
    };
    // Counting and confirming ask, and only sending sends. Ended does neither. The user steps map
    // in order: finding, asking, acting, ended.
    const Row rows[] = {
        {Step::counting(3), true, false, UserRunStep::finding},
        {Step::confirming({}), true, false, UserRunStep::asking},
        {Step::sending(sending(1, 0, 0)), false, true, UserRunStep::acting},
        {Step::ended(1, 0), false, false, UserRunStep::ended},
    };
    for (const Row& row : rows) {
        const AllThreadsRun run{AllThreadsAction::unsubscribe, row.step, false};
        // The variant index is streamed only to tell which row failed.
        EXPECT_EQ(run.asks(), row.asks) << row.step.value.index();
        EXPECT_EQ(run.sends(), row.sends) << row.step.value.index();
        EXPECT_EQ(run.userStep(), row.userStep) << row.step.value.index();
        // choice() gives the run's action whatever the step.
        EXPECT_EQ(run.choice(), AllThreadsAction::unsubscribe);
    }
}

// Run equality covers the action, the unreadOnly flag and every Step payload field. One more
// answered thread, or only a pausedUntil, is enough to make two runs differ.
TEST(AllThreadsRun, AnyChangedFieldMakesRunsDifferent) {
    const AllThreadsRun base{AllThreadsAction::done, Step::sending(sending(40, 12, 0)), false};
    EXPECT_EQ(base,
              (AllThreadsRun{AllThreadsAction::done, Step::sending(sending(40, 12, 0)), false}));
    EXPECT_NE(base,
              (AllThreadsRun{AllThreadsAction::done, Step::sending(sending(40, 13, 0)), false}));
    EXPECT_NE(base, (AllThreadsRun{
                        AllThreadsAction::done,
                        Step::sending(sending(40, 12, 0, {}, test::date("2024-05-01T09:05:00Z"))),
                        false}));
    EXPECT_NE(base,
              (AllThreadsRun{AllThreadsAction::done, Step::sending(sending(40, 12, 0)), true}));
    EXPECT_NE(base, (AllThreadsRun{AllThreadsAction::unsubscribe, Step::sending(sending(40, 12, 0)),
                                   false}));
    // Ended steps differ by their failure alone, and steps of different kinds never compare equal
    // even with zero counts.
    EXPECT_NE(Step::ended(0, 0), Step::ended(0, 0, SourceFailure::other));
    EXPECT_NE(Step::counting(0), Step::ended(0, 0));
}

// Matching is exact and case-sensitive. Any other text, including "Done" and the empty string,
// gives nullopt instead of a default.
TEST(AllThreadsAction, ReadsOnlyItsTwoTexts) {
    EXPECT_EQ(enumFromText<AllThreadsAction>(u"done"), AllThreadsAction::done);
    EXPECT_EQ(enumFromText<AllThreadsAction>(u"unsubscribe"), AllThreadsAction::unsubscribe);
    EXPECT_EQ(enumFromText<AllThreadsAction>(u"Done"), std::nullopt);
    EXPECT_EQ(enumFromText<AllThreadsAction>(u""), std::nullopt);
}

// ---- Texts ----

TEST(BulkRunTexts, CountedNoun) {
    // A nullopt count reads "No" with the plural. Otherwise the number comes first and "s" is
    // added to the whole phrase unless the count is exactly 1, so 0 is plural. Large counts have
    // no digit separators.
    EXPECT_EQ(s(countedNoun(std::nullopt, u"notification"_s)), "No notifications");
    EXPECT_EQ(s(countedNoun(0, u"thread"_s)), "0 threads");
    EXPECT_EQ(s(countedNoun(1, u"thread"_s)), "1 thread");
    EXPECT_EQ(s(countedNoun(2, u"unread thread"_s)), "2 unread threads");
    EXPECT_EQ(s(countedNoun(12345, u"thread"_s)), "12345 threads");
}

// confirmText is an imperative and resultText is past tense. For done, the word goes after the
// phrase when confirming ("Mark … Done") but before it in the result ("Done 3 threads").
TEST(BulkRunTexts, ConfirmAndResultWording) {
    EXPECT_EQ(s(confirmText(AllThreadsAction::unsubscribe, u"12 threads"_s)),
              "Unsubscribe from 12 threads");
    EXPECT_EQ(s(confirmText(AllThreadsAction::done, u"1 unread thread"_s)),
              "Mark 1 unread thread Done");
    EXPECT_EQ(s(resultText(AllThreadsAction::unsubscribe, u"3 threads"_s)),
              "Unsubscribed from 3 threads");
    EXPECT_EQ(s(resultText(AllThreadsAction::done, u"3 threads"_s)), "Done 3 threads");
}

// The hour has no leading zero, the minutes always have two digits, and seconds are dropped rather
// than rounded, so 00:09:59 shows as 0:09.
TEST(BulkRunTexts, PauseTimeInTheGivenZone) {
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(s(AllThreadsRun::pauseText(test::date("2024-05-01T09:05:00Z"), utc)),
              "paused for GitHub’s rate limit until 9:05");
    EXPECT_EQ(s(AllThreadsRun::pauseText(test::date("2024-05-01T14:00:00Z"), utc)),
              "paused for GitHub’s rate limit until 14:00");
    EXPECT_EQ(s(AllThreadsRun::pauseText(test::date("2024-05-01T00:09:59Z"), utc)),
              "paused for GitHub’s rate limit until 0:09");
    // Hours and minutes are those of the caller's zone, across midnight too.
    EXPECT_EQ(s(AllThreadsRun::pauseText(test::date("2024-05-01T23:30:00Z"), QTimeZone(2 * 3600))),
              "paused for GitHub’s rate limit until 1:30");
    // At UTC−4:30, 09:05Z becomes 04:35, shown as 4:35.
    EXPECT_EQ(s(AllThreadsRun::pauseText(test::date("2024-05-01T09:05:00Z"),
                                         QTimeZone(-(4 * 3600 + 30 * 60)))),
              "paused for GitHub’s rate limit until 4:35");
}

// A run of nullopt stands for no run at all. ended is the expected flag of the status, checked
// only when text is set.
struct StatusCase {
    const char* name;
    std::optional<AllThreadsRun> run;
    const char* text; // nullptr: no status line
    bool ended;
};

class AllThreadsRunStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(AllThreadsRunStatus, Text) {
    const StatusCase& c = GetParam();
    const auto status = AllThreadsRun::statusText(c.run, QTimeZone::utc());
    if (!c.text) {
        // The streamed status->text is evaluated only if the expectation fails, that is when a
        // status exists, so the dereference is never made on nullopt.
        EXPECT_EQ(status, std::nullopt) << s(status->text);
        return;
    }
    // ASSERT stops the test here, so the dereferences below are never reached on nullopt.
    ASSERT_TRUE(status);
    EXPECT_EQ(s(status->text), c.text);
    EXPECT_EQ(status->ended, c.ended);
}

const QDateTime at905 = test::date("2024-05-01T09:05:00Z");

// Counting and confirming show no status line, and only ended steps set ended. A sending line
// shows answered of total, with "unread" when unreadOnly and the pause text after " · ". An ended
// line counts total minus failed, so 40 total with 2 failed gives "38 of 40 threads · GitHub
// refused 2". With no refusals only the count appears, and a total of 0 gives a "No … threads"
// phrase.
INSTANTIATE_TEST_SUITE_P(
    Runs, AllThreadsRunStatus,
    testing::Values(
        StatusCase{"NoRun", std::nullopt, nullptr, false},
        StatusCase{"Counting", AllThreadsRun{AllThreadsAction::done, Step::counting(3), false},
                   nullptr, false},
        StatusCase{"Confirming", AllThreadsRun{AllThreadsAction::done, Step::confirming({}), false},
                   nullptr, false},
        StatusCase{"SendingUnreadDone",
                   AllThreadsRun{AllThreadsAction::done, Step::sending(sending(40, 12, 0)), true},
                   "Done 12 of 40 unread…", false},
        StatusCase{"SendingUnsubscribePaused",
                   AllThreadsRun{AllThreadsAction::unsubscribe,
                                 Step::sending(sending(40, 12, 0, {}, at905)), false},
                   "Unsubscribed from 12 of 40 · paused for GitHub’s rate limit until 9:05", false},
        StatusCase{"EndedNothingToDo",
                   AllThreadsRun{AllThreadsAction::done, Step::ended(0, 0), false},
                   "No threads to mark Done", true},
        StatusCase{"EndedNothingUnreadToUnsubscribe",
                   AllThreadsRun{AllThreadsAction::unsubscribe, Step::ended(0, 0), true},
                   "No unread threads to unsubscribe from", true},
        StatusCase{"EndedWithRefusals",
                   AllThreadsRun{AllThreadsAction::unsubscribe, Step::ended(40, 2), false},
                   "Unsubscribed from 38 of 40 threads · GitHub refused 2", true},
        StatusCase{"EndedOneThread",
                   AllThreadsRun{AllThreadsAction::unsubscribe, Step::ended(1, 0), false},
                   "Unsubscribed from 1 thread", true},
        StatusCase{"EndedUnreadDone",
                   AllThreadsRun{AllThreadsAction::done, Step::ended(5, 0), true},
                   "Done 5 unread threads", true},
        StatusCase{"EndedAllRefused",
                   AllThreadsRun{AllThreadsAction::done, Step::ended(1, 1), true},
                   "Done 0 of 1 unread thread · GitHub refused 1", true},
        StatusCase{
            "EndedOffline",
            AllThreadsRun{AllThreadsAction::done, Step::ended(0, 0, SourceFailure::offline), false},
            "Couldn’t count the threads: offline", true},
        StatusCase{"EndedNeedsSignIn",
                   AllThreadsRun{AllThreadsAction::done,
                                 Step::ended(0, 0, SourceFailure::needsSignIn), false},
                   "Couldn’t count the threads: sign in to GitHub again", true},
        StatusCase{"EndedRateLimited",
                   AllThreadsRun{AllThreadsAction::unsubscribe,
                                 Step::ended(0, 0, SourceFailure::rateLimited), false},
                   "Couldn’t count the threads: GitHub’s rate limit, try again later", true},
        // The failure's text wins, whichever step it came from.
        StatusCase{"EndedOtherWhileSending",
                   AllThreadsRun{AllThreadsAction::unsubscribe,
                                 Step::ended(40, 3, SourceFailure::other), false},
                   "Couldn’t count the threads: GitHub didn’t answer", true}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

} // namespace allthreadsruntest
