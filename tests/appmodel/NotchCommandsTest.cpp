/*
 * Checks how AppModel guards notch commands: given which more-actions menu is open and which run
 * copies the model holds, which commands reach the actor, which menu stays open and which copies
 * are dropped. The Guards table sets the copies directly, performs one command, settles the loop
 * and compares the actor's described commands and the model's copies afterwards. The other tests
 * hold commands at the actor's gate to check what perform returns before and after the actor
 * answers. They also check that a new all-threads sender replaces the old one without stopping it,
 * how the more-actions and thread menus interact, and which links are opened.
 */
#include "tests/appmodel/ModelRig.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using namespace pellans::test;

namespace notchcommandstest {

// The two card ids used as more-actions menu keys in the table.
const QString notifications = Pellan::notifications().id;
const QString linearInbox = Pellan::linearInbox().id;

// Runs the task on its own and tells when it has ended.
QCoro::Task<void> track(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

// One guard case: the state before the command, the command, and what must follow from it.
struct GuardCase {
    const char* name;
    // The card whose more-actions menu is open, if any.
    std::optional<QString> menuOpen;
    std::optional<AllThreadsRun> allThreads;
    std::optional<LinearInboxReadRun> inboxRead;
    std::optional<LinearDeletionRun> deletion;
    // The command given to perform.
    NotchCommand command;
    // The expected described commands, in the order the actor got them.
    QStringList sent;
    // The menu expected open afterwards.
    std::optional<QString> menuAfter;
    // Whether each run copy is still what it was.
    bool allThreadsKept = true;
    // The kept flags are positional, so a case that only drops the inbox-read copy must still pass
    // true for the all-threads one.
    bool inboxReadKept = true;
    bool deletionKept = true;
};

void PrintTo(const GuardCase& c, std::ostream* out) {
    *out << c.name;
}

class Guards : public ::testing::TestWithParam<GuardCase> {};

// All four copies are set before performing, including to nothing, so no case inherits a copy from
// the built state.
TEST_P(Guards, SendOnlyWhatFitsTheModelsCopies) {
    const GuardCase& c = GetParam();
    ModelRig rig;
    AppModel& model = rig.make(gitHubStateWithThread());
    model.setMoreActionsOpen(c.menuOpen);
    model.setAllThreadsRun(c.allThreads);
    model.setLinearInboxRead(c.inboxRead);
    model.setLinearDeletion(c.deletion);

    // perform can return before the actor answers, so the loop is settled before anything is
    // compared.
    run(model.perform(c.command));
    settle();

    EXPECT_EQ(rig.actor->sent, c.sent);
    EXPECT_EQ(model.moreActionsOpen(), c.menuAfter);
    // Each copy must either be unchanged or be gone; no case expects a copy to be changed in
    // place.
    EXPECT_EQ(model.allThreadsRun(), c.allThreadsKept ? c.allThreads : std::nullopt);
    EXPECT_EQ(model.linearInboxRead(), c.inboxReadKept ? c.inboxRead : std::nullopt);
    EXPECT_EQ(model.linearDeletion(), c.deletionKept ? c.deletion : std::nullopt);
}

using C = NotchCommand;
using A = AllThreadsAction;

// Fields run: menu, three run copies, command, commands sent, menu after, kept flags. In these
// cases counting done is sent in any step and closes the menu; counting unsubscribe needs the
// notifications menu and no counting or asking run; finding a deletion needs the Linear inbox menu
// and no finding or asking deletion, and is sent after cancelLinearDeletion; confirms need an
// asking run; cancels are refused while sending or deleting and drop the copy; closing the inbox
// read needs an ended run; marking the inbox read first cancels an asking all-threads run.
INSTANTIATE_TEST_SUITE_P(
    Table, Guards,
    ::testing::Values(
        GuardCase{"ViewRecentlyFinishedAlways",
                  notifications,
                  {},
                  {},
                  {},
                  C::viewRecentlyFinished(u"issues"_s),
                  {u"notch:viewRecentlyFinished:issues"_s},
                  notifications},
        GuardCase{"CountDoneWhateverTheStepAndClosesAnyMenu",
                  linearInbox,
                  allThreadsIn("confirming"),
                  {},
                  {},
                  C::countAllThreads(A::done),
                  {u"notch:countAllThreads:done"_s},
                  std::nullopt},
        GuardCase{"CountUnsubscribeWithTheMenuOpen",
                  notifications,
                  {},
                  {},
                  {},
                  C::countAllThreads(A::unsubscribe),
                  {u"notch:countAllThreads:unsubscribe"_s},
                  std::nullopt},
        GuardCase{"CountUnsubscribeAfterARunThatSends",
                  notifications,
                  allThreadsIn("sending"),
                  {},
                  {},
                  C::countAllThreads(A::unsubscribe),
                  {u"notch:countAllThreads:unsubscribe"_s},
                  std::nullopt},
        GuardCase{"CountUnsubscribeAfterAnEndedRun",
                  notifications,
                  allThreadsIn("ended"),
                  {},
                  {},
                  C::countAllThreads(A::unsubscribe),
                  {u"notch:countAllThreads:unsubscribe"_s},
                  std::nullopt},
        GuardCase{"CountUnsubscribeWithTheMenuClosed",
                  std::nullopt,
                  {},
                  {},
                  {},
                  C::countAllThreads(A::unsubscribe),
                  {},
                  std::nullopt},
        GuardCase{"CountUnsubscribeWithAnotherMenuOpen",
                  linearInbox,
                  {},
                  {},
                  {},
                  C::countAllThreads(A::unsubscribe),
                  {},
                  linearInbox},
        GuardCase{"CountUnsubscribeWhileCounting",
                  notifications,
                  allThreadsIn("counting", A::unsubscribe),
                  {},
                  {},
                  C::countAllThreads(A::unsubscribe),
                  {},
                  notifications},
        GuardCase{"CountUnsubscribeWhileAsking",
                  notifications,
                  allThreadsIn("confirming"),
                  {},
                  {},
                  C::countAllThreads(A::unsubscribe),
                  {},
                  notifications},
        GuardCase{"FindDeletionWithTheMenuOpen",
                  linearInbox,
                  {},
                  {},
                  {},
                  C::findLinearDeletion(LinearDeletion::deleteRead),
                  {u"notch:cancelLinearDeletion"_s, u"notch:findLinearDeletion:delete-read"_s},
                  std::nullopt},
        GuardCase{"FindDeletionAfterAnEndedOne",
                  linearInbox,
                  {},
                  {},
                  deletionIn("ended"),
                  C::findLinearDeletion(LinearDeletion::deleteAll),
                  {u"notch:cancelLinearDeletion"_s, u"notch:findLinearDeletion:delete-all"_s},
                  std::nullopt},
        GuardCase{"FindDeletionWhileDeleting",
                  linearInbox,
                  {},
                  {},
                  deletionIn("deleting"),
                  C::findLinearDeletion(LinearDeletion::deleteAll),
                  {u"notch:cancelLinearDeletion"_s, u"notch:findLinearDeletion:delete-all"_s},
                  std::nullopt},
        GuardCase{"FindDeletionWhileFinding",
                  linearInbox,
                  {},
                  {},
                  deletionIn("finding"),
                  C::findLinearDeletion(LinearDeletion::deleteAll),
                  {},
                  linearInbox},
        GuardCase{"FindDeletionWhileAsking",
                  linearInbox,
                  {},
                  {},
                  deletionIn("confirming"),
                  C::findLinearDeletion(LinearDeletion::deleteAll),
                  {},
                  linearInbox},
        GuardCase{"FindDeletionWithTheMenuClosed",
                  std::nullopt,
                  {},
                  {},
                  {},
                  C::findLinearDeletion(LinearDeletion::deleteAll),
                  {},
                  std::nullopt},
        GuardCase{"MarkAllThreadsReadLeavesTheMenu",
                  notifications,
                  {},
                  {},
                  {},
                  C::markAllThreadsRead(),
                  {u"notch:markAllThreadsRead"_s},
                  notifications},
        GuardCase{"ConfirmAllThreadsWhileAsking",
                  std::nullopt,
                  allThreadsIn("confirming"),
                  {},
                  {},
                  C::confirmAllThreads(),
                  {u"notch:confirmAllThreads"_s},
                  std::nullopt},
        GuardCase{"ConfirmAllThreadsWhileCounting",
                  std::nullopt,
                  allThreadsIn("counting"),
                  {},
                  {},
                  C::confirmAllThreads(),
                  {},
                  std::nullopt},
        GuardCase{"ConfirmAllThreadsWithoutARun",
                  std::nullopt,
                  {},
                  {},
                  {},
                  C::confirmAllThreads(),
                  {},
                  std::nullopt},
        GuardCase{"CancelAllThreadsWhileSending",
                  std::nullopt,
                  allThreadsIn("sending"),
                  {},
                  {},
                  C::cancelAllThreads(),
                  {},
                  std::nullopt},
        GuardCase{"CancelAllThreadsWhenEnded",
                  std::nullopt,
                  allThreadsIn("ended"),
                  {},
                  {},
                  C::cancelAllThreads(),
                  {u"notch:cancelAllThreads"_s},
                  std::nullopt,
                  false},
        GuardCase{"CancelAllThreadsWhileCounting",
                  std::nullopt,
                  allThreadsIn("counting"),
                  {},
                  {},
                  C::cancelAllThreads(),
                  {u"notch:cancelAllThreads"_s},
                  std::nullopt,
                  false},
        GuardCase{"CancelAllThreadsWithoutARun",
                  std::nullopt,
                  {},
                  {},
                  {},
                  C::cancelAllThreads(),
                  {},
                  std::nullopt},
        GuardCase{"MarkInboxReadClosesMenusAndDropsAnAskingRun",
                  linearInbox,
                  allThreadsIn("confirming"),
                  {},
                  {},
                  C::markLinearInboxRead(),
                  {u"notch:cancelAllThreads"_s, u"notch:markLinearInboxRead"_s},
                  std::nullopt,
                  false},
        GuardCase{"CloseInboxReadWhenEnded",
                  std::nullopt,
                  {},
                  inboxReadIn("ended"),
                  {},
                  C::closeLinearInboxRead(),
                  {u"notch:closeLinearInboxRead"_s},
                  std::nullopt,
                  true,
                  false},
        GuardCase{"CloseInboxReadWhileMarking",
                  std::nullopt,
                  {},
                  inboxReadIn("marking"),
                  {},
                  C::closeLinearInboxRead(),
                  {},
                  std::nullopt},
        GuardCase{"CloseInboxReadWhileFinding",
                  std::nullopt,
                  {},
                  inboxReadIn("finding"),
                  {},
                  C::closeLinearInboxRead(),
                  {},
                  std::nullopt},
        GuardCase{"ConfirmDeletionWhileAsking",
                  std::nullopt,
                  {},
                  {},
                  deletionIn("confirming"),
                  C::confirmLinearDeletion(),
                  {u"notch:confirmLinearDeletion"_s},
                  std::nullopt},
        GuardCase{"ConfirmDeletionWhileFinding",
                  std::nullopt,
                  {},
                  {},
                  deletionIn("finding"),
                  C::confirmLinearDeletion(),
                  {},
                  std::nullopt},
        GuardCase{"CancelDeletionWhileDeleting",
                  std::nullopt,
                  {},
                  {},
                  deletionIn("deleting"),
                  C::cancelLinearDeletion(),
                  {},
                  std::nullopt},
        GuardCase{"CancelDeletionWhileFinding",
                  std::nullopt,
                  {},
                  {},
                  deletionIn("finding"),
                  C::cancelLinearDeletion(),
                  {u"notch:cancelLinearDeletion"_s},
                  std::nullopt,
                  true,
                  true,
                  false},
        GuardCase{"CancelDeletionWhenEnded",
                  std::nullopt,
                  {},
                  {},
                  deletionIn("ended"),
                  C::cancelLinearDeletion(),
                  {u"notch:cancelLinearDeletion"_s},
                  std::nullopt,
                  true,
                  true,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// With the actor held at the gate, the copy is already gone and the command already recorded,
// because the actor records before it suspends.
TEST(Perform, ACancelDropsTheCopyBeforeTheActorAnswers) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    model.setAllThreadsRun(allThreadsIn("ended"));
    rig.actor->waitsAtGate = [](const QString&) { return true; };
    run(model.perform(C::cancelAllThreads())); // returns without waiting for the actor
    EXPECT_EQ(model.allThreadsRun(), std::nullopt);
    EXPECT_EQ(rig.actor->sent, QStringList{u"notch:cancelAllThreads"_s});
    // Opening the gate and settling lets the held command finish before the rig is destroyed.
    rig.actor->gate.open();
    settle();
}

// A confirmation holds perform open until the actor has answered, and its sender is exposed
// through sendingAllThreads while it runs.
TEST(Perform, AConfirmationReturnsOnlyWhenItHasBeenCarriedOut) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    model.setAllThreadsRun(allThreadsIn("confirming"));
    rig.actor->waitsAtGate = [](const QString&) { return true; };
    const auto done = std::make_shared<bool>(false);
    // The task object is kept so it stays alive while the gate holds it.
    QCoro::Task<void> tracked = track(model.perform(C::confirmAllThreads()), done);
    settle();
    EXPECT_FALSE(*done);
    // Asserted because the next line dereferences the pending sender.
    ASSERT_TRUE(model.sendingAllThreads());
    EXPECT_FALSE(model.sendingAllThreads()->task.isDone());

    rig.actor->gate.open();
    settle();
    EXPECT_TRUE(*done);
    EXPECT_TRUE(model.sendingAllThreads()->task.isDone());
}

// resumeAllThreads starts a sender that waits at the gate; a copy of its pending task is kept to
// compare with the sender that replaces it.
TEST(Perform, ANewSenderReplacesTheOldOneWithoutCancellingIt) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    rig.actor->waitsAtGate = [](const QString&) { return true; };
    const auto first = std::make_shared<bool>(false);
    QCoro::Task<void> resuming = track(model.resumeAllThreads(), first);
    const PendingTask resumed = *model.sendingAllThreads();
    model.setAllThreadsRun(allThreadsIn("confirming"));
    const auto second = std::make_shared<bool>(false);
    QCoro::Task<void> confirming = track(model.perform(C::confirmAllThreads()), second);
    // The confirmation installs a different task, but the old one's stop token is not triggered,
    // so both still run.
    EXPECT_FALSE(model.sendingAllThreads()->task == resumed.task);
    EXPECT_FALSE(resumed.stop.stop_requested());

    // Once the gate opens both tasks end, and the actor saw the resume before the confirmation.
    rig.actor->gate.open();
    settle();
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    EXPECT_EQ(rig.actor->sent, (QStringList{u"resumeAllThreads"_s, u"notch:confirmAllThreads"_s}));
}

// Opening more actions closes the thread-actions menu; toggling the same card closes it, an
// unknown card id is still accepted, and toggling another card moves the menu instead of closing
// it.
TEST(ToggleMoreActions, OpensClosesAndMovesTheMenu) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubStateWithThread());
    model.setThreadActionsOpen(u"thread-1"_s);

