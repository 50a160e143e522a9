/*
 * Checks how the fixed list of Pellans is built from saved settings, how settings are written to
 * and read from JSON, and what each fixed Pellan defines. The parameterized arrangement test feeds
 * each settings list through Pellan::with and compares the ids and switched-off flags it returns
 * with the expected lists. The other tests each call the Pellan statics on their own, with no
 * shared state and no order between them.
 */
#include "core/model/Pellan.h"

#include "tests/testsupport/Json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::compact;
using pellans::test::json;

namespace pellantest {

using pellans::test::PrintTo;

// One arrangement case. An absent settings list and an empty one are kept as separate cases. The
// two string lists give the expected id order and the ids expected to come back switched off, in
// the order returned.
struct ArrangeCase {
    const char* name;
    std::optional<QList<PellanSetting>> settings;
    QStringList order;
    QStringList switchedOff;
};

class PellanArrangement : public ::testing::TestWithParam<ArrangeCase> {};

// Each returned Pellan must equal its fixed definition in every field except switchedOff. That is
// why only that flag is copied onto the fixed copy before comparing.
TEST_P(PellanArrangement, GivesTheFourFixedPellansInTheUsersOrder) {
    const QList<Pellan> pellans = Pellan::with(GetParam().settings);
    QStringList order;
    QStringList off;
    for (const Pellan& pellan : pellans) {
        order.append(pellan.id);
        if (pellan.switchedOff)
            off.append(pellan.id);
        // Finds the fixed definition from Pellan::all() that has the same id as the returned
        // Pellan.
        Pellan fixed = *std::find_if(Pellan::all().begin(), Pellan::all().end(),
                                     [&](const Pellan& p) { return p.id == pellan.id; });
        fixed.switchedOff = pellan.switchedOff;
        EXPECT_EQ(pellan, fixed);
    }
    EXPECT_EQ(order, GetParam().order);
    EXPECT_EQ(off, GetParam().switchedOff);
}

// The order expected when the settings name nothing, used by the absent and empty cases.
const QStringList fixedOrder{u"notifications"_s, u"pull-requests"_s, u"issues"_s,
                             u"linear-inbox"_s};

// Ids named in the settings come first, in the order given, and unnamed ids follow in fixed order.
// For example, reordered puts issues and notifications first and appends pull-requests before
// linear-inbox. Unknown ids such as old-search are dropped, switchedOff and all. A repeated id
// keeps its first position, yet issues still ends switched off from its later entry. Each case's
// name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Settings, PellanArrangement,
    ::testing::Values(
        ArrangeCase{"absent", std::nullopt, fixedOrder, {}},
        ArrangeCase{"empty", QList<PellanSetting>{}, fixedOrder, {}},
        ArrangeCase{"reordered",
                    QList<PellanSetting>{{u"linear-inbox"_s, false},
                                         {u"issues"_s, false},
                                         {u"notifications"_s, false}},
                    {u"issues"_s, u"notifications"_s, u"pull-requests"_s, u"linear-inbox"_s},
                    {}},
        ArrangeCase{"onlyOneNamed",
                    QList<PellanSetting>{{u"pull-requests"_s, true}},
                    {u"pull-requests"_s, u"notifications"_s, u"issues"_s, u"linear-inbox"_s},
                    {u"pull-requests"_s}},
        ArrangeCase{"unknownIdentifier",
                    QList<PellanSetting>{{u"old-search"_s, true}, {u"issues"_s, false}},
                    {u"issues"_s, u"notifications"_s, u"pull-requests"_s, u"linear-inbox"_s},
                    {}},
        ArrangeCase{"repeatedIdentifier",
                    QList<PellanSetting>{
                        {u"issues"_s, false}, {u"notifications"_s, false}, {u"issues"_s, true}},
                    {u"issues"_s, u"notifications"_s, u"pull-requests"_s, u"linear-inbox"_s},
                    {u"issues"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

// PellanSetting::of writes only the id unless switchedOff is true. Feeding its output back through
// Pellan::with returns the same list.
TEST(PellanSetting, WritesSwitchedOffOnlyWhenSetAndRoundTripsThroughPellans) {
    QList<Pellan> pellans = Pellan::all();
    const QList<PellanSetting> settings = PellanSetting::of(pellans);
    EXPECT_EQ(
        compact(toJson(settings)),
        R"([{"id":"notifications"},{"id":"pull-requests"},{"id":"issues"},{"id":"linear-inbox"}])");
    // Index 2 is issues in the fixed order, so its setting is the third entry.
    pellans[2].switchedOff = true;
    EXPECT_EQ(compact(toJson(PellanSetting::of(pellans)[2])),
              R"({"id":"issues","switchedOff":true})");
    EXPECT_EQ(Pellan::with(PellanSetting::of(pellans)), pellans);

    // When reading, a missing or null switchedOff becomes false, but a missing id makes decoding
    // fail.
    EXPECT_EQ(fromJson<PellanSetting>(json(R"({"id":"issues"})")),
              (PellanSetting{u"issues"_s, false}));
    EXPECT_EQ(fromJson<PellanSetting>(json(R"({"id":"issues","switchedOff":null})")),
              (PellanSetting{u"issues"_s, false}));
    EXPECT_THROW(fromJson<PellanSetting>(json(R"({"switchedOff":true})")), DecodeError);
}

TEST(Pellan, FixedDefinitions) {
    // Pull requests run three queries, and only the second one, the review-requested query, is
    // flagged as finding review requests.
    EXPECT_EQ(Pellan::pullRequests().queryTexts(),
              (QList<QString>{u"is:open author:@me archived:false"_s,
                              u"is:open review-requested:@me archived:false"_s,
                              u"is:open assignee:@me archived:false"_s}));
    EXPECT_TRUE(Pellan::pullRequests().queries[1].findsReviewRequests);
    EXPECT_EQ(Pellan::issues().kind, PellanKind::issues);
    EXPECT_EQ(Pellan::linearInbox().source, SourceName::linear);
    EXPECT_TRUE(Pellan::notifications().isNotifications());
    EXPECT_TRUE(Pellan::linearInbox().isLinearInbox());
    EXPECT_EQ(allSourceNames(), (QList<SourceName>{SourceName::github, SourceName::linear}));
}

TEST(Pellan, CountsTowardBadge) {
    // Only notifications is left out of the badge. Any other id counts, even one that is not among
    // the fixed Pellans.
    EXPECT_FALSE(Pellan::countsTowardBadgeFor(u"notifications"_s));
    EXPECT_TRUE(Pellan::countsTowardBadgeFor(u"pull-requests"_s));
    EXPECT_TRUE(Pellan::countsTowardBadgeFor(u"issues"_s));
    EXPECT_TRUE(Pellan::countsTowardBadgeFor(u"linear-inbox"_s));
    EXPECT_TRUE(Pellan::countsTowardBadgeFor(u"something-else"_s));
}

// The unread-only filter applies only when the Pellan offers it and its id is among those chosen.
// Then both the read item and the one with no unread value set are dropped. With nothing chosen,
// or for a Pellan that does not offer it, the items come back unchanged.
TEST(Pellan, ListsUnreadItemsOnlyWhereOfferedAndChosen) {
    Item read;
    read.unread = false;
    read.title = u"read"_s;
    Item unread;
    unread.unread = true;
    unread.title = u"unread"_s;
    Item unknown;
    unknown.title = u"unknown"_s;
    const QList<Item> items{read, unread, unknown};

    EXPECT_EQ(Pellan::notifications().listedUnreadsOnly(items, {u"notifications"_s}),
              QList<Item>{unread});
    EXPECT_EQ(Pellan::notifications().listedUnreadsOnly(items, {}), items);
    EXPECT_EQ(Pellan::pullRequests().listedUnreadsOnly(items, {u"pull-requests"_s}), items);
    EXPECT_TRUE(Pellan::linearInbox().showsUnreadsOnly({u"linear-inbox"_s}));
    EXPECT_FALSE(Pellan::issues().showsUnreadsOnly({u"issues"_s}));
}

} // namespace pellantest
