#pragma once

#include "core/app/AppCommands.h"
#include "core/app/AppEngine.h"
#include "core/app/AppStateStore.h"
#include "core/github/GitHubSignIn.h"
#include "core/linear/LinearSignIn.h"
#include "core/persistence/InMemoryStore.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellans::test {

// Everything the commands' tests watch lands in one list of events, in the order it
// happened: "render <origin>", "engine.<operation> [argument]", "store.<write>", "open <url>",
// "runs", "refreshStarted", "refreshFinished".
using Events = std::shared_ptr<QStringList>;

// A source that answers nothing; the commands only register it.
class StubSource : public Source {
public:
    using Source::fetchItems;
    QCoro::Task<QMap<QString, SourceResult>> fetchItems(QList<Pellan>, QMap<QString, qint64>,
                                                        std::stop_token) override;
    QCoro::Task<LookupResult> lookUpItems(QList<Url>, std::stop_token) override;
};

// The in-memory store with its writes in the events, failures on demand and a count of
// migrations.
class RecordingStore : public InMemoryStore {
public:
    // Legacy Pellans make the store look unmigrated: the first transaction migrates it.
    RecordingStore(Events events, PellanStates states = {},
                   std::optional<QList<LegacyPellan>> legacy = std::nullopt);

    // Operations that throw a StorageError "<operation> failed".
    QSet<QString> failing;
    // The migration waits here when set.
    Gate* migrationGate = nullptr;
    int migrations = 0;

    QCoro::Task<std::optional<QList<LegacyPellan>>> legacyPellans() override;
    QCoro::Task<void> setPellans(QList<Pellan> pellans) override;
    QCoro::Task<PellanStates> pellanStates() override;
    QCoro::Task<void> setDismissedItems(DismissedItems items) override;
    QCoro::Task<void> setSeenFinishedItems(SeenFinishedMap items) override;
    QCoro::Task<void> setDroppedPellans(QList<QString> names) override;
    QCoro::Task<void> setDoneThreads(DoneThreads threads) override;
    QCoro::Task<void> setAllDoneThrough(std::optional<QDateTime> date) override;
    QCoro::Task<void> setUnreadsOnly(QSet<QString> pellanIds) override;
    QCoro::Task<void> setNotificationsPoll(std::optional<NotificationsPoll> poll) override;
    QCoro::Task<SignInState> signInState() override;
    QCoro::Task<LinearSignInState> linearSignInState() override;

private:
    // Logs the write (reads are not logged) and throws when it is set to fail.
    void enter(const QString& operation, bool logged = true);

    Events events_;
};

// A secret kept in memory whose reads or writes can fail, like a locked keyring.
class TestTokens : public TokenStore {
public:
    std::optional<QString> stored;
    bool failReading = false;
    bool failWriting = false;

    QCoro::Task<std::optional<QString>> token() override;
    QCoro::Task<void> setToken(std::optional<QString> token) override;
};

// The browser step of Linear's OAuth sign-in; it fails unless told how to answer.
class FakeWebAuthentication : public LinearWebAuthentication {
public:
    std::function<Url(const Url& authorize)> respond;
    QCoro::Task<Url> signIn(Url url, QString callbackScheme) override;
};

// An engine that writes each call into the events, calls every `shown` and `changed` it is
// given once, answers with the runs and results the test sets, and fails the operations the
// test names.
class FakeEngine : public AppEngine {
public:
    FakeEngine(Events events, std::shared_ptr<Source> github, std::shared_ptr<Source> linear);

    QMap<SourceName, std::shared_ptr<Source>> sources;
    bool looking = false;
    std::optional<AllThreadsRun> allThreads;
    std::optional<LinearInboxReadRun> linearRead;
    std::optional<LinearDeletionRun> deletion;
    // The answer of the two Linear runs that act.
    std::optional<BatchResult> batchResult;
    // Operations that throw an Error "<operation> failed".
    QSet<QString> failing;
    // The last `changed` callback handed over.
    Changed changed;

