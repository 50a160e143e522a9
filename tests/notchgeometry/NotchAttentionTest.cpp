/*
 * Exercises NotchAttention, which compares each Pellan's shown items across successive AppState
 * updates and lights a Pellan for four seconds when visible activity appears. A Stored snapshot
 * builds an AppState with one item per Pellan. twoRefreshes takes a baseline at t0 and compares at
 * t1, so a lit Pellan expires at t1 plus 4 s. The table pins down which field changes count as
 * activity for each Pellan. The single tests cover how each update origin (refresh, local,
 * loadMore, localRemoval, accountChanged) takes or drops baselines, along with failing and hidden
 * views, forgetting a removed Pellan, and the timing of the last half second of fading.
 */
#include "app/notchgeometry/NotchAttention.h"

#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace pellans;
using pellans::test::date;

namespace notchattentiontest {

// These keys index Stored's maps and the expires, fading and baselines maps. They match Pellan
// ids, as the loops and removeIf below compare them with pellan.id.
const QString notifications = u"notifications"_s;
const QString pullRequests = u"pull-requests"_s;
const QString issues = u"issues"_s;
const QString linearInbox = u"linear-inbox"_s;

// The times are two minutes apart. t0 is also the clock that build() passes to AppState. Expected
// expiries are the update time (t1 or t2) plus four seconds.
const QDateTime t0 = date("2024-05-01T12:00:00Z");
const QDateTime t1 = date("2024-05-01T12:02:00Z");
const QDateTime t2 = date("2024-05-01T12:04:00Z");

// Fills every field the comparison might look at, so each table row can change exactly one of
// them. The kind defaults to pull request.
Item itemAt(const QString& url, ItemKind kind = ItemKind::pullRequest) {
    Item item;
    item.kind = kind;
    item.url = Url(url);
    item.repository = u"octo/api"_s;
    item.number = 12;
    item.title = u"Speed up the parser"_s;
    item.updatedAt = date("2024-05-01T11:00:00Z");
    item.author = Author{u"mona"_s, Url(u"https://avatars.example/1"_s)};
    // Two labels, so that reordering or repeating them can be told apart from adding a new one.
    item.labels = QList<Label>{{u"bug"_s, u"d73a4a"_s}, {u"ui"_s, u"0075ca"_s}};
    item.headCommitId = u"abc"_s;
    item.unread = true;
    return item;
}

// What is stored: one item in each of the four Pellans unless a test changes it.
struct Stored {
    // These four default entries are the four baselines that TheFirstRefreshLightsNothing counts.
    QMap<QString, QList<Item>> items{
        {notifications, {itemAt(u"https://github.com/octo/api/pull/1"_s)}},
        {pullRequests, {itemAt(u"https://github.com/octo/api/pull/2"_s)}},
        {issues, {itemAt(u"https://github.com/octo/api/issues/3"_s, ItemKind::issue)}},
        {linearInbox, {itemAt(u"https://linear.app/acme/issue/ENG-4"_s, ItemKind::linearIssue)}},
    };
    QMap<QString, QList<FinishedItem>> finished;
    QMap<QString, SourceFailure> failures;
    DismissedItems dismissed;
    // Tests remove a Pellan from this list to make its view disappear while its items stay stored.
    QList<Pellan> pellans = Pellan::all();

    // Makes one PellanState per key in items, taking the finished list and any failure stored
    // under the same key. A key missing from finished yields an empty list through QMap::value.
    // The other AppState arguments are fixed, with t0 as the clock and UTC as the zone.
    AppState build() const {
        PellanStates states;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            PellanState state;
            state.items = it.value();
            state.finished = finished.value(it.key());
            if (failures.contains(it.key()))
                state.failure = failures.value(it.key());
            states.insert(it.key(), state);
        }
        return AppState(pellans, states, dismissed, {}, {}, std::nullopt, true, SignInState{},
                        LinearSignInState{}, LinearConnection::apiKey, t0, QTimeZone::utc());
    }

    // Goes through operator[] and then first(), so the key must already hold at least one item;
    // the four seeded ids do.
    Item& first(const QString& pellan) { return items[pellan].first(); }
};

