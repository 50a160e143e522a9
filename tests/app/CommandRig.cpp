/*
 * Builds the rig the command tests drive: a RecordingStore, an engine double, token stores, a web
 * sign-in and the sources, wired into AppCommands with a real AppStateStore and the two sign-ins.
 * The store, the engine and every callback the rig gives the commands append to one shared events
 * list. A test can therefore check the order in which store writes, engine calls, publishing and
 * renders happen. The store and engine each hold a set of operations that should throw, checked
 * after the event is recorded. CommandsLog captures critical messages of the commands category for
 * the span of its life, and the fixtures build items and states at fixed times.
 */
#include "tests/app/CommandRig.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace pellans::test {

// ---- Sources, stores, tokens ----

QCoro::Task<QMap<QString, SourceResult>>
StubSource::fetchItems(QList<Pellan>, QMap<QString, qint64>, std::stop_token) {
    // Every fetch answers an empty map, whatever pellans are asked for.
    co_return QMap<QString, SourceResult>();
}

QCoro::Task<LookupResult> StubSource::lookUpItems(QList<Url>, std::stop_token) {
    co_return LookupResult(QList<Item>());
}

RecordingStore::RecordingStore(Events events, PellanStates states,
                               std::optional<QList<LegacyPellan>> legacy)
    : InMemoryStore(Pellan::all(), std::move(states), std::move(legacy))
    , events_(std::move(events)) {}

// Logs before throwing, so a failing operation still shows in the events; reads pass logged as
// false and never appear there, only writes do.
void RecordingStore::enter(const QString& operation, bool logged) {
    if (logged)
        events_->append(u"store."_s + operation);
    if (failing.contains(operation))
        throw StorageError(operation + u" failed"_s);
}

QCoro::Task<std::optional<QList<LegacyPellan>>> RecordingStore::legacyPellans() {
    // Counted before the gate and before the failure check, so the count includes held and failed
    // migrations.
    ++migrations;
    if (migrationGate)
        co_await migrationGate->wait();
    enter(u"legacyPellans"_s, false);
    co_return co_await InMemoryStore::legacyPellans();
}

QCoro::Task<void> RecordingStore::setPellans(QList<Pellan> pellans) {
    enter(u"setPellans"_s);
    co_await InMemoryStore::setPellans(std::move(pellans));
}

QCoro::Task<PellanStates> RecordingStore::pellanStates() {
    enter(u"pellanStates"_s, false);
    co_return co_await InMemoryStore::pellanStates();
}

QCoro::Task<void> RecordingStore::setDismissedItems(DismissedItems items) {
    enter(u"setDismissedItems"_s);
    co_await InMemoryStore::setDismissedItems(std::move(items));
}

QCoro::Task<void> RecordingStore::setSeenFinishedItems(SeenFinishedMap items) {
    enter(u"setSeenFinishedItems"_s);
    co_await InMemoryStore::setSeenFinishedItems(std::move(items));
}

QCoro::Task<void> RecordingStore::setDroppedPellans(QList<QString> names) {
    enter(u"setDroppedPellans"_s);
    co_await InMemoryStore::setDroppedPellans(std::move(names));
}

QCoro::Task<void> RecordingStore::setDoneThreads(DoneThreads threads) {
    enter(u"setDoneThreads"_s);
    co_await InMemoryStore::setDoneThreads(std::move(threads));
}

QCoro::Task<void> RecordingStore::setAllDoneThrough(std::optional<QDateTime> date) {
    enter(u"setAllDoneThrough"_s);
    co_await InMemoryStore::setAllDoneThrough(std::move(date));
}

QCoro::Task<void> RecordingStore::setUnreadsOnly(QSet<QString> pellanIds) {
    enter(u"setUnreadsOnly"_s);
    co_await InMemoryStore::setUnreadsOnly(std::move(pellanIds));
}

QCoro::Task<void> RecordingStore::setNotificationsPoll(std::optional<NotificationsPoll> poll) {
    enter(u"setNotificationsPoll"_s);
    co_await InMemoryStore::setNotificationsPoll(std::move(poll));
}

QCoro::Task<SignInState> RecordingStore::signInState() {
    enter(u"signInState"_s, false);
    co_return co_await InMemoryStore::signInState();
}

QCoro::Task<LinearSignInState> RecordingStore::linearSignInState() {
    enter(u"linearSignInState"_s, false);
    co_return co_await InMemoryStore::linearSignInState();
}

QCoro::Task<std::optional<QString>> TestTokens::token() {
    if (failReading)
        throw StorageError(u"the keyring is locked"_s);
    // Answers the stored value even when it is nullopt, meaning no token.
    co_return std::optional<QString>(stored);
}

