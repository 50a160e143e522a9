/*
 * Checks the JSON forms and equality of the source result types, and what the base Source does
 * when a subclass overrides nothing optional. CutOff is a one-member object named after its case.
 * PellanState reads leniently, filling defaults, but rejects members with wrong types or unknown
 * texts. MinimalSource overrides only fetchItems and lookUpItems, so every other call reaches the
 * base implementation. Coroutine results are awaited through test::run.
 */
#include "core/model/PellanState.h"
#include "core/model/Source.h"

#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::json;

namespace sourceresultstest {

using pellans::test::PrintTo;

// The count is written only when present, so loadMore() without one becomes an empty object.
TEST(CutOffJson, WritesOneMemberNamedAfterTheCase) {
    EXPECT_EQ(compact(toJson(CutOff::loadMore(150))), R"({"loadMore":{"count":150}})");
    EXPECT_EQ(compact(toJson(CutOff::loadMore())), R"({"loadMore":{}})");
    EXPECT_EQ(compact(toJson(CutOff::stops(1000))), R"({"stops":{"count":1000}})");
    EXPECT_EQ(CutOff::stops(1000).count(), 1000);
    EXPECT_EQ(CutOff::loadMore().count(), std::nullopt);
}

// A null count reads as no count, and unknown keys are ignored both inside the case and beside it,
// as long as exactly one known case is present.
TEST(CutOffJson, Reads) {
    EXPECT_EQ(fromJson<CutOff>(json(R"({"loadMore":{}})")), CutOff::loadMore());
    EXPECT_EQ(fromJson<CutOff>(json(R"({"loadMore":{"count":null}})")), CutOff::loadMore());
    EXPECT_EQ(fromJson<CutOff>(json(R"({"loadMore":{"count":3,"x":1}})")), CutOff::loadMore(3));
    EXPECT_EQ(fromJson<CutOff>(json(R"({"other":{},"stops":{"count":3}})")), CutOff::stops(3));
}

// Zero known cases, two known cases, or only an unknown key all give typeMismatch with the one-key
// message.
TEST(CutOffJson, FailsUnlessExactlyOneCaseIsThere) {
    for (const char* text :
         {R"({})", R"({"loadMore":{"count":1},"stops":{"count":2}})", R"({"other":1})"}) {
        try {
            fromJson<CutOff>(json(text));
            ADD_FAILURE() << text;
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.kind(), DecodeError::Kind::typeMismatch);
            EXPECT_EQ(error.description(), u"Invalid number of keys found, expected one."_s);
        }
    }
    // The stops case needs its count, and a case whose value is null is rejected.
    EXPECT_THROW(fromJson<CutOff>(json(R"({"stops":{}})")), DecodeError);
    EXPECT_THROW(fromJson<CutOff>(json(R"({"stops":null})")), DecodeError);
}

// Texts match exactly, so a different case or an empty string gives nothing.
TEST(SourceFailure, ReadsOnlyItsExactTexts) {
    EXPECT_EQ(enumFromText<SourceFailure>(u"rate-limited"), SourceFailure::rateLimited);
    EXPECT_EQ(enumFromText<SourceFailure>(u"RATE-LIMITED"), std::nullopt);
    EXPECT_EQ(enumFromText<SourceFailure>(u""), std::nullopt);
    EXPECT_EQ(enumText(SourceFailure::needsSignIn), u"needs-sign-in"_s);
}

// Equality covers the optional payloads too: the date of a failed action, the count of a failed
// batch, and the cut-off of an items result.
TEST(Results, CompareByCaseAndPayload) {
    const QDateTime at = test::date("2024-05-01T10:00:00Z");
    EXPECT_NE(ActionResult::failed(SourceFailure::other),
              ActionResult::failed(SourceFailure::other, at));
    EXPECT_EQ(ActionResult::succeeded(), ActionResult::succeeded());
    EXPECT_NE(ActionResult::succeeded(), ActionResult::failed(SourceFailure::other));
    EXPECT_NE(BatchResult::failed(SourceFailure::offline, {}, 3),
              BatchResult::failed(SourceFailure::offline));
    EXPECT_NE(SourceResult::items({}, CutOff::loadMore()), SourceResult::items({}));
}

