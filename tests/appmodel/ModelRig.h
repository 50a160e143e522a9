#pragma once

#include "app/appmodel/AppModel.h"
#include "app/appmodel/CommandActor.h"

#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace pellans::test {

// A short text naming a command and its payload, for comparing what was sent:
// "startSignIn", "notch:countAllThreads:unsubscribe", "notch:viewRecentlyFinished:issues",
// "open:https://github.com/o/r/pull/1|thread-1".
QString describe(const AppCommand& command);

// A command actor that records what it is asked and answers on a later turn of the event
// loop, like the real one. Every call is also written to the shared log as "run:<command>",
// "refresh" or "looking:true".
class FakeActor : public CommandActor {
public:
    explicit FakeActor(QStringList* log)
        : log_(log) {}

    QCoro::Task<bool> refresh() override;
    QCoro::Task<bool> run(AppCommand command) override;
    void setLooking(bool looking) override;

    // What run() was given, described.
    QStringList sent;
    int refreshes = 0;
    QList<bool> looking;

    // Called with each command before it answers (may render a new state).
    std::function<QCoro::Task<void>(QString)> onRun;
    // The answer to a command; true when unset.
    std::function<bool(const QString&)> answer;
    // The commands for which it is true wait at `gate` before answering.
    std::function<bool(const QString&)> waitsAtGate;
    Gate gate;
    // Called when a refresh starts and when it ends, as the real actor reports them.
    std::function<void()> refreshStarted;
    std::function<void()> refreshFinished;

private:
    QStringList* log_;
};

// The model with a fake command actor, a fake clock, manual presence and attention waits
// (the attention waits move the clock), its settings in a file of its own, and its effects
// written to the shared log as "settings:<page>", "open:<url>" and "copy:<text>".
struct ModelRig {
    ModelRig();
    ~ModelRig();

    // Builds the model; settings written before this are what it starts from.
    AppModel& make(AppState initial);
    AppModel& make();

    // Renders the state as the state store would and waits for the render to end.
    void render(AppState state, AppStateOrigin origin = AppStateOrigin::local());
    // Lights the Pellan's cell until the given instant.
    void light(const QString& pellanId, QDateTime until);
    // Before answering a command, the actor renders the state `next` gives for it, if any,
    // as a command's transaction would.
    void renderOnRun(std::function<std::optional<AppState>(const QString&)> next);

    QTemporaryDir dir;
    QSettings settings;
    FakeClock clock;
    FakeSleeper presenceSleeper{FakeSleeper::Mode::manual};
    FakeSleeper attentionSleeper{FakeSleeper::Mode::manual, &clock};
    QStringList log;
    std::shared_ptr<FakeActor> actor;
    std::unique_ptr<AppModel> model;
};

// ---- States ----

// GitHub connected, signed in as "mona" unless another status is given, with the three GitHub
// Pellans counted and empty.
AppState
gitHubState(SignInState::Status status = SignInState::Status::signedIn(QStringLiteral("mona")));
// As gitHubState(), with one unread thread listed by the notifications Pellan.
AppState gitHubStateWithThread();
// No account at all (no GitHub token, no Linear connection).
AppState noAccountState();
// GitHub and Linear connected.
AppState bothSourcesState();

// The state with another badge.
AppState withBadge(AppState state, Badge badge);
// The state with the pull-requests Pellan not counted yet.
AppState withUncountedPullRequests(AppState state);
// The state in which each Pellan has one finished item not seen yet.
AppState withUnseenFinished(AppState state, const QList<QString>& pellanIds);
// The state with a problem reported for the source.
AppState withProblem(AppState state, SourceName source, SourceFailure problem);

// Run copies in each step.
AllThreadsRun allThreadsIn(const char* step, AllThreadsAction action = AllThreadsAction::done);
LinearDeletionRun deletionIn(const char* step);
LinearInboxReadRun inboxReadIn(const char* step);

} // namespace pellans::test