// The throw comes before the assignment, so a failed write leaves the stored token as it was.
QCoro::Task<void> TestTokens::setToken(std::optional<QString> token) {
    if (failWriting)
        throw StorageError(u"the keyring is locked"_s);
    stored = std::move(token);
    co_return;
}

// With no respond function the sign-in fails as if the page were closed; otherwise respond maps
// the sign-in URL to the URL the flow answers.
QCoro::Task<Url> FakeWebAuthentication::signIn(Url url, QString) {
    if (!respond)
        throw Error(u"the user closed the page"_s);
    co_return respond(url);
}

// ---- Engine ----

FakeEngine::FakeEngine(Events events, std::shared_ptr<Source> github,
                       std::shared_ptr<Source> linear)
    : events_(std::move(events))
    , github_(std::move(github))
    , linear_(std::move(linear)) {}

// Records "engine." plus the operation, and a space plus the argument only when there is one, e.g.
// "engine.loadMore issues"; the throw comes after the record.
void FakeEngine::enter(const QString& operation, const QString& argument) {
    events_->append(u"engine."_s + operation + (argument.isEmpty() ? QString() : u' ' + argument));
    if (failing.contains(operation))
        throw Error(operation + u" failed"_s);
}

// Records and may throw first; then the changed callback, kept in changed for the test to call
// again, is awaited before the shown one.
QCoro::Task<void> FakeEngine::step(QString operation, QString argument, Shown shown,
                                   Changed changedStep) {
    enter(operation, argument);
    if (changedStep) {
        changed = changedStep;
        co_await changedStep();
    }
    if (shown)
        co_await shown();
}

// A source is "on" when it is the very pointer the rig gave the engine for that name, "a stranger"
// when it is another one, and "off" when null; e.g. the rig's github source gives
// "engine.setSource github on".
void FakeEngine::setSource(std::shared_ptr<Source> source, SourceName name) {
    const QString which = name == SourceName::github ? u"github"_s : u"linear"_s;
    const std::shared_ptr<Source> expected = name == SourceName::github ? github_ : linear_;
    QString how = u"off"_s;
    if (source)
        how = source == expected ? u"on"_s : u"a stranger"_s;
    events_->append(u"engine.setSource "_s + which + u' ' + how);
    if (source)
        sources.insert(name, std::move(source));
    else
        sources.remove(name);
}

// Records no event, unlike every other engine call.
void FakeEngine::setLooking(bool value) {
    looking = value;
}

QCoro::Task<void> FakeEngine::refresh() {
    enter(u"refresh"_s);
    co_return;
}

// Records the call, then awaits the operation at once.
QCoro::Task<void> FakeEngine::exclusively(std::function<QCoro::Task<void>()> operation) {
    enter(u"exclusively"_s);
    co_await operation();
}

QCoro::Task<void> FakeEngine::loadMore(QString pellanId) {
    enter(u"loadMore"_s, pellanId);
    co_return;
}

// The three run readers hand back whatever the test set in allThreads, linearRead and deletion.
std::optional<AllThreadsRun> FakeEngine::allThreadsRun() const {
    return allThreads;
}

std::optional<LinearInboxReadRun> FakeEngine::linearInboxRead() const {
    return linearRead;
}

std::optional<LinearDeletionRun> FakeEngine::linearDeletion() const {
    return deletion;
}

QCoro::Task<void> FakeEngine::markThreadRead(QString threadId, Shown shown) {
    return step(u"markThreadRead"_s, threadId, std::move(shown), Changed());
}

QCoro::Task<void> FakeEngine::markAllThreadsRead(Shown shown) {
    return step(u"markAllThreadsRead"_s, QString(), std::move(shown), Changed());
}

QCoro::Task<void> FakeEngine::markDone(QString threadId, Shown shown) {
    return step(u"markDone"_s, threadId, std::move(shown), Changed());
}

QCoro::Task<void> FakeEngine::unsubscribe(QString threadId, Shown shown) {
    return step(u"unsubscribe"_s, threadId, std::move(shown), Changed());
}

QCoro::Task<void> FakeEngine::countAllThreads(AllThreadsAction action, Changed changedStep) {
    return step(u"countAllThreads"_s, enumText(action), Shown(), std::move(changedStep));
}

QCoro::Task<void> FakeEngine::confirmAllThreads(Changed changedStep) {
    return step(u"confirmAllThreads"_s, QString(), Shown(), std::move(changedStep));
}

