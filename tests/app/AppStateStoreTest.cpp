/*
 * Checks how AppStateStore orders concurrent reads, renders and failures. GatedStore holds each
 * load at a queued gate and can hold or fail the migration or fail the sign-in state.
 * LockedTokenStore fails every token read, and the fixture's render callback records each rendered
 * state with its origin. Each test starts tasks, opens gates in a chosen order and runs the tasks
 * to their end. It then checks the renders, their origins and marks, and the reads() and
 * rendered() counters.
 */
#include "core/app/AppStateStore.h"
#include "core/persistence/InMemoryStore.h"
#include "core/persistence/MemoryTokenStore.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::Gate;
using pellans::test::run;

namespace appstatestoretest {

// An in-memory store whose loads can be held at gates one read at a time, whose migration
// can be held or fail, and whose sign-in state can fail to read.
class GatedStore : public InMemoryStore {
public:
    // Legacy Pellans (none of them) make the migration run on first use.
    GatedStore()
        : InMemoryStore(Pellan::all(), {}, QList<LegacyPellan>{}) {}

    // The next load waits at the returned gate.
    Gate holdNextLoad() {
        // Gates are queued in call order: the first held load waits at the first gate returned,
        // the second at the second.
        Gate gate;
        loadGates.push_back(gate);
        return gate;
    }

    // Each load takes the front gate if one is queued; once the queue is empty, loads go through
    // at once.
    QCoro::Task<QList<Pellan>> pellans() override {
        if (!loadGates.empty()) {
            Gate gate = loadGates.front();
            loadGates.pop_front();
            co_await gate.wait();
        }
        co_return co_await InMemoryStore::pellans();
    }

    QCoro::Task<std::optional<QList<LegacyPellan>>> legacyPellans() override {
        // Counted before the gate and before the failure, so a held or failed migration still
        // counts.
        ++migrations;
        if (migrationGate)
            co_await migrationGate->wait();
        if (failMigration)
            throw StorageError(u"migration failed"_s);
        co_return co_await InMemoryStore::legacyPellans();
    }

    QCoro::Task<SignInState> signInState() override {
        if (failSignInState)
            throw StorageError(u"sign-in state unreadable"_s);
        co_return co_await InMemoryStore::signInState();
    }

    std::deque<Gate> loadGates;
    Gate* migrationGate = nullptr;
    int migrations = 0;
    bool failMigration = false;
    bool failSignInState = false;
};

// A token store whose reads fail, like a locked keyring.
class LockedTokenStore : public TokenStore {
public:
    // The unreachable co_return makes this a coroutine, so the exception is thrown when the task
    // is awaited, not when token() is called.
    QCoro::Task<std::optional<QString>> token() override {
        throw StorageError(u"keyring locked"_s);
        co_return std::nullopt;
    }
    QCoro::Task<void> setToken(std::optional<QString>) override { co_return; }
};

struct Rendered {
    AppState state;
    AppStateOrigin origin;
};

class AppStateStoreTest : public ::testing::Test {
protected:
    // GitHub tokens default to a store holding "token", Linear tokens start empty, time comes from
    // the fake clock in UTC, and every render is appended to renders.
    AppStateStore
    makeStore(std::shared_ptr<TokenStore> tokens = std::make_shared<MemoryTokenStore>(u"token"_s)) {
        return AppStateStore(
            store, std::move(tokens), std::make_shared<MemoryTokenStore>(), clock.function(),
            [] { return QTimeZone::utc(); },
            [this](AppState state, AppStateOrigin origin) -> QCoro::Task<void> {
                renders.push_back({std::move(state), std::move(origin)});
                co_return;
            });
    }

    // A change that marks the store so the rendered state tells whose change it saw.
    AppStateStore::Change marking(QString mark) {
        // Each change writes a one-element unreadsOnly set holding its mark; renderedMarks reads
        // it back, so a render shows which change's write its load saw.
        return [target = store, mark]() -> QCoro::Task<void> {
            QSet<QString> marks;
            marks.insert(mark);
            co_await target->setUnreadsOnly(std::move(marks));
        };
    }

    static AppStateStore::Change failing(QString message) {
        return [message]() -> QCoro::Task<void> {
            throw StorageError(message);
            co_return;
        };
    }

    std::vector<QString> renderedMarks() const {
        std::vector<QString> marks;
        for (const Rendered& rendered : renders)
            marks.push_back(rendered.state.unreadsOnly.values().value(0));
        return marks;
    }