// A finished entry; its finishedAt is the field AChangedFinishTimeLights moves.
FinishedItem finishedAt(const QString& url, const QDateTime& when) {
    FinishedItem item;
    item.url = Url(url);
    item.repository = u"octo/api"_s;
    item.title = u"Done"_s;
    item.finishedAt = when;
    return item;
}

// The highlights after a baseline refresh of `before` and a second refresh of `after`.
NotchAttention twoRefreshes(const Stored& before, const Stored& after) {
    // Both updates are refreshes, the origin that takes baselines. The first only records a
    // baseline, and the second compares against it.
    NotchAttention attention;
    attention.update(before.build(), AppStateOrigin::refresh(), t0);
    attention.update(after.build(), AppStateOrigin::refresh(), t1);
    return attention;
}

// One table row: a mutation applied to a copy of the default Stored, the Pellan expected to light,
// and whether anything lights at all.
struct ChangeCase {
    const char* name;
    QString pellan;
    std::function<void(Stored&)> change;
    bool lights;
};

using pellans::test::PrintTo;

class AttentionChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(AttentionChange, LightsOnlyForVisibleActivity) {
    const ChangeCase& c = GetParam();
    const Stored before;
    // Copying before makes what change does the only difference between the two refreshes.
    Stored after = before;
    c.change(after);
    const NotchAttention attention = twoRefreshes(before, after);
    if (c.lights) {
        // When lit, exactly the named Pellan is in expires, due four seconds after the second
        // update: t1 is 12:02:00, so the expiry is 12:02:04.
        EXPECT_EQ(attention.expires.keys(), QList<QString>{c.pellan});
        EXPECT_EQ(attention.expires.value(c.pellan), t1.addSecs(4));
    } else {
        // The streamed keys name whatever lit when nothing should have.
        EXPECT_TRUE(attention.expires.isEmpty())
            << attention.expires.keys().join(u',').toStdString();
    }
    // A fresh highlight never starts out in the fading set.
    EXPECT_TRUE(attention.fading.isEmpty());
}

// Turns an edit of one Pellan's first item into the Stored mutation a row needs. pellan and edit
// are captured by value, so the returned lambda outlives this call.
const auto onFirst = [](const QString& pellan, std::function<void(Item&)> edit) {
    return [pellan, edit](Stored& s) { edit(s.first(pellan)); };
};

