/*
 * Checks AppState, the value the presentation shows. It is built from the pellans, their stored
 * states, dismissals, sign-in states, the Linear connection, the clock and a time zone. Each test
 * starts from the AppStateInputs defaults, changes a few inputs and rebuilds. It then compares the
 * accounts, badge, views, notes and warnings. Equality and qHash are checked together, so that
 * equal inputs always give equal states and hashes.
 */
#include "core/presentation/AppState.h"

#include "tests/presentation/AppStateFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::AppStateInputs;
using test::gitHubItem;
using test::storedState;

namespace appstatetest {

// The same picture URL goes into the sign-in status and into the expected Account, so the two
// compare equal.
const Url avatar(u"https://avatars.githubusercontent.com/u/1"_s);

TEST(AppState, FirstStateBeforeAnyLoad) {
    const AppState state = AppState::initial(test::rowNow(), QTimeZone::utc());
    // The token store was not read yet, so GitHub keeps an account without name or picture.
    EXPECT_EQ(state.accounts, Accounts(Accounts::Account{}, std::nullopt));
    EXPECT_EQ(state.badge, Badge::reviewsRequested(0));
    EXPECT_TRUE(state.views.isEmpty());
    EXPECT_EQ(state.droppedPellansNote, std::nullopt);
    EXPECT_EQ(state.emptyListMessage, std::nullopt);
    EXPECT_EQ(state.refreshWarning, std::nullopt);
    EXPECT_FALSE(state.linearConnected());
}

// hasGitHubToken has three states, and each is tried here while both sign-in statuses say signed
// in. Linear's account only appears once linearConnection is set.
TEST(AppState, AccountsFollowTheStoredCredentials) {
    AppStateInputs inputs;
    inputs.signInState.status = SignInState::Status::signedIn(u"mona"_s, avatar);
    inputs.linearSignInState.status = LinearSignInState::Status::signedIn(u"Ada"_s);

    // No token: the accounts fall back to Accounts(), no views are built and the badge asks for
    // sign-in, whatever the stored sign-in status says.
    inputs.hasGitHubToken = false;
    AppState state = inputs.build();
    EXPECT_EQ(state.accounts, Accounts());
    EXPECT_TRUE(state.views.isEmpty());
    EXPECT_EQ(state.badge, Badge::needsSignIn());
    EXPECT_FALSE(state.linearConnected());

    // The token store not read yet still shows the signed-in GitHub name and picture.
    inputs.hasGitHubToken = std::nullopt;
    EXPECT_EQ(inputs.build().accounts,
              Accounts(Accounts::Account{u"mona"_s, avatar}, std::nullopt));

    // A token with a signed-out status leaves GitHub an empty Account. Connecting Linear by API
    // key shows its signed-in name, without a picture, and yields four views.
    inputs.hasGitHubToken = true;
    inputs.signInState.status = SignInState::Status::signedOut();
    inputs.linearConnection = LinearConnection::apiKey;
    state = inputs.build();
    EXPECT_EQ(state.accounts,
              Accounts(Accounts::Account{}, Accounts::Account{u"Ada"_s, std::nullopt}));
    EXPECT_TRUE(state.linearConnected());
    EXPECT_EQ(state.views.size(), 4);

    // While Linear is still connected, signing out keeps its account slot, but empty.
    inputs.linearSignInState.status = LinearSignInState::Status::signedOut();
    EXPECT_EQ(inputs.build().accounts.account(SourceName::linear), Accounts::Account{});
}

// A stored Linear failure only counts once Linear is connected. Before that it neither changes the
// badge nor shows in sourceStatuses. After an OAuth connection it turns the badge to needsSignIn,
// despite one requested review, and raises a refresh warning for Linear.
TEST(AppState, StatusesAndBadgeCountConnectedPellansOnly) {
    AppStateInputs inputs;
    Item review = gitHubItem(ItemKind::pullRequest);
    review.reviewRequestedFromViewer = true;
    inputs.states.insert(Pellan::pullRequests().id, storedState({review}));
    inputs.states.insert(Pellan::linearInbox().id, storedState({}, SourceFailure::needsSignIn));
    AppState state = inputs.build();
    EXPECT_EQ(state.badge, Badge::reviewsRequested(1));
    EXPECT_FALSE(state.linearNeedsSignIn());
    EXPECT_EQ(state.refreshWarning, std::nullopt);
    EXPECT_FALSE(state.sourceStatuses.states.contains(Pellan::linearInbox().id));

    inputs.linearConnection = LinearConnection::oauth;
    state = inputs.build();
    EXPECT_TRUE(state.linearNeedsSignIn());
    EXPECT_EQ(state.badge, Badge::needsSignIn());
    ASSERT_TRUE(state.refreshWarning);
    EXPECT_EQ(state.refreshWarning->source, SourceName::linear);
}

// With every GitHub pellan switched off, the list explains why it is empty, and the dropped pellan
// name gives a note. Without a GitHub token the empty-list message disappears.
TEST(AppState, NotesAndMessages) {
    AppStateInputs inputs;
    for (Pellan& pellan : inputs.pellans) {
        if (pellan.source == SourceName::github)
            pellan.switchedOff = true;
    }
    inputs.droppedPellans = QList<QString>{u"Mine"_s};
    const AppState state = inputs.build();
    EXPECT_EQ(state.emptyListMessage,
              u"Every Pellan is switched off. Switch one on in Settings."_s);
    EXPECT_TRUE(state.droppedPellansNote.has_value());
    inputs.hasGitHubToken = false;
    EXPECT_EQ(inputs.build().emptyListMessage, std::nullopt);
}

// Only the zone differs between the two builds, so the band heading alone makes them unequal. The
// ASSERT checks that the New York zone id was valid.
TEST(AppState, DayBandsFollowTheGivenZone) {
    AppStateInputs inputs;
    // 23:00 on 30 April in Berlin and 17:00 in New York, grouped at 00:30 on 1 May in Berlin
    // (18:30 on 30 April in New York).
    Item thread = gitHubItem(ItemKind::pullRequest);
    thread.threadId = u"1"_s;
    thread.updatedAt = test::date("2024-04-30T21:00:00Z");
    inputs.states.insert(Pellan::notifications().id, storedState({thread}));
    inputs.now = test::date("2024-04-30T22:30:00Z");
    inputs.zone = QTimeZone("Europe/Berlin");
    const AppState berlin = inputs.build();
    inputs.zone = QTimeZone("America/New_York");
    const AppState newYork = inputs.build();
    ASSERT_TRUE(inputs.zone.isValid());
    const auto headingOf = [](const AppState& state) {
        return state.views.first().dateGroups->first().heading;
    };
    EXPECT_EQ(headingOf(berlin), DateGroup::Heading::yesterday);
    EXPECT_EQ(headingOf(newYork), DateGroup::Heading::today);
    EXPECT_NE(berlin, newYork);

    // Rebuilding from unchanged inputs must give an equal state with equal hashes, both unseeded
    // and with seed 7.
    const AppState again = inputs.build();
    EXPECT_EQ(again, newYork);
    EXPECT_EQ(qHash(again), qHash(newYork));
    EXPECT_EQ(qHash(again, 7), qHash(newYork, 7));
}

// unreadsOnly is a set, so giving its ids in another order must change neither the state nor its
// hash.
TEST(AppState, EqualInputsGiveEqualStatesWithEqualHashes) {
    AppStateInputs inputs;
    Item item = gitHubItem(ItemKind::pullRequest);
    item.labels = QList<Label>{{u"bug"_s, u"d73a4a"_s}};
    inputs.states.insert(Pellan::pullRequests().id, storedState({item}));
    inputs.unreadsOnly = {u"notifications"_s, u"linear-inbox"_s};
    inputs.signInState.status = SignInState::Status::signedIn(u"mona"_s, avatar);
    const AppState a = inputs.build();
    inputs.unreadsOnly = {u"linear-inbox"_s, u"notifications"_s};
    const AppState b = inputs.build();
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    // A later `now` ages the rows.
    inputs.now = inputs.now.addSecs(3600);
    EXPECT_NE(inputs.build(), a);
}

} // namespace appstatetest
