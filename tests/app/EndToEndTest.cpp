// The command actor over the real engine, the in-memory store and fake sources: start, a
// refresh and a command, as the application runs them; and a locked keyring at start.

#include "core/app/AppCommands.h"
#include "core/app/AppEngine.h"
#include "core/engine/RefreshEngine.h"
#include "core/linear/LinearSource.h"
#include "core/persistence/InMemoryStore.h"
#include "tests/app/CommandRig.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace endtoendtest {

// GitHub as the engine sees it: fixed answers per Pellan, and every thread action taken.
class ScriptedGitHub : public Source {
public:
    using Source::fetchItems;

    // The answer per Pellan id; an id with no entry here gets an empty item list.
    QMap<QString, SourceResult> results;
    // Each markThreadDone call appends "done <threadId>" in call order.
    QStringList actions;

    // Answers for every requested Pellan and ignores the second map and the stop token.
    QCoro::Task<QMap<QString, SourceResult>>
    fetchItems(QList<Pellan> pellans, QMap<QString, qint64>, std::stop_token) override {
        QMap<QString, SourceResult> answer;
        for (const Pellan& pellan : pellans)
            answer.insert(pellan.id, results.value(pellan.id, SourceResult::items({})));
        co_return answer;
    }
    QCoro::Task<LookupResult> lookUpItems(QList<Url>, std::stop_token) override {
        co_return LookupResult(QList<Item>());
    }
    // Records the thread and always reports success, so no thread is ever left undone by GitHub's
    // answer.
    QCoro::Task<ActionResult> markThreadDone(QString threadId) override {
        actions.append(u"done "_s + threadId);
        co_return ActionResult::succeeded();
    }
    // Reports the full count once through the callback before returning every scripted thread. It
    // never pauses and never checks the stop token.
    QCoro::Task<CountResult> countEveryThread(CountedCallback counted, PausedCallback,
                                              std::stop_token) override {
        co_await counted(qint64(threads.size()));
        co_return CountResult::counted(threads);
    }

    QList<CountedThread> threads;
};

// The real parts of the application with the given sources; no window, no network.
struct Application {
    // One call of the render callback: the state handed over and why it was rendered.
    struct Rendered {
        AppState state;
        AppStateOrigin origin;
    };

    // The engine starts with no sources, and the command actor's start registers them. Members are
    // built in declaration order, so clock, sleeper and store must stay declared above engine,
    // which uses them.
    Application(PellanStates states, std::shared_ptr<Source> github, std::shared_ptr<Source> linear)
        : store(std::make_shared<InMemoryStore>(Pellan::all(), std::move(states), std::nullopt))
        , engine(std::make_shared<RefreshEngine>(RefreshEngine::Sources(), store, clock.function(),
                                                 sleeper.returning())) {
        // Renders are only recorded, in time zone UTC, so a test can count and inspect them in
        // order.
        appState = std::make_shared<AppStateStore>(
            store, tokens, linearTokens, clock.function(), [] { return QTimeZone::utc(); },
            [this](AppState state, AppStateOrigin origin) -> QCoro::Task<void> {
                renders.push_back({std::move(state), std::move(origin)});
                co_return;
            });
        // Kept as a member so a test can point a LinearSource's authorization at it after
        // construction.
        linearSignIn = std::make_shared<LinearSignIn>(std::nullopt, linearTokens, store, nullptr,
                                                      transport, clock.function());
        // The GitHub sign-in and the command actor share the same token store and store.
        AppCommands::Parts parts;
        parts.store = store;
        parts.appState = appState;
        parts.tokens = tokens;
        parts.linearCredentials = linearTokens;
        parts.signIn = std::make_shared<GitHubSignIn>(std::nullopt, tokens, store, transport,
                                                      sleeper.returning(), clock.function());
        parts.linearSignIn = linearSignIn;
        parts.github = std::move(github);
        parts.linear = std::move(linear);
        parts.engine = refreshEngineCommands(engine);
        parts.now = clock.function();
        // Opening URLs and the refresh notifications do nothing; only published runs are kept.
        parts.open = [](Url) -> QCoro::Task<void> { co_return; };
        parts.runsChanged = [this](AppCommandRuns runs) -> QCoro::Task<void> {
            published.append(std::move(runs));
            co_return;
        };
        parts.refreshStarted = []() -> QCoro::Task<void> { co_return; };
        parts.refreshFinished = []() -> QCoro::Task<void> { co_return; };
        commands = AppCommands::create(std::move(parts));
    }
    // Runs settle() before any member is destroyed, since the callbacks given to appState and
    // commands capture this.
    ~Application() { settle(); }

    // Reads what the store holds now, not what was last rendered.
    PellanStates stored() { return run(store->pellanStates()); }

    FakeClock clock{at(1000)};
    FakeSleeper sleeper;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<InMemoryStore> store;
    std::shared_ptr<TestTokens> tokens = std::make_shared<TestTokens>();
    std::shared_ptr<TestTokens> linearTokens = std::make_shared<TestTokens>();
    std::shared_ptr<RefreshEngine> engine;
    std::shared_ptr<AppStateStore> appState;
    std::shared_ptr<LinearSignIn> linearSignIn;
    std::shared_ptr<AppCommands> commands;
    std::vector<Rendered> renders;
    QList<AppCommandRuns> published;
};

// Item ids in list order, so lists of items compare as plain strings.
QList<QString> threadIds(const QList<Item>& items) {
    QList<QString> ids;
    for (const Item& item : items)
        ids.append(item.id());
    return ids;
}

