/*
 * Builds fixed, fully populated values of the stored types for the persistence tests. Each value
 * uses hard-coded whole-second UTC dates, so a test can compare what a store writes against the
 * value's own JSON. Every call returns a new value, so a caller may change it without affecting
 * other tests.
 */
#pragma once

#include "core/persistence/Store.h"

#include "tests/testsupport/Fakes.h"

#include <QString>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace pellans::test {

// The URL, number and title all carry n, so fixtureItem(1) and fixtureItem(2) differ in those,
// while their kind, repository, date and single label match.
inline Item fixtureItem(int n) {
    Item item;
    item.kind = ItemKind::pullRequest;
    item.url = Url(u"https://github.com/o/r/pull/"_s + QString::number(n));
    item.repository = u"o/r"_s;
    item.number = n;
    item.title = u"Change "_s + QString::number(n);
    item.updatedAt = date("2024-05-01T10:00:00Z");
    item.labels = QList<Label>{{u"bug"_s, u"d73a4a"_s}};
    return item;
}

// Lists and optional members are filled rather than left empty, so a round trip through the file
// exercises each one.
inline PellanState fixtureState() {
    PellanState state;
    state.items = {fixtureItem(1), fixtureItem(2)};
    state.refreshedAt = date("2024-05-01T10:05:00Z");
    state.cutOff = CutOff::loadMore(100);
    state.pages = 2;
    state.queries = QList<QString>{u"is:open author:@me archived:false"_s};
    // Pull requests 9 and 8 are kept apart from items 1 and 2, so no entry repeats another's URL.
    state.finished = {FinishedItem{Url(u"https://github.com/o/r/pull/9"_s), u"o/r"_s, 9, u"Done"_s,
                                   FinishedItem::State::merged, date("2024-04-30T08:00:00Z"),
                                   std::nullopt}};
    state.pending = {
        PendingLookup{Url(u"https://github.com/o/r/pull/8"_s), date("2024-04-30T09:00:00Z")}};
    return state;
}

// The values are given by position, so their order must follow the fields or constructor of
// NotificationThread and NotificationsPoll.
inline NotificationsPoll fixturePoll() {
    NotificationThread thread{u"77"_s,
                              u"review_requested"_s,
                              date("2024-05-01T09:00:00Z"),
                              true,
                              u"Review me"_s,
                              u"o/r"_s,
                              Author{u"o"_s, Url(u"https://avatars.githubusercontent.com/u/1"_s)},
                              ItemKind::pullRequest,
                              u"PullRequest"_s,
                              3,
                              Url(u"https://github.com/o/r/pull/3"_s)};
    return NotificationsPoll{{thread},
                             Url(u"https://api.github.com/notifications?all=true&per_page=50"_s),
                             2,
                             QList<qint64>{1},
                             false,
                             date("2024-05-01T10:00:00Z"),
                             date("2024-05-01T10:01:00Z")};
}

// A run partway through sending: one of two threads answered and one still pending, dated the same
// as countedThrough.
inline AllThreadsRun fixtureRun() {
    AllThreadsRun::Sending sending;
    sending.total = 2;
    sending.answered = 1;
    sending.pending = {CountedThread{u"5"_s, date("2024-05-01T08:00:00Z"), true}};
    sending.countedThrough = date("2024-05-01T08:00:00Z");
    return AllThreadsRun{AllThreadsAction::unsubscribe, AllThreadsRun::Step::sending(sending),
                         false};
}

// Sets a signed-in status and an error together, so both members are present at once.
inline LinearSignInState fixtureLinearState() {
    LinearSignInState state;
    state.status = LinearSignInState::Status::signedIn(u"Ada"_s);
    state.error = LinearSignInError::offline;
    state.errorDescription = u"timed out"_s;
    return state;
}

} // namespace pellans::test