// Every key is required, so leaving out unread makes decoding fail.
TEST(CountedThreadJson, RoundTripsAndNeedsEveryKey) {
    const CountedThread thread{u"7"_s, test::date("2024-05-01T10:00:00Z"), true};
    EXPECT_EQ(compact(toJson(thread)),
              R"({"threadId":"7","unread":true,"updatedAt":"2024-05-01T10:00:00Z"})");
    EXPECT_EQ(fromJson<CountedThread>(toJson(thread)), thread);
    EXPECT_THROW(
        fromJson<CountedThread>(json(R"({"threadId":"7","updatedAt":"2024-05-01T10:00:00Z"})")),
        DecodeError);
}

// One tolerant reading: the input JSON and the cut-off, pages and kind expected after decoding.
struct StateCase {
    const char* name;
    const char* json;
    std::optional<CutOff> cutOff;
    qint64 pages;
    PellanKind kind;
};

class PellanStateReading : public ::testing::TestWithParam<StateCase> {};

TEST_P(PellanStateReading, IsTolerant) {
    const PellanState state = fromJson<PellanState>(json(GetParam().json));
    EXPECT_EQ(state.cutOff, GetParam().cutOff);
    EXPECT_EQ(state.pages, GetParam().pages);
    EXPECT_EQ(state.kind, GetParam().kind);
}

// Without other members the defaults are no cut-off, one page and the pull-requests kind. A
// cut-off of true reads as loadMore() and false or null as none, and a null kind falls back to the
// default. Zero pages is kept as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, PellanStateReading,
    ::testing::Values(StateCase{"itemsOnly", R"({"items":[]})", std::nullopt, 1,
                                PellanKind::pullRequests},
                      StateCase{"cutOffTrue", R"({"items":[],"cutOff":true})", CutOff::loadMore(),
                                1, PellanKind::pullRequests},
                      StateCase{"cutOffFalse", R"({"items":[],"cutOff":false})", std::nullopt, 1,
                                PellanKind::pullRequests},
                      StateCase{"cutOffNull", R"({"items":[],"cutOff":null})", std::nullopt, 1,
                                PellanKind::pullRequests},
                      StateCase{"cutOffObject", R"({"items":[],"cutOff":{"stops":{"count":1000}}})",
                                CutOff::stops(1000), 1, PellanKind::pullRequests},
                      StateCase{"pagesZero", R"({"items":[],"pages":0})", std::nullopt, 0,
                                PellanKind::pullRequests},
                      StateCase{"kindIssues", R"({"items":[],"kind":"issues"})", std::nullopt, 1,
                                PellanKind::issues},
                      StateCase{"kindNull", R"({"items":[],"kind":null})", std::nullopt, 1,
                                PellanKind::pullRequests}),
    [](const auto& info) { return std::string(info.param.name); });

