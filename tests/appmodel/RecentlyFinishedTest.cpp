/*
 * Checks how the model marks the recently finished lists of shown Pellans as seen.
 * markFinishedSeen sends one viewRecentlyFinished command per shown Pellan that still has unseen
 * items; a render can start the same marking, and toggleFinished opens or closes a list and marks
 * it. SeenRecorder acts like an actor whose answer renders a state without that Pellan's unseen
 * items, so tests can check that the model neither resends nor starts a second pass while one
 * runs. The actor's gate holds a command open, so tests can check what happens to work that
 * arrives during a marking.
 */
#include "tests/appmodel/ModelRig.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace recentlyfinishedtest {

// Pellan ids read once at startup, used both to build states and to build expected commands.
const QString pullRequests = Pellan::pullRequests().id;
const QString issues = Pellan::issues().id;
const QString notifications = Pellan::notifications().id;

// The command the model is expected to send to mark one Pellan's finished items as seen.
QString seenCommand(const QString& pellanId) {
    return u"notch:viewRecentlyFinished:"_s + pellanId;
}

// The Pellan a viewRecentlyFinished command names; empty for any other command.
QString pellanOf(const QString& command) {
    const QString prefix = u"notch:viewRecentlyFinished:"_s;
    // Everything after the prefix is the Pellan id, so a command made of the prefix alone also
    // gives an empty result.
    return command.startsWith(prefix) ? command.mid(prefix.size()) : QString();
}

// An actor that records finished items as seen, as the real one does: the state it renders
// before answering no longer counts the Pellan's items as unseen.
struct SeenRecorder {
    // Pellans still counted as unseen; each mark command removes its Pellan before the answering
    // state is built.
    QList<QString> unseen;

    void attach(ModelRig& rig) {
        // Non-mark commands render nothing. For a mark, the state returned lists only the Pellans
        // still unseen.
        rig.renderOnRun([this](const QString& command) -> std::optional<AppState> {
            const QString pellan = pellanOf(command);
            if (pellan.isEmpty())
                return std::nullopt;
            unseen.removeAll(pellan);
            return withUnseenFinished(gitHubState(), unseen);
        });
    }
};

// With no recorder, each answer leaves both Pellans unseen. The pass sends each Pellan once and
// stops rather than looping, and a later render of the same state starts one more pass, bringing
// sent to four.
TEST(MarkFinishedSeen, AnAnswerThatChangesNothingSendsEachPellanOnce) {
    ModelRig rig;
    AppModel& model = rig.make(withUnseenFinished(gitHubState(), {pullRequests, issues}));
    model.setFinishedShown({pullRequests, issues});
    // The actor answers true but the Notch view keeps asking for both Pellans.
    run(model.markFinishedSeen());
    settle();
    EXPECT_EQ(rig.actor->sent, (QStringList{seenCommand(pullRequests), seenCommand(issues)}));
    EXPECT_FALSE(model.markingSeen());

    // The next render marks again, once.
    rig.render(withUnseenFinished(gitHubState(), {pullRequests, issues}));
    EXPECT_EQ(rig.actor->sent.size(), 4);
    EXPECT_FALSE(model.markingSeen());
}

TEST(MarkFinishedSeen, MarksEachAskingPellanWhileItsRenderStartsNoSecondMarking) {
    // Each mark's render drops its Pellan, and that render, arriving inside the marking, must not
    // start another pass: exactly two commands are sent.
    SeenRecorder recorder{{pullRequests, issues}};
    ModelRig rig;
    recorder.attach(rig);
    AppModel& model = rig.make(withUnseenFinished(gitHubState(), recorder.unseen));
    model.setFinishedShown({pullRequests, issues});
    run(model.markFinishedSeen());
    settle();
    EXPECT_EQ(rig.actor->sent, (QStringList{seenCommand(pullRequests), seenCommand(issues)}));
    EXPECT_FALSE(model.markingSeen());
}

// A render alone, with issues shown and unseen, sends the mark without markFinishedSeen being
// called.
TEST(MarkFinishedSeen, ARenderMarksTheOpenLists) {
    SeenRecorder recorder{{issues}};
    ModelRig rig;
    recorder.attach(rig);
    AppModel& model = rig.make(gitHubState());
    model.setFinishedShown({issues});
    rig.render(withUnseenFinished(gitHubState(), recorder.unseen));
    EXPECT_EQ(rig.actor->sent, QStringList{seenCommand(issues)});
    EXPECT_FALSE(model.markingSeen());
}