    model.toggleMoreActions(notifications);
    EXPECT_EQ(model.moreActionsOpen(), notifications);
    EXPECT_EQ(model.threadActionsOpen(), std::nullopt);

    model.toggleMoreActions(notifications);
    EXPECT_EQ(model.moreActionsOpen(), std::nullopt);

    model.toggleMoreActions(u"no-such-card"_s);
    EXPECT_EQ(model.moreActionsOpen(), u"no-such-card"_s);
    model.toggleMoreActions(notifications);
    EXPECT_EQ(model.moreActionsOpen(), notifications);
}

// The toggle closes the menu because the asking run holds it open, so closing drops the run and
// sends cancelAllThreads; settling lets that command reach the actor before sent is checked.
TEST(ToggleMoreActions, ClosingAMenuThatAsksDropsItsRun) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubStateWithThread());
    model.setAllThreadsRun(allThreadsIn("confirming"));
    model.toggleMoreActions(notifications); // the asking run holds the menu open
    settle();
    EXPECT_EQ(model.moreActionsOpen(), std::nullopt);
    EXPECT_EQ(model.allThreadsRun(), std::nullopt);
    EXPECT_EQ(rig.actor->sent, QStringList{u"notch:cancelAllThreads"_s});
}

// The link and its thread id reach the actor as one open command, joined by "|".
TEST(OpenLink, SendsTheOpenCommandWithItsThread) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    run(model.openLink(Url(u"https://github.com/octo/api/pull/12"_s), u"thread-1"_s));
    EXPECT_EQ(rig.actor->sent, QStringList{u"open:https://github.com/octo/api/pull/12|thread-1"_s});
}