    std::shared_ptr<GatedStore> store = std::make_shared<GatedStore>();
    test::FakeClock clock;
    std::vector<Rendered> renders;
};

// Runs the task to its end and returns the Error's message, or an empty string when nothing was
// thrown.
QString failureOf(QCoro::Task<void> task) {
    try {
        run(std::move(task));
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

// The second read's load is let through first and renders; the first read's load ends behind it
// and its render is dropped, yet rendered() still counts 2 while the callback saw one render.
TEST_F(AppStateStoreTest, AnOvertakenLocalLoadIsDropped) {
    AppStateStore states = makeStore();
    Gate first = store->holdNextLoad();
    Gate second = store->holdNextLoad();
    auto t1 = states.read(AppStateOrigin::local(), marking(u"one"_s));
    auto t2 = states.read(AppStateOrigin::local(), marking(u"two"_s));
    second.open();
    first.open();
    run(std::move(t2));
    run(std::move(t1));
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].origin, AppStateOrigin::local());
    EXPECT_EQ(renderedMarks(), std::vector<QString>{u"two"_s});
    EXPECT_EQ(states.reads(), 2);
    EXPECT_EQ(states.rendered(), 2);
}

TEST_F(AppStateStoreTest, AnOvertakenRefreshLoadsAgainAndRendersLast) {
    AppStateStore states = makeStore();
    Gate first = store->holdNextLoad();
    auto t1 = states.read(AppStateOrigin::refresh(), AppStateStore::Change());
    // Overtaken three times, each time by a local transaction that renders first.
    for (int round = 0; round < 3; ++round) {
        // The refresh took the only queued gate, so this load is not held and its render happens
        // before read() returns, as the size check right after shows.
        auto local = states.read(AppStateOrigin::local(), marking(QString::number(round)));
        EXPECT_EQ(renders.size(), std::size_t(round + 1));
        run(std::move(local));
        EXPECT_TRUE(renders.back().origin.isLocal());
        // The refresh's load finishes behind it and loads again, held at the next gate.
        Gate next = store->holdNextLoad();
        first.open();
        first = next;
    }
    EXPECT_EQ(renders.size(), 3u);
    first.open();
    run(std::move(t1));
    ASSERT_EQ(renders.size(), 4u);
    EXPECT_EQ(renders.back().origin, AppStateOrigin::refresh());
    EXPECT_EQ(renders.back().state.unreadsOnly, QSet<QString>{u"2"_s});
    // Seven reads: the refresh's four loads (the first and three reloads) and the three local
    // ones; the last local mark was "2", which the refresh's final load sees.
    EXPECT_EQ(states.reads(), 7);
    EXPECT_EQ(states.rendered(), 7);
}

// Opening the first gate ends the refresh's overtaken load; its reload has no gate and renders at
// once, making t1 ready. Three reads: two for the refresh, one for the local read.
TEST_F(AppStateStoreTest, ARefreshOvertakenByALocalLoadRendersAfterIt) {
    AppStateStore states = makeStore();
    Gate first = store->holdNextLoad();
    Gate second = store->holdNextLoad();
    auto t1 = states.read(AppStateOrigin::refresh(), marking(u"one"_s));
    auto t2 = states.read(AppStateOrigin::local(), marking(u"two"_s));
    second.open();
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_TRUE(renders[0].origin.isLocal());
    EXPECT_FALSE(t1.isReady());
    first.open();
    EXPECT_EQ(renders.size(), 2u);
    EXPECT_TRUE(t1.isReady());
    run(std::move(t2));
    run(std::move(t1));
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(renders[1].origin, AppStateOrigin::refresh());
    EXPECT_EQ(states.reads(), 3);
}

TEST_F(AppStateStoreTest, FailuresAfterTheRenderInTheirOrder) {
    // legacyPellans throws after counting, so the first transaction carries the migration's
    // failure.
    store->failMigration = true;
    AppStateStore states = makeStore();
    // The migration's failure wins over the change's; the state still renders.
    EXPECT_EQ(
        failureOf(states.read(AppStateOrigin::loadMore(u"issues"_s), failing(u"change failed"_s))),
        u"migration failed"_s);
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].origin, AppStateOrigin::loadMore(u"issues"_s));

    // The migration is not tried again; the change's failure comes next.
    EXPECT_EQ(failureOf(states.read(AppStateOrigin::local(), failing(u"change failed"_s))),
              u"change failed"_s);
    EXPECT_EQ(renders.size(), 2u);
    EXPECT_EQ(store->migrations, 1);

    // A failed load renders nothing; a recorded failure still comes first.
    store->failSignInState = true;
    // The sign-in state now fails too, so this read's load fails and renders nothing, yet the
    // change's failure is what is reported.
    EXPECT_EQ(failureOf(states.read(AppStateOrigin::local(), failing(u"change failed"_s))),
              u"change failed"_s);
    EXPECT_EQ(failureOf(states.reloadAndRender(AppStateOrigin::refresh())),
              u"sign-in state unreadable"_s);
    EXPECT_EQ(renders.size(), 2u);
    // Four reads but two renders: the two reads whose loads failed rendered nothing.
    EXPECT_EQ(states.reads(), 4);
    EXPECT_EQ(states.rendered(), 2);
}

// A token store that fails to read still gives a render: hasGitHubToken is unknown rather than
// false, and GitHub counts as signed in.
TEST_F(AppStateStoreTest, AnUnreadableTokenStoreStillRenders) {
    AppStateStore states = makeStore(std::make_shared<LockedTokenStore>());
    run(states.reloadAndRender(AppStateOrigin::accountChanged(SourceName::github)));
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].state.hasGitHubToken, std::nullopt);
    EXPECT_TRUE(renders[0].state.accounts.isSignedIn(SourceName::github));
}

// Both transactions start while the migration is held, so nothing renders until it opens; the
// migration then runs once and both transactions render.
TEST_F(AppStateStoreTest, TheMigrationRunsOnceForConcurrentTransactions) {
    Gate migration;
    store->migrationGate = &migration;
    AppStateStore states = makeStore();
    auto t1 = states.reloadAndRender(AppStateOrigin::local());
    auto t2 = states.reloadAndRender(AppStateOrigin::local());
    EXPECT_TRUE(renders.empty());
    migration.open();
    run(std::move(t1));
    run(std::move(t2));
    EXPECT_EQ(store->migrations, 1);
    EXPECT_EQ(renders.size(), 2u);
    // A migrated store holds the dropped names, so the state has them too.
    EXPECT_EQ(renders.back().state.droppedPellans, QList<QString>{});

    // A plain load gives the last rendered state, with the GitHub token found in the default token
    // store.
    const AppState loaded = run(states.load());
    EXPECT_EQ(loaded, renders.back().state);
    EXPECT_EQ(loaded.hasGitHubToken, true);
}

} // namespace appstatestoretest