QCoro::Task<void> FakeEngine::cancelAllThreads() {
    return step(u"cancelAllThreads"_s, QString(), Shown(), Changed());
}

QCoro::Task<void> FakeEngine::resumeAllThreads(Changed changedStep) {
    return step(u"resumeAllThreads"_s, QString(), Shown(), std::move(changedStep));
}

QCoro::Task<void> FakeEngine::stopAllThreads() {
    return step(u"stopAllThreads"_s, QString(), Shown(), Changed());
}

// Answers batchResult only after the step; a failing step throws before any result.
QCoro::Task<std::optional<BatchResult>> FakeEngine::markLinearInboxRead(Shown shown,
                                                                        Changed changedStep) {
    co_await step(u"markLinearInboxRead"_s, QString(), std::move(shown), std::move(changedStep));
    co_return std::optional<BatchResult>(batchResult);
}

QCoro::Task<void> FakeEngine::closeLinearInboxRead() {
    return step(u"closeLinearInboxRead"_s, QString(), Shown(), Changed());
}

QCoro::Task<void> FakeEngine::findLinearDeletion(LinearDeletion kind, Changed changedStep) {
    return step(u"findLinearDeletion"_s, enumText(kind), Shown(), std::move(changedStep));
}

QCoro::Task<std::optional<BatchResult>> FakeEngine::confirmLinearDeletion(Shown shown,
                                                                          Changed changedStep) {
    co_await step(u"confirmLinearDeletion"_s, QString(), std::move(shown), std::move(changedStep));
    co_return std::optional<BatchResult>(batchResult);
}

QCoro::Task<void> FakeEngine::cancelLinearDeletion() {
    return step(u"cancelLinearDeletion"_s, QString(), Shown(), Changed());
}

QCoro::Task<void> FakeEngine::stopLinearRuns() {
    return step(u"stopLinearRuns"_s, QString(), Shown(), Changed());
}

// Text of an origin for render events: LoadMore for "issues" gives "loadMore(issues)",
// LocalRemoval lists its items' ids, and any alternative not named here prints as "refresh".
QString originText(const AppStateOrigin& origin) {
    return std::visit(
        [](const auto& which) -> QString {
            using T = std::decay_t<decltype(which)>;
            if constexpr (std::is_same_v<T, AppStateOrigin::LoadMore>) {
                return u"loadMore("_s + which.pellanId + u')';
            } else if constexpr (std::is_same_v<T, AppStateOrigin::LocalRemoval>) {
                QStringList ids;
                for (const Item& item : which.items)
                    ids.append(item.id());
                return u"localRemoval("_s + which.pellanId + u", ["_s + ids.join(u", "_s) + u"])"_s;
            } else if constexpr (std::is_same_v<T, AppStateOrigin::AccountChanged>) {
                return u"accountChanged("_s + enumText(which.source) + u')';
            } else if constexpr (std::is_same_v<T, AppStateOrigin::Local>) {
                return u"local"_s;
            } else {
                return u"refresh"_s;
            }
        },
        origin.value);
}

// ---- The log ----

namespace {

// Shared by the message handler and CommandsLog; the mutex guards logged, since Qt may call the
// handler from any thread.
QMutex logMutex;
QStringList logged;
QtMessageHandler previousHandler = nullptr;

// Keeps only critical messages of the commands category; all other messages are dropped, not
// passed on to the previous handler.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg && context.category &&
        QLatin1StringView(context.category) == "org.pellans.Pellans.commands"_L1) {
        const QMutexLocker lock(&logMutex);
        logged.append(message);
    }
}

} // namespace

// The log starts empty with each CommandsLog; the previous handler lives in one global, so the
// destructor restores the one saved by the latest construction.
CommandsLog::CommandsLog() {
    const QMutexLocker lock(&logMutex);
    logged.clear();
    previousHandler = qInstallMessageHandler(recordMessage);
}

CommandsLog::~CommandsLog() {
    qInstallMessageHandler(previousHandler);
}

// Answers a copy taken under the lock.
QStringList CommandsLog::errors() const {
    const QMutexLocker lock(&logMutex);
    return logged;
}

// ---- The rig ----