// With a GitHub token and no Linear token stored, start registers only GitHub. The refresh then
// stores t1 and t2 and renders once.
TEST(EndToEnd, StartRefreshAndMarkDone) {
    auto github = std::make_shared<ScriptedGitHub>();
    github->results.insert(Pellan::notifications().id,
                           SourceResult::items({threadItem(u"t1"_s), threadItem(u"t2"_s)}));
    Application app({}, github, std::make_shared<StubSource>());
    app.tokens->stored = u"token"_s;

    run(app.commands->start());
    EXPECT_TRUE(app.engine->sources().contains(SourceName::github));
    EXPECT_FALSE(app.engine->sources().contains(SourceName::linear));

    EXPECT_TRUE(run(app.commands->refresh()));
    ASSERT_EQ(app.renders.size(), 1u);
    EXPECT_EQ(app.renders[0].origin, AppStateOrigin::refresh());
    EXPECT_EQ(threadIds(app.stored().value(Pellan::notifications().id).items),
              (QList<QString>{u"t1"_s, u"t2"_s}));
    ASSERT_FALSE(app.renders[0].state.views.isEmpty());

    EXPECT_TRUE(run(app.commands->run(AppCommand::markDone(u"t1"_s))));

    // The row leaves before GitHub answers, then the transaction renders what is stored.
    const QString leaving = u"localRemoval(notifications, [t1])"_s;
    // Render 0 is the refresh; renders 1 and 2 are the mark-done.
    ASSERT_EQ(app.renders.size(), 3u);
    EXPECT_EQ(originText(app.renders[1].origin), leaving);
    EXPECT_EQ(originText(app.renders[2].origin), leaving);
    EXPECT_EQ(threadIds(app.renders[1].state.states.value(Pellan::notifications().id).items),
              QList<QString>{u"t2"_s});
    EXPECT_EQ(github->actions, QStringList{u"done t1"_s});
    EXPECT_EQ(threadIds(app.stored().value(Pellan::notifications().id).items),
              QList<QString>{u"t2"_s});
    // The thread is also recorded as done in the store, not only dropped from the Pellan's items.
    EXPECT_TRUE(run(app.store->doneThreads()).contains(u"t1"_s));
}

// Counting publishes a confirming step listing the scripted threads. Confirming removes both rows
// locally at once, sends "done" for each, and publishes an ended step that matches what runs()
// reports.
TEST(EndToEnd, TheRunOverEveryThreadPublishesItsStepsAndSends) {
    auto github = std::make_shared<ScriptedGitHub>();
    github->results.insert(Pellan::notifications().id,
                           SourceResult::items({threadItem(u"t1"_s), threadItem(u"t2"_s)}));
    github->threads = {{u"t1"_s, at(0), true}, {u"t2"_s, at(0), true}};
    Application app({}, github, std::make_shared<StubSource>());
    app.tokens->stored = u"token"_s;
    EXPECT_TRUE(run(app.commands->refresh()));

    EXPECT_TRUE(run(app.commands->run(
        AppCommand::notch(NotchCommand::countAllThreads(AllThreadsAction::done)))));
    ASSERT_FALSE(app.published.isEmpty());
    ASSERT_TRUE(app.published.last().allThreads.has_value());
    const AllThreadsRun::Step::Confirming* confirming =
        app.published.last().allThreads->step.asConfirming();
    ASSERT_NE(confirming, nullptr);
    EXPECT_EQ(confirming->threads, github->threads);

    // Remembers the render count so the first render after confirming can be picked out.
    const qsizetype rendered = qsizetype(app.renders.size());
    EXPECT_TRUE(run(app.commands->run(AppCommand::notch(NotchCommand::confirmAllThreads()))));
    // The checks below run after settle(), so work the confirmation left queued has already run.
    settle();

    EXPECT_EQ(originText(app.renders.at(rendered).origin),
              u"localRemoval(notifications, [t1, t2])"_s);
    EXPECT_EQ(github->actions, (QStringList{u"done t1"_s, u"done t2"_s}));
    ASSERT_TRUE(app.published.last().allThreads.has_value());
    EXPECT_EQ(app.published.last().allThreads->step, AllThreadsRun::Step::ended(2, 0));
    EXPECT_EQ(app.published.last(), app.commands->runs());
}

// A keyring that cannot be read at start is no sign-out: Linear stays registered, its fetch
// fails for want of credentials without sending anything, and its stored items stay.
TEST(EndToEnd, ALockedKeyringAtStartKeepsTheLinearInbox) {
    const QList<Item> inbox{linearItem(u"i1"_s), linearItem(u"i2"_s), linearItem(u"i3"_s)};
    std::shared_ptr<LinearSignIn> signIn;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    LinearSource::Authorization authorization = [&signIn]() { return signIn->authorization(); };
    LinearSource::Reauthorize reauthorize = [&signIn](QString rejected) {
        return signIn->authorization(std::move(rejected));
    };
    // This source has its own transport, apart from the application's, and both must stay at zero
    // requests.
    auto linear = std::make_shared<LinearSource>(authorization, reauthorize, transport,
                                                 FakeClock(at(1000)).function());
    // Without a GitHub source, the stored Linear inbox is the only state.
    Application app({{Pellan::linearInbox().id, stateOf(inbox)}}, nullptr, linear);
    signIn = app.linearSignIn;
    // Set after construction and before the refresh, so the token store fails on its first read.
    app.linearTokens->failReading = true;

    // The refresh still reports success even though the Linear fetch fails.
    EXPECT_TRUE(run(app.commands->refresh()));

    EXPECT_TRUE(app.engine->sources().contains(SourceName::linear));
    const PellanState kept = app.stored().value(Pellan::linearInbox().id);
    EXPECT_EQ(kept.items, inbox);
    EXPECT_EQ(kept.failure, SourceFailure::needsSignIn);
    EXPECT_EQ(transport->requestCount(), 0);
    EXPECT_EQ(app.transport->requestCount(), 0);
}

} // namespace endtoendtest
