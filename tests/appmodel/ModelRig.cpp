/*
 * Provides the test rig shared by the app-model tests: a fake command actor, a rig that wires an
 * AppModel to it, and ready-made app states. Commands reach FakeActor as AppCommand values, become
 * short text through describe, are recorded in sent and the shared log, and are answered only
 * after a posted event-loop turn, so tests must run or settle the loop to see what follows.
 * ModelRig::make builds the model with a fake clock, manual sleepers and effect callbacks that
 * write to the same log, and renderOnRun lets a command's answer render a new state first. The
 * state helpers all go through build, and each with* helper changes one part of a copy.
 */
#include "tests/appmodel/ModelRig.h"

#include "core/model/FinishedItem.h"
#include "core/support/EventLoop.h"

#include <coroutine>

using namespace Qt::StringLiterals;

namespace pellans::test {

namespace {

// Resumes the awaiting coroutine on a later turn of the event loop.
struct NextTurn {
    // Never ready, so every co_await suspends even when nothing is pending.
    bool await_ready() const noexcept { return false; }
    // The resume is posted rather than called, so the coroutine goes on only once control is back
    // in the event loop, never inside the caller's own call.
    void await_suspend(std::coroutine_handle<> handle) const {
        postToEventLoop([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

// Each alternative maps to its name, plus its payload where it has one; any alternative not
// matched above falls into the last branch and reads as cancelLinearDeletion.
QString describe(const NotchCommand& command) {
    using C = NotchCommand;
    return std::visit(
        [](const auto& c) -> QString {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, C::ViewRecentlyFinished>)
                return u"viewRecentlyFinished:"_s + c.pellanId;
            else if constexpr (std::is_same_v<T, C::CountAllThreads>)
                return u"countAllThreads:"_s + enumText(c.action);
            else if constexpr (std::is_same_v<T, C::FindLinearDeletion>)
                return u"findLinearDeletion:"_s + enumText(c.deletion);
            else if constexpr (std::is_same_v<T, C::MarkAllThreadsRead>)
                return u"markAllThreadsRead"_s;
            else if constexpr (std::is_same_v<T, C::ConfirmAllThreads>)
                return u"confirmAllThreads"_s;
            else if constexpr (std::is_same_v<T, C::CancelAllThreads>)
                return u"cancelAllThreads"_s;
            else if constexpr (std::is_same_v<T, C::MarkLinearInboxRead>)
                return u"markLinearInboxRead"_s;
            else if constexpr (std::is_same_v<T, C::CloseLinearInboxRead>)
                return u"closeLinearInboxRead"_s;
            else if constexpr (std::is_same_v<T, C::ConfirmLinearDeletion>)
                return u"confirmLinearDeletion"_s;
            else
                return u"cancelLinearDeletion"_s;
        },
        command.value);
}

} // namespace

// Notch commands get a "notch:" prefix; an open command adds "|" and its thread id only when it
// has one, so a pull-request URL with thread-1 reads "open:<url>|thread-1". Alternatives not
// listed read "other".
QString describe(const AppCommand& command) {
    using A = AppCommand;
    if (const auto* notch = std::get_if<A::Notch>(&command.value))
        return u"notch:"_s + describe(notch->command);
    if (const auto* open = std::get_if<A::Open>(&command.value))
        return u"open:"_s + open->url.text() +
               (open->threadId ? u"|"_s + *open->threadId : QString());
    if (std::holds_alternative<A::StartSignIn>(command.value))
        return u"startSignIn"_s;
    if (std::holds_alternative<A::ResumeSignIn>(command.value))
        return u"resumeSignIn"_s;
    if (std::holds_alternative<A::ConnectLinear>(command.value))
        return u"connectLinear"_s;
    if (std::holds_alternative<A::ResumeAllThreads>(command.value))
        return u"resumeAllThreads"_s;
    return u"other"_s;
}

// ---- FakeActor ----

QCoro::Task<bool> FakeActor::refresh() {
    // Counting, logging and the start report happen before the first suspension, so they are
    // visible as soon as refresh is called; the end is reported a turn later, and the answer is
    // always true.
    ++refreshes;
    log_->append(u"refresh"_s);
    if (refreshStarted)
        refreshStarted();
    NextTurn turn;
    co_await turn;
    if (refreshFinished)
        refreshFinished();
    co_return true;
}

// The command is recorded before suspending, so sent shows it even when the caller returns without
// waiting for the answer.
QCoro::Task<bool> FakeActor::run(AppCommand command) {
    const QString text = describe(command);
    sent.append(text);
    log_->append(u"run:"_s + text);
    NextTurn turn;
    co_await turn;
    // Only commands the predicate picks wait, and they stay suspended until the test opens the
    // gate.
    if (waitsAtGate && waitsAtGate(text))
        co_await gate.wait();
    // A render done here lands in the model before run answers.
    if (onRun)
        co_await onRun(text);
    co_return answer ? answer(text) : true;
}

// Each call is kept in order, so repeated values stay visible.
void FakeActor::setLooking(bool value) {
    looking.append(value);
    log_->append(value ? u"looking:true"_s : u"looking:false"_s);
}

// ---- ModelRig ----

ModelRig::ModelRig()
    : settings(dir.filePath(u"settings.ini"_s), QSettings::IniFormat)
    , actor(std::make_shared<FakeActor>(&log)) {}

// The model goes first, then the loop is settled so work still posted to it runs while the actor
// and log are alive.
ModelRig::~ModelRig() {
    model.reset();
    settle();
}

// Builds a new model over the rig's settings, clock and sleepers and makes the rig's actor its
// core; calling it again replaces the previous model.
AppModel& ModelRig::make(AppState initial) {
    AppModel::Setup setup;
    setup.defaults = &settings;
    setup.effects.openSettings = [this](std::optional<SettingsPage> page) {
        log.append(u"settings:"_s + (page ? rawValue(*page) : u"none"_s));
    };
    setup.effects.open = [this](Url url) { log.append(u"open:"_s + url.text()); };
    setup.effects.copy = [this](QString text) { log.append(u"copy:"_s + text); };
    // Model time comes from the fake clock, so only the test or the attention sleeper moves it.
    setup.now = clock.function();
    setup.zone = [] { return QTimeZone::utc(); };
    setup.sleep = presenceSleeper.throwing();
    setup.attentionSleep = attentionSleeper.throwing();
    model = std::make_unique<AppModel>(std::move(initial), std::move(setup));
    model->setCore(actor);
    // The refresh callbacks hold this raw pointer, so they stay valid only while this model is the
    // one the rig owns.
    AppModel* built = model.get();
    actor->refreshStarted = [built] { built->refreshStarted(); };
    actor->refreshFinished = [built] { built->refreshFinished(); };
    return *model;
}

AppModel& ModelRig::make() {
    // Starts from the initial state at the fake clock's current instant, in UTC.
    return make(AppState::initial(clock.now(), QTimeZone::utc()));
}

// run drives apply to its end, so the render is finished when this returns.
void ModelRig::render(AppState state, AppStateOrigin origin) {
    run(model->apply(std::move(state), std::move(origin)));
}

// Reads the model's attention, adds this Pellan's expiry to a copy, and sets the whole copy back.
void ModelRig::light(const QString& pellanId, QDateTime until) {
    NotchAttention attention = model->attention();
    attention.expires.insert(pellanId, std::move(until));
    model->setAttention(std::move(attention));
}

namespace {

// Asks next for a state for this command and applies it as a local change only when there is one
// and the rig still has a model; otherwise it ends at once.
QCoro::Task<void> renderFor(ModelRig* rig,
                            std::function<std::optional<AppState>(const QString&)> next,
                            QString command) {
    std::optional<AppState> state = next(command);
    if (state && rig->model)
        co_await rig->model->apply(std::move(*state), AppStateOrigin::local());
}

} // namespace

// The callback keeps a pointer to the rig, so the rig must outlive any command still running.
void ModelRig::renderOnRun(std::function<std::optional<AppState>(const QString&)> next) {
    actor->onRun = [this, next](QString command) {
        return renderFor(this, next, std::move(command));
    };
}

// ---- States ----

namespace {

// Every Pellan gets an empty state and only the notifications Pellan gets the threads; any Linear
// connection means Linear is signed in as "Ada". The instant and zone are fixed so derived times
// stay the same in every run.
AppState build(std::optional<bool> hasGitHubToken, SignInState::Status status,
               std::optional<LinearConnection> linear, QList<Item> threads = {}) {
    PellanStates states;
    for (const Pellan& pellan : Pellan::all())
        states.insert(pellan.id, PellanState{});
    states[Pellan::notifications().id].items = std::move(threads);
    SignInState signIn;
    signIn.status = std::move(status);
    LinearSignInState linearSignIn;
    if (linear)
        linearSignIn.status = LinearSignInState::Status::signedIn(u"Ada"_s);
    return AppState(Pellan::all(), states, {}, {}, {}, std::nullopt, hasGitHubToken, signIn,
                    linearSignIn, linear, date("2024-05-01T12:00:00Z"), QTimeZone::utc());
}

// A missing view records a non-fatal test failure and gives null, so callers skip the change and
// the test goes on.
PellanView* viewOf(AppState& state, const QString& pellanId) {
    for (PellanView& view : state.views) {
        if (view.pellan.id == pellanId)
            return &view;
    }
    ADD_FAILURE() << "no view for " << pellanId.toStdString();
    return nullptr;
}

} // namespace

// A GitHub token and no Linear connection.
AppState gitHubState(SignInState::Status status) {
    return build(true, std::move(status), std::nullopt);
}

// The thread id "thread-1" and unread flag are what the menu and link tests rely on.
AppState gitHubStateWithThread() {
    Item thread;
    thread.kind = ItemKind::pullRequest;
    thread.url = Url(u"https://github.com/octo/api/pull/12"_s);
    thread.repository = u"octo/api"_s;
    thread.number = 12;
    thread.title = u"Speed up the parser"_s;
    thread.updatedAt = date("2024-05-01T11:55:00Z");
    thread.threadId = u"thread-1"_s;
    thread.unread = true;
    return build(true, SignInState::Status::signedIn(u"mona"_s), std::nullopt, {thread});
}

// No token and signed out, with no Linear connection.
AppState noAccountState() {
    return build(false, SignInState::Status::signedOut(), std::nullopt);
}

// Both sources, with Linear connected by API key.
AppState bothSourcesState() {
    return build(true, SignInState::Status::signedIn(u"mona"_s), LinearConnection::apiKey);
}

AppState withBadge(AppState state, Badge badge) {
    state.badge = badge;
    return state;
}

AppState withUncountedPullRequests(AppState state) {
    if (PellanView* view = viewOf(state, Pellan::pullRequests().id))
        view->itemCount = std::nullopt;
    return state;
}

// Each listed view gets one finished item with an unseen count of 1; its URL ends with the Pellan
// id, so items from different Pellans differ.
AppState withUnseenFinished(AppState state, const QList<QString>& pellanIds) {
    for (const QString& id : pellanIds) {
        if (PellanView* view = viewOf(state, id)) {
            RecentlyFinishedView finished;
            FinishedItem item;
            item.url = Url(u"https://github.com/o/r/pull/"_s + id);
            item.finishedAt = date("2024-05-01T11:00:00Z");
            finished.items = {item};
            finished.unseen = 1;
            view->recentlyFinished = finished;
        }
    }
    return state;
}

// Indexing the map adds an entry for the source when it has none.
AppState withProblem(AppState state, SourceName source, SourceFailure problem) {
    state.sourceStatuses.bySource[source].problem = problem;
    return state;
}

// Counting uses 3 and ending uses 3 and 0; any name not listed gives an ended run.
AllThreadsRun allThreadsIn(const char* step, AllThreadsAction action) {
    const QString name = QString::fromLatin1(step);
    if (name == "counting"_L1)
        return AllThreadsRun{action, AllThreadsRun::Step::counting(3), false};
    if (name == "confirming"_L1)
        return AllThreadsRun{action, AllThreadsRun::Step::confirming({}), false};
    if (name == "sending"_L1)
        return AllThreadsRun{action, AllThreadsRun::Step::sending({}), false};
    return AllThreadsRun{action, AllThreadsRun::Step::ended(3, 0), false};
}

// Deleting uses 4 and 1; any name not listed gives an ended run.
LinearDeletionRun deletionIn(const char* step) {
    LinearDeletionRun run;
    const QString name = QString::fromLatin1(step);
    if (name == "finding"_L1)
        run.step = LinearDeletionRun::Step::finding();
    else if (name == "confirming"_L1)
        run.step = LinearDeletionRun::Step::confirming({});
    else if (name == "deleting"_L1)
        run.step = LinearDeletionRun::Step::deleting(4, 1);
    else
        run.step = LinearDeletionRun::Step::ended();
    return run;
}

// Marking uses 2; any name not listed gives an ended run.
LinearInboxReadRun inboxReadIn(const char* step) {
    const QString name = QString::fromLatin1(step);
    if (name == "finding"_L1)
        return LinearInboxReadRun::finding();
    if (name == "marking"_L1)
        return LinearInboxReadRun::marking(2);
    return LinearInboxReadRun::ended();
}

} // namespace pellans::test