CommandRig::CommandRig(PellanStates states, std::optional<QList<LegacyPellan>> legacy)
    : store(std::make_shared<RecordingStore>(events, std::move(states), std::move(legacy)))
    , engine(std::make_shared<FakeEngine>(events, github, linear)) {
    // The render callback records "render " plus the origin's text before keeping the state, so
    // renders take their place in the event list among store and engine events.
    appState = std::make_shared<AppStateStore>(
        store, tokens, linearTokens, clock.function(), [] { return QTimeZone::utc(); },
        [this](AppState state, AppStateOrigin origin) -> QCoro::Task<void> {
            events->append(u"render "_s + originText(origin));
            renders.push_back({std::move(state), std::move(origin)});
            co_return;
        });
    signIn = std::make_shared<GitHubSignIn>(u"client"_s, tokens, store, transport,
                                            sleeper.returning(), clock.function());
    linearSignIn = std::make_shared<LinearSignIn>(u"client"_s, linearTokens, store, web, transport,
                                                  clock.function());

    // The same store, token stores, sources and engine the rig exposes are handed to the commands,
    // so tests read and steer exactly what the commands use; the sources are the pointers the
    // engine was given, so registering them prints "on".
    AppCommands::Parts parts;
    parts.store = store;
    parts.appState = appState;
    parts.tokens = tokens;
    parts.linearCredentials = linearTokens;
    parts.signIn = signIn;
    parts.linearSignIn = linearSignIn;
    parts.github = github;
    parts.linear = linear;
    parts.engine = engine;
    parts.now = clock.function();
    // Records the URL before checking failOpen, so a failed open still shows.
    parts.open = [this](Url url) -> QCoro::Task<void> {
        events->append(u"open "_s + url.text());
        if (failOpen)
            throw Error(u"no browser"_s);
        co_return;
    };
    // Records "runs" and keeps the value, so a test can compare it with runs().
    parts.runsChanged = [this](AppCommandRuns runs) -> QCoro::Task<void> {
        events->append(u"runs"_s);
        published.append(std::move(runs));
        co_return;
    };
    parts.refreshStarted = [this]() -> QCoro::Task<void> {
        events->append(u"refreshStarted"_s);
        co_return;
    };
    parts.refreshFinished = [this]() -> QCoro::Task<void> {
        events->append(u"refreshFinished"_s);
        co_return;
    };
    commands = AppCommands::create(std::move(parts));
}

CommandRig::~CommandRig() {
    settle();
}

// Runs the start-up and clears what it recorded, so a test sees only what follows.
void CommandRig::started() {
    test::run(commands->start());
    events->clear();
    renders.clear();
}

bool CommandRig::run(AppCommand command) {
    return test::run(commands->run(std::move(command)));
}

bool CommandRig::refresh() {
    return test::run(commands->refresh());
}

// Qualified calls reach InMemoryStore directly, skipping RecordingStore's overrides, so these
// reads record nothing and are never failed by failing.
QList<Pellan> CommandRig::storedPellans() {
    return test::run(store->InMemoryStore::pellans());
}

PellanStates CommandRig::storedStates() {
    return test::run(store->InMemoryStore::pellanStates());
}

DismissedItems CommandRig::storedDismissed() {
    return test::run(store->InMemoryStore::dismissedItems());
}

// ---- Fixtures ----

QDateTime at(qint64 seconds) {
    // at(90) falls 90 seconds after at(0), the fixed base instant.
    return date("2024-05-01T12:00:00Z").addSecs(seconds);
}

// An unread GitHub issue whose thread id ends its URL and names its title, updated the given
// number of seconds after at(0).
Item threadItem(const QString& threadId, qint64 updated) {
    Item item;
    item.kind = ItemKind::issue;
    item.url = Url(u"https://github.com/o/r/issues/"_s + threadId);
    item.repository = u"o/r"_s;
    item.title = u"Thread "_s + threadId;
    item.updatedAt = at(updated);
    item.threadId = threadId;
    item.unread = true;
    return item;
}

// An unread Linear issue whose id serves as issue id, identifier and URL tail.
Item linearItem(const QString& issueId, qint64 updated) {
    Item item;
    item.kind = ItemKind::linearIssue;
    item.url = Url(u"https://linear.app/team/issue/"_s + issueId);
    item.issueId = issueId;
    item.identifier = issueId;
    item.repository = u"Team"_s;
    item.title = u"Issue "_s + issueId;
    item.updatedAt = at(updated);
    item.unread = true;
    return item;
}

// Refreshed at at(0), so states made here share one refresh time.
PellanState stateOf(QList<Item> items) {
    PellanState state;
    state.items = std::move(items);
    state.refreshedAt = at(0);
    return state;
}

// Canned viewer responses: a GitHub login with an avatar URL, and a Linear name.
const char* const gitHubViewer =
    R"({"data":{"viewer":{"login":"mona","avatarUrl":"https://avatars.githubusercontent.com/u/1"}}})";
const char* const linearViewer = R"({"data":{"viewer":{"name":"Ada"}}})";

} // namespace pellans::test