// Nothing is sent with no warning or with a warning that has no link; with a link the open is sent
// without a thread part and tracked as markingRead until the actor answers.
TEST(OpenRefreshWarning, OpensTheWarningsLinkWithoutAThread) {
    ModelRig rig;
    AppModel& model = rig.make(gitHubState());
    model.openRefreshWarning(); // no warning
    settle();
    EXPECT_TRUE(rig.actor->sent.isEmpty());
    EXPECT_FALSE(model.markingRead());

    AppState warned = gitHubState();
    warned.refreshWarning = RefreshWarning{u"Not updated"_s, u"GitHub can’t be reached."_s,
                                           SourceName::github, std::nullopt};
    rig.render(warned);
    model.openRefreshWarning(); // a warning without a link
    settle();
    EXPECT_TRUE(rig.actor->sent.isEmpty());

    warned.refreshWarning->url = Url(u"https://github.com/notifications"_s);
    rig.render(warned);
    model.openRefreshWarning();
    // Asserted because the pending task is dereferenced after settling.
    ASSERT_TRUE(model.markingRead());
    settle();
    EXPECT_TRUE(model.markingRead()->task.isDone());
    EXPECT_EQ(rig.actor->sent, QStringList{u"open:https://github.com/notifications"_s});
}

} // namespace notchcommandstest