    void setSource(std::shared_ptr<Source> source, SourceName name) override;
    void setLooking(bool looking) override;
    QCoro::Task<void> refresh() override;
    QCoro::Task<void> exclusively(std::function<QCoro::Task<void>()> operation) override;
    QCoro::Task<void> loadMore(QString pellanId) override;
    std::optional<AllThreadsRun> allThreadsRun() const override;
    std::optional<LinearInboxReadRun> linearInboxRead() const override;
    std::optional<LinearDeletionRun> linearDeletion() const override;
    QCoro::Task<void> markThreadRead(QString threadId, Shown shown) override;
    QCoro::Task<void> markAllThreadsRead(Shown shown) override;
    QCoro::Task<void> markDone(QString threadId, Shown shown) override;
    QCoro::Task<void> unsubscribe(QString threadId, Shown shown) override;
    QCoro::Task<void> countAllThreads(AllThreadsAction action, Changed changed) override;
    QCoro::Task<void> confirmAllThreads(Changed changed) override;
    QCoro::Task<void> cancelAllThreads() override;
    QCoro::Task<void> resumeAllThreads(Changed changed) override;
    QCoro::Task<void> stopAllThreads() override;
    QCoro::Task<std::optional<BatchResult>> markLinearInboxRead(Shown shown,
                                                                Changed changed) override;
    QCoro::Task<void> closeLinearInboxRead() override;
    QCoro::Task<void> findLinearDeletion(LinearDeletion deletion, Changed changed) override;
    QCoro::Task<std::optional<BatchResult>> confirmLinearDeletion(Shown shown,
                                                                  Changed changed) override;
    QCoro::Task<void> cancelLinearDeletion() override;
    QCoro::Task<void> stopLinearRuns() override;

private:
    // Logs the call and throws when it is set to fail.
    void enter(const QString& operation, const QString& argument = {});
    QCoro::Task<void> step(QString operation, QString argument, Shown shown, Changed changed);

    Events events_;
    std::shared_ptr<Source> github_;
    std::shared_ptr<Source> linear_;
};

// The origin as the events name it: "local", "refresh", "loadMore(issues)",
// "accountChanged(github)", "localRemoval(notifications, [t1, t2])" (the items' ids).
QString originText(const AppStateOrigin& origin);

// The messages of the "commands" category at error level, while it lives.
class CommandsLog {
public:
    CommandsLog();
    ~CommandsLog();
    CommandsLog(const CommandsLog&) = delete;
    CommandsLog& operator=(const CommandsLog&) = delete;

    QStringList errors() const;
};

// The command actor over a recording store, real sign-in actors on a fake transport, stub
// sources and a fake engine.
struct CommandRig {
    struct Rendered {
        AppState state;
        AppStateOrigin origin;
    };

    explicit CommandRig(PellanStates states = {},
                        std::optional<QList<LegacyPellan>> legacy = std::nullopt);
    ~CommandRig();
    CommandRig(const CommandRig&) = delete;
    CommandRig& operator=(const CommandRig&) = delete;

    // Runs the start-up, then forgets its events.
    void started();
    bool run(AppCommand command);
    bool refresh();

    // The stored values, read at once.
    QList<Pellan> storedPellans();
    PellanStates storedStates();
    DismissedItems storedDismissed();

    Events events = std::make_shared<QStringList>();
    FakeClock clock{date("2024-05-01T12:00:00Z")};
    FakeSleeper sleeper;
    std::shared_ptr<RecordingStore> store;
    std::shared_ptr<TestTokens> tokens = std::make_shared<TestTokens>();
    std::shared_ptr<TestTokens> linearTokens = std::make_shared<TestTokens>();
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<FakeWebAuthentication> web = std::make_shared<FakeWebAuthentication>();
    std::shared_ptr<StubSource> github = std::make_shared<StubSource>();
    std::shared_ptr<StubSource> linear = std::make_shared<StubSource>();
    std::shared_ptr<FakeEngine> engine;
    std::shared_ptr<AppStateStore> appState;
    std::shared_ptr<GitHubSignIn> signIn;
    std::shared_ptr<LinearSignIn> linearSignIn;
    std::shared_ptr<AppCommands> commands;

    std::vector<Rendered> renders;
    QList<AppCommandRuns> published;
    bool failOpen = false;
};

// Fixture items. Dates are seconds after 2024-05-01T12:00:00Z.
QDateTime at(qint64 seconds);
Item threadItem(const QString& threadId, qint64 updated = 0);
Item linearItem(const QString& issueId, qint64 updated = 0);
PellanState stateOf(QList<Item> items);

// Answers of GitHub and Linear for the real sign-in actors.
extern const char* const gitHubViewer;
extern const char* const linearViewer;

} // namespace pellans::test