// The gate holds the pullRequests mark, so the marking stays running. A list toggled open
// meanwhile is not marked by the toggle; the running pass marks it once the gate opens.
TEST(MarkFinishedSeen, AListOpenedMeanwhileIsPickedUpByTheRunningMarking) {
    SeenRecorder recorder{{pullRequests, issues}};
    ModelRig rig;
    recorder.attach(rig);
    AppModel& model = rig.make(withUnseenFinished(gitHubState(), recorder.unseen));
    rig.actor->waitsAtGate = [](const QString& command) {
        return command == seenCommand(pullRequests);
    };
    model.setFinishedShown({pullRequests});
    // The task is kept rather than run, so the marking stays suspended at the gate while the test
    // goes on.
    QCoro::Task<void> marking = model.markFinishedSeen();
    settle();
    EXPECT_TRUE(model.markingSeen());

    run(model.toggleFinished(issues)); // returns at once: a marking runs
    EXPECT_EQ(rig.actor->sent, QStringList{seenCommand(pullRequests)});

    rig.actor->gate.open();
    settle();
    EXPECT_EQ(rig.actor->sent, (QStringList{seenCommand(pullRequests), seenCommand(issues)}));
    EXPECT_FALSE(model.markingSeen());
}

// The pullRequests mark is answered false, and the issues mark renders notifications as unseen.
// The pass still sends issues after the failure, but notifications is not marked afterwards.
TEST(MarkFinishedSeen, AFailureStillSendsThePassButStartsNoOther) {
    ModelRig rig;
    // Marking pull requests fails; marking issues makes the notifications list ask as well.
    rig.actor->answer = [](const QString& command) { return command != seenCommand(pullRequests); };
    rig.renderOnRun([](const QString& command) -> std::optional<AppState> {
        if (command != seenCommand(issues))
            return std::nullopt;
        return withUnseenFinished(gitHubState(), {pullRequests, notifications});
    });
    AppModel& model = rig.make(withUnseenFinished(gitHubState(), {pullRequests, issues}));
    model.setFinishedShown({pullRequests, issues, notifications});
    run(model.markFinishedSeen());
    settle();
    EXPECT_EQ(rig.actor->sent, (QStringList{seenCommand(pullRequests), seenCommand(issues)}));
    EXPECT_FALSE(model.markingSeen());
}

// Marking issues renders notifications as unseen; after this pass succeeds, the model looks again
// and marks notifications.
TEST(MarkFinishedSeen, ASuccessfulPassLooksAgainForNewLists) {
    ModelRig rig;
    rig.renderOnRun([](const QString& command) -> std::optional<AppState> {
        if (command == seenCommand(issues))
            return withUnseenFinished(gitHubState(), {notifications});
        if (command == seenCommand(notifications))
            return gitHubState();
        return std::nullopt;
    });
    AppModel& model = rig.make(withUnseenFinished(gitHubState(), {issues}));
    model.setFinishedShown({issues, notifications});
    run(model.markFinishedSeen());
    settle();
    EXPECT_EQ(rig.actor->sent, (QStringList{seenCommand(issues), seenCommand(notifications)}));
}

TEST(ToggleFinished, OpensAndMarksThenClosesWithoutSending) {
    SeenRecorder recorder{{issues}};
    ModelRig rig;
    recorder.attach(rig);
    AppModel& model = rig.make(withUnseenFinished(gitHubState(), recorder.unseen));
    int writes = 0;
    QObject::connect(&model, &AppModel::finishedShownChanged, [&] { ++writes; });

    // Opening issues writes finishedShown twice and marks the list once; closing it writes once
    // more and sends nothing.
    run(model.toggleFinished(issues));
    EXPECT_EQ(model.finishedShown(), QSet<QString>{issues});
    EXPECT_EQ(rig.actor->sent, QStringList{seenCommand(issues)});
    EXPECT_EQ(writes, 2); // the removal and the insertion are each a write

    run(model.toggleFinished(issues));
    EXPECT_TRUE(model.finishedShown().isEmpty());
    EXPECT_EQ(rig.actor->sent.size(), 1);
    EXPECT_EQ(writes, 3);
}

// Opening a list with nothing unseen sends no command and leaves no marking running.
TEST(ToggleFinished, AListWithNothingUnseenSendsNothing) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    run(model.toggleFinished(issues));
    EXPECT_TRUE(rig.actor->sent.isEmpty());
    EXPECT_FALSE(model.markingSeen());
}

TEST(ToggleFinished, ClosingTheNotchClosesTheLists) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    run(model.toggleFinished(issues));
    model.closeNotch();
    EXPECT_TRUE(model.finishedShown().isEmpty());
}

} // namespace recentlyfinishedtest