// Read together, the rows show that unread state, author, label order and a repeated label are
// ignored. Head commit, CI status, checks, a review request, a new label and workflow state all
// light. updatedAt lights only in notifications and the Linear inbox. A new item lights but a
// removed one does not, and a newer finished item lights unless its URL is dismissed.
INSTANTIATE_TEST_SUITE_P(
    Table, AttentionChange,
    ::testing::Values(
        ChangeCase{"NothingChanged", pullRequests, [](Stored&) {}, false},
        ChangeCase{"UnreadOnly", notifications,
                   onFirst(notifications, [](Item& i) { i.unread = false; }), false},
        ChangeCase{"AuthorOnly", pullRequests,
                   onFirst(pullRequests, [](Item& i) { i.author = Author{u"hubot"_s, Url(u"https://avatars.example/2"_s)}; }),
                   false},
        ChangeCase{"LabelsReordered", pullRequests,
                   onFirst(pullRequests,
                           [](Item& i) { std::reverse(i.labels->begin(), i.labels->end()); }),
                   false},
        ChangeCase{"LabelRepeated", pullRequests,
                   onFirst(pullRequests, [](Item& i) { i.labels->append(i.labels->first()); }),
                   false},
        ChangeCase{"NewHeadCommit", pullRequests,
                   onFirst(pullRequests, [](Item& i) { i.headCommitId = u"def"_s; }), true},
        ChangeCase{"NewCiStatus", pullRequests,
                   onFirst(pullRequests, [](Item& i) { i.ciStatus = CiStatus::failing; }), true},
        ChangeCase{"CheckCount", pullRequests,
                   onFirst(pullRequests, [](Item& i) { i.checks = Checks{1, 3}; }), true},
        ChangeCase{"ReviewRequested", pullRequests,
                   onFirst(pullRequests, [](Item& i) { i.reviewRequestedFromViewer = true; }),
                   true},
        ChangeCase{"LabelAdded", issues,
                   onFirst(issues, [](Item& i) { i.labels->append({u"p1"_s, u"fff"_s}); }),
                   true},
        ChangeCase{"WorkflowState", linearInbox,
                   onFirst(linearInbox,
                           [](Item& i) {
                               i.workflowState = WorkflowState{u"Done"_s, u"#0f0"_s, u"completed"_s};
                           }),
                   true},
        ChangeCase{"UpdatedInNotifications", notifications,
                   onFirst(notifications, [](Item& i) { i.updatedAt = i.updatedAt.addSecs(60); }),
                   true},
        ChangeCase{"UpdatedInLinearInbox", linearInbox,
                   onFirst(linearInbox, [](Item& i) { i.updatedAt = i.updatedAt.addSecs(60); }),
                   true},
        ChangeCase{"UpdatedInPullRequests", pullRequests,
                   onFirst(pullRequests, [](Item& i) { i.updatedAt = i.updatedAt.addSecs(60); }),
                   false},
        ChangeCase{"UpdatedInIssues", issues,
                   onFirst(issues, [](Item& i) { i.updatedAt = i.updatedAt.addSecs(60); }),
                   false},
        ChangeCase{"NewItem", issues,
                   [](Stored& s) {
                       // The new item has a URL the baseline has never seen, so it counts as
                       // activity in issues.
                       s.items[issues].append(itemAt(u"https://github.com/octo/api/issues/9"_s));
                   },
                   true},
        ChangeCase{"ItemLeft", issues, [](Stored& s) { s.items[issues].clear(); }, false},
        ChangeCase{"NewFinishedItem", pullRequests,
                   [](Stored& s) {
                       // The baseline had no finished items for pull requests, so this one,
                       // finished at t1, is new.
                       s.finished[pullRequests] = {
                           finishedAt(u"https://github.com/octo/api/pull/7"_s, t1)};
                   },
                   true},
        ChangeCase{"NewFinishedItemDismissed", pullRequests,
                   [](Stored& s) {
                       const Url url(u"https://github.com/octo/api/pull/7"_s);
                       s.finished[pullRequests] = {finishedAt(url.text(), t1)};
                       // Dismissing the same URL keeps the new finished item from lighting the
                       // Pellan.
                       s.dismissed.insert(url, DismissedItem{});
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first refresh records a baseline for each of the four Pellans and has nothing to compare
// against.
TEST(NotchAttention, TheFirstRefreshLightsNothing) {
    Stored stored;
    NotchAttention attention;
    attention.update(stored.build(), AppStateOrigin::refresh(), t0);
    EXPECT_TRUE(attention.expires.isEmpty());
    EXPECT_EQ(attention.baselines.size(), 4);
}

TEST(NotchAttention, AChangedFinishTimeLights) {
    Stored before;
    before.finished[issues] = {finishedAt(u"https://github.com/octo/api/issues/5"_s, t0)};
    Stored after = before;
    // Only finishedAt moves, from t0 to t1, and that alone lights issues.
    after.finished[issues].first().finishedAt = t1;
    EXPECT_EQ(twoRefreshes(before, after).expires.keys(), QList<QString>{issues});
}

TEST(NotchAttention, AnItemNotShownLightsNothingAndJoinsTheBaseline) {
    const Stored before;
    Stored after = before;
    after.first(pullRequests).headCommitId = u"def"_s;
    NotchAttention attention;
    attention.update(before.build(), AppStateOrigin::refresh(), t0);
    AppState hidden = after.build();
    // Emptying the pull-request view's items means the changed item is not shown at t1. The update
    // still takes it into the baseline, so showing it again unchanged at t2 finds no difference.
    for (PellanView& view : hidden.views) {
        if (view.pellan.id == pullRequests)
            view.items = QList<Item>{};
    }
    attention.update(hidden, AppStateOrigin::refresh(), t1);
    EXPECT_TRUE(attention.expires.isEmpty());
    // Shown again unchanged since: still nothing.
    attention.update(after.build(), AppStateOrigin::refresh(), t2);
    EXPECT_TRUE(attention.expires.isEmpty());
}

TEST(NotchAttention, AFailingViewIsNeitherComparedNorRebaselined) {
    const Stored before;
    Stored failing = before;
    failing.first(issues).headCommitId = u"def"_s;
    // The item changes while issues is failing. The failing view is skipped, so its baseline keeps
    // the t0 state.
    failing.failures[issues] = SourceFailure::offline;
    NotchAttention attention;
    attention.update(before.build(), AppStateOrigin::refresh(), t0);
    attention.update(failing.build(), AppStateOrigin::refresh(), t1);
    EXPECT_TRUE(attention.expires.isEmpty());
    // Once the failure ends the change is measured against the last good baseline.
    Stored recovered = failing;
    recovered.failures.clear();
    // Measured against the t0 baseline, the change made at t1 lights issues at t2.
    attention.update(recovered.build(), AppStateOrigin::refresh(), t2);
    EXPECT_EQ(attention.expires.keys(), QList<QString>{issues});
}

TEST(NotchAttention, OnlyARefreshOrALoadedPageTakesANewBaseline) {
    const Stored before;
    Stored after = before;
    after.first(pullRequests).headCommitId = u"def"_s;
    after.first(issues).headCommitId = u"def"_s;

    NotchAttention attention;
    attention.update(before.build(), AppStateOrigin::refresh(), t0);
    // Neither a local render nor another Pellan's page changes anything.
    attention.update(after.build(), AppStateOrigin::local(), t1);
    // A loaded page re-baselines only issues, which takes in its change without lighting it.
    attention.update(after.build(), AppStateOrigin::loadMore(issues), t1);
    EXPECT_TRUE(attention.expires.isEmpty());
    // The next refresh lights the one not re-baselined.
    attention.update(after.build(), AppStateOrigin::refresh(), t2);
    // Pull requests are still compared with the t0 baseline and light. Issues already took its
    // baseline at t1.
    EXPECT_EQ(attention.expires.keys(), QList<QString>{pullRequests});

    // A page loaded for a Pellan without a baseline changes nothing.
    NotchAttention fresh;
    // Loading a page for a Pellan that has no baseline creates none.
    fresh.update(after.build(), AppStateOrigin::loadMore(issues), t1);
    EXPECT_TRUE(fresh.baselines.isEmpty());
}

TEST(NotchAttention, ItemsRemovedLocallyComeBackSilently) {
    const Stored before;
    const Item extra = itemAt(u"https://github.com/octo/api/pull/8"_s);
    Stored after = before;
    after.items[pullRequests].append(extra);

    NotchAttention attention;
    attention.update(before.build(), AppStateOrigin::refresh(), t0);
    // The removal origin names the extra item for pull requests. From then on its reappearance is
    // not treated as new, as the t2 refresh shows.
    attention.update(before.build(), AppStateOrigin::localRemoval(pullRequests, {extra}), t1);
    EXPECT_TRUE(attention.expires.isEmpty());
    // The removal failed and the item is back: it lights nothing.
    attention.update(after.build(), AppStateOrigin::refresh(), t2);
    EXPECT_TRUE(attention.expires.isEmpty());

    // Without the removal it would have lit.
    EXPECT_EQ(twoRefreshes(before, after).expires.keys(), QList<QString>{pullRequests});
}

// After a GitHub account change, the GitHub Pellans lose their highlights and baselines while the
// Linear inbox keeps its baseline. The next refresh then treats the GitHub Pellans as seen for the
// first time.
TEST(NotchAttention, AnAccountChangeForgetsItsSourcesPellans) {
    const Stored before;
    Stored after = before;
    after.first(pullRequests).headCommitId = u"def"_s;
    after.first(linearInbox).title = u"Renamed"_s;
    NotchAttention attention;
    attention.update(before.build(), AppStateOrigin::refresh(), t0);
    Stored lit = before;
    lit.first(issues).title = u"Renamed"_s;
    // One second after t0, a title change lights issues, giving the account change a highlight to
    // clear.
    attention.update(lit.build(), AppStateOrigin::refresh(), t0.addSecs(1));
    ASSERT_TRUE(attention.expires.contains(issues));

    attention.update(before.build(), AppStateOrigin::accountChanged(SourceName::github), t1);
    EXPECT_FALSE(attention.expires.contains(issues));
    EXPECT_FALSE(attention.baselines.contains(pullRequests));
    EXPECT_TRUE(attention.baselines.contains(linearInbox));
    // The GitHub Pellans are seen for the first time again; Linear's change still lights.
    attention.update(after.build(), AppStateOrigin::refresh(), t2);
    EXPECT_EQ(attention.expires.keys(), QList<QString>{linearInbox});
}

TEST(NotchAttention, APellanNoLongerShownIsForgotten) {
    Stored before;
    before.items[issues].first().title = u"Old"_s;
    NotchAttention attention;
    attention.update(before.build(), AppStateOrigin::refresh(), t0);
    Stored changed = before;
    changed.first(issues).title = u"New"_s;
    attention.update(changed.build(), AppStateOrigin::refresh(), t1);
    // Marked fading by hand to check that this set is cleared as well.
    attention.fading.insert(issues);
    ASSERT_TRUE(attention.expires.contains(issues));

    Stored without = changed;
    without.pellans.removeIf([](const Pellan& p) { return p.id == issues; });
    // Even a local update drops everything kept for a Pellan that is no longer in the list.
    attention.update(without.build(), AppStateOrigin::local(), t1);
    EXPECT_FALSE(attention.baselines.contains(issues));
    EXPECT_FALSE(attention.expires.contains(issues));
    EXPECT_FALSE(attention.fading.contains(issues));
}

TEST(NotchAttention, NewActivityMakesAFadingHighlightSolidAgain) {
    const Stored before;
    Stored once = before;
    once.first(issues).title = u"Once"_s;
    Stored twice = once;
    twice.first(issues).title = u"Twice"_s;
    NotchAttention attention;
    attention.update(before.build(), AppStateOrigin::refresh(), t0);
    attention.update(once.build(), AppStateOrigin::refresh(), t1);
    attention.fading.insert(issues);
    // A second change during the fade restarts the four seconds from t2 and takes issues out of
    // fading.
    attention.update(twice.build(), AppStateOrigin::refresh(), t2);
    EXPECT_EQ(attention.expires.value(issues), t2.addSecs(4));
    EXPECT_FALSE(attention.fading.contains(issues));
}

// isFading holds from 500 ms before the expiry onward, including after it. isAttending holds only
// strictly before the expiry.
TEST(NotchAttention, FadesDuringTheLastHalfSecond) {
    const QDateTime expiry = t1;
    EXPECT_TRUE(NotchAttention::isFading(expiry, expiry.addMSecs(-500)));
    EXPECT_FALSE(NotchAttention::isFading(expiry, expiry.addMSecs(-510)));
    EXPECT_TRUE(NotchAttention::isFading(expiry, expiry.addSecs(1)));
    EXPECT_TRUE(NotchAttention::isAttending(expiry, expiry.addMSecs(-1)));
    EXPECT_FALSE(NotchAttention::isAttending(expiry, expiry));
}

// With an expiry that is not yet fading, the next deadline is its fade start, 500 ms earlier. Once
// the Pellan is fading, the deadline is the expiry itself. The earliest deadline over all Pellans
// wins: with pull requests due at t1 + 100 ms, its fade start at t1 − 400 ms comes before the end
// of issues at t1.
TEST(NotchAttention, NextDeadlineIsTheNextFadeOrEnd) {
    NotchAttention attention;
    EXPECT_EQ(attention.nextDeadline(), std::nullopt);
    attention.expires.insert(issues, t1);
    EXPECT_EQ(attention.nextDeadline(), t1.addMSecs(-500));
    attention.fading.insert(issues);
    EXPECT_EQ(attention.nextDeadline(), t1);
    attention.expires.insert(pullRequests, t2);
    EXPECT_EQ(attention.nextDeadline(), t1);
    attention.expires.insert(pullRequests, t1.addMSecs(100));
    EXPECT_EQ(attention.nextDeadline(), t1.addMSecs(-400));
}

} // namespace notchattentiontest