// Each input breaks one rule: items missing or null, a numeric cut-off, an unknown kind or failure
// text, a finished entry missing required fields, or pages given as a string.
TEST(PellanStateJson, FailsOnBadMembers) {
    for (const char* text :
         {R"({})", R"({"items":null})", R"({"items":[],"cutOff":5})",
          R"({"items":[],"kind":"issue"})", R"({"items":[],"failure":"down"})",
          R"({"items":[],"finished":[{"url":"https://a.b/1"}]})", R"({"items":[],"pages":"2"})"})
        EXPECT_THROW(fromJson<PellanState>(json(text)), DecodeError) << text;
}

// A default state writes the three lists as empty arrays, plus kind and pages. Optional members
// are left out rather than written as null, and this holds inside finished items too.
TEST(PellanStateJson, WritesAlwaysTheListsAndNeverAbsentValues) {
    PellanState state;
    EXPECT_EQ(compact(toJson(state)),
              R"({"finished":[],"items":[],"kind":"pull-requests","pages":1,"pending":[]})");

    state.cutOff = CutOff::loadMore();
    state.failure = SourceFailure::offline;
    state.refreshedAt = test::date("2024-05-01T10:00:00Z");
    state.queries = QList<QString>{u"is:open"_s};
    state.finished = {FinishedItem{Url(u"https://a.b/1"_s), u"o/r"_s, std::nullopt, u"t"_s,
                                   FinishedItem::State::merged, test::date("2024-05-01T09:00:00Z"),
                                   std::nullopt}};
    state.pending = {PendingLookup{Url(u"https://a.b/2"_s), test::date("2024-05-01T08:00:00Z")}};
    const QJsonValue written = toJson(state);
    EXPECT_EQ(
        compact(written),
        R"({"cutOff":{"loadMore":{}},"failure":"offline","finished":[{"finishedAt":"2024-05-01T09:00:00Z","repository":"o/r","state":"merged","title":"t","url":"https://a.b/1"}],"items":[],"kind":"pull-requests","pages":1,"pending":[{"leftAt":"2024-05-01T08:00:00Z","url":"https://a.b/2"}],"queries":["is:open"],"refreshedAt":"2024-05-01T10:00:00Z"})");
    // Fills every optional member and checks that the written form reads back equal.
    EXPECT_EQ(fromJson<PellanState>(written), state);

    PellanState later = state;
    // A one-second change in refreshedAt makes the states differ.
    later.refreshedAt = later.refreshedAt->addSecs(1);
    EXPECT_NE(later, state);
    // "open" is not an accepted finished state.
    EXPECT_THROW(
        fromJson<FinishedItem>(json(
            R"({"url":"https://a.b/1","repository":"r","title":"t","state":"open","finishedAt":"2024-05-01T09:00:00Z"})")),
        DecodeError);
}

// A source that serves only what every source must.
class MinimalSource : public Source {
public:
    using Source::countEveryThread;
    using Source::deleteLinearNotifications;
    using Source::markLinearInboxRead;

    // Returns an empty map, as no Pellans are served.
    QCoro::Task<QMap<QString, SourceResult>> fetchItems(QList<Pellan>, QMap<QString, qint64>,
                                                        std::stop_token) override {
        co_return {};
    }
    QCoro::Task<LookupResult> lookUpItems(QList<Url>, std::stop_token) override {
        co_return QList<Item>{};
    }
};

// Every optional action answers failed with SourceFailure::other and never invokes the callback it
// was handed. The shared counter checks this.
TEST(Source, DefaultAnswersSendNothingAndCallNoCallback) {
    MinimalSource source;
    int calls = 0;
    const CountedCallback counted = [&calls](qint64) -> QCoro::Task<void> {
        ++calls;
        co_return;
    };
    // A DeletingCallback built from the same lambda, so it bumps the same counter.
    const DeletingCallback deleting = counted;
    const MarkingCallback marking = [&calls](LinearFound) -> QCoro::Task<void> {
        ++calls;
        co_return;
    };

    EXPECT_EQ(test::run(source.markThreadDone(u"1"_s)), ActionResult::failed(SourceFailure::other));
    EXPECT_EQ(test::run(source.markThreadRead(u"1"_s)), ActionResult::failed(SourceFailure::other));
    EXPECT_EQ(test::run(source.markAllThreadsRead()), ActionResult::failed(SourceFailure::other));
    EXPECT_EQ(test::run(source.unsubscribeFromThread(u"1"_s)),
              ActionResult::failed(SourceFailure::other));
    EXPECT_EQ(test::run(source.countEveryThread(counted)),
              CountResult::failed(SourceFailure::other));
    EXPECT_EQ(test::run(source.markLinearInboxRead(marking, {})),
              BatchResult::failed(SourceFailure::other));
    EXPECT_EQ(test::run(source.findLinearDeletion(LinearDeletion::deleteRead, {})),
              FindResult::failed(SourceFailure::other));

    // Seven notifications, with ids "0" to "6". The failed batch's third value equals that count.
    LinearFound found;
    for (int i = 0; i < 7; ++i)
        found.notifications.append({QString::number(i), std::nullopt});
    EXPECT_EQ(test::run(source.deleteLinearNotifications(found, deleting, {})),
              BatchResult::failed(SourceFailure::other, {}, 7));
    EXPECT_EQ(calls, 0);
}

} // namespace sourceresultstest
