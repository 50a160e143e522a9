#include "core/presentation/PellanHeading.h"

#include "core/presentation/LinearRunTexts.h"

#include "tests/presentation/RowFixtures.h"
#include "tests/testsupport/Printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::gitHubItem;
using test::rowNow;
using Step = AllThreadsRun::Step;
using DeletionStep = LinearDeletionRun::Step;

namespace pellanheadingtest {

const QTimeZone utc = QTimeZone::utc();

QList<CountedThread> counted(int count) {
    QList<CountedThread> threads;
    for (int n = 0; n < count; ++n)
        threads.append({QString::number(n), rowNow(), true});
    return threads;
}

// A loaded view of `pellan` with `count` unread items, or a view not loaded for -1.
PellanView loadedView(const Pellan& pellan, int count) {
    PellanView view;
    view.pellan = pellan;
    if (count < 0)
        return view;
    QList<Item> items;
    for (int n = 0; n < count; ++n) {
        Item item = gitHubItem(ItemKind::pullRequest);
        item.unread = true;
        items.append(item);
    }
    view.itemCount = count;
    view.items = items;
    view.rows = QList<RowView>{};
    return view;
}

struct NotificationsCase {
    const char* name;
    std::optional<AllThreadsRun> run;
    int items;
    bool menuRemembered;
    std::optional<bool> asking; // DoneAll present, with this flag
    std::optional<bool> open;   // menu present, open or not
    std::optional<bool> ended;  // status present, ended or not
};

using pellans::test::PrintTo;

class NotificationsHeading : public ::testing::TestWithParam<NotificationsCase> {};

TEST_P(NotificationsHeading, ActionsAndStatusFollowTheRun) {
    const NotificationsCase& c = GetParam();
    NotchMemory memory;
    memory.allThreadsRun = c.run;
    if (c.menuRemembered)
        memory.moreActionsOpen = Pellan::notifications().id;
    const PellanView view = loadedView(Pellan::notifications(), c.items);
    const PellanHeading heading = PellanHeading::make(view, memory, utc);
    ASSERT_TRUE(heading.actions);
    EXPECT_TRUE(std::holds_alternative<HeadingActions::Notifications>(heading.actions->value));
    // Mark all read follows the view in every row.
    EXPECT_EQ(heading.actions->markAllRead(),
              view.offersMarkAllRead() ? std::optional(NotchCommand::markAllThreadsRead())
                                       : std::nullopt);
    const std::optional<DoneAll> doneAll = heading.actions->doneAll();
    ASSERT_EQ(doneAll.has_value(), c.asking.has_value());
    if (doneAll) {
        EXPECT_EQ(doneAll->asking, *c.asking);
        EXPECT_EQ(doneAll->command, NotchCommand::countAllThreads(AllThreadsAction::done));
    }
    const std::optional<HeadingMenu> menu = heading.actions->menu();
    ASSERT_EQ(menu.has_value(), c.open.has_value());
    if (menu) {
        EXPECT_EQ(menu->open, *c.open);
        EXPECT_EQ(menu->view, AllThreadsRun::menuView(c.run, utc));
        EXPECT_EQ(menu->confirm, NotchCommand::confirmAllThreads());
    }
    ASSERT_EQ(heading.status.has_value(), c.ended.has_value());
    if (heading.status) {
        const auto text = AllThreadsRun::statusText(c.run, utc);
        EXPECT_EQ(heading.status,
                  (HeadingStatus{text->text, *c.ended, NotchCommand::cancelAllThreads()}));
    }
}

using A = AllThreadsAction;

AllThreadsRun runOf(A action, Step step) {
    return AllThreadsRun{action, std::move(step), false};
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, NotificationsHeading,
    ::testing::Values(
        NotificationsCase{"noRunNotLoaded", std::nullopt, -1, true, {}, {}, {}},
        NotificationsCase{"noRunEmpty", std::nullopt, 0, true, {}, {}, {}},
        NotificationsCase{"noRunItems", std::nullopt, 2, false, false, false, {}},
        NotificationsCase{"noRunItemsMenuOpen", std::nullopt, 2, true, false, true, {}},
        NotificationsCase{
            "countingDoneEmpty", runOf(A::done, Step::counting(3)), 0, false, true, true, {}},
        NotificationsCase{"confirmingUnsubscribe",
                          runOf(A::unsubscribe, Step::confirming(counted(2))),
                          2,
                          false,
                          false,
                          true,
                          {}},
        NotificationsCase{"sending",
                          runOf(A::done, Step::sending({3, 1, 0, counted(2), {}, {}})),
                          2,
                          true,
                          {},
                          {},
                          false},
        NotificationsCase{"endedEmpty", runOf(A::done, Step::ended(3, 0)), 0, true, {}, {}, true},
        NotificationsCase{"endedItems", runOf(A::done, Step::ended(3, 0)), 1, false, false, false,
                          true},
        NotificationsCase{"endedItemsMenuOpen", runOf(A::done, Step::ended(3, 0)), 1, true, false,
                          true, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct InboxCase {
    const char* name;
    std::optional<LinearInboxReadRun> read;
    std::optional<LinearDeletionRun> deletion;
    int items;
    bool menuRemembered;
    std::optional<bool> open;
};

class InboxHeading : public ::testing::TestWithParam<InboxCase> {};

TEST_P(InboxHeading, MenuFollowsTheRuns) {
    const InboxCase& c = GetParam();
    NotchMemory memory;
    memory.linearInboxRead = c.read;
    memory.linearDeletion = c.deletion;
    if (c.menuRemembered)
        memory.moreActionsOpen = Pellan::linearInbox().id;
    const PellanHeading heading =
        PellanHeading::make(loadedView(Pellan::linearInbox(), c.items), memory, utc);
    ASSERT_TRUE(heading.actions);
    EXPECT_TRUE(std::holds_alternative<HeadingActions::LinearInbox>(heading.actions->value));
    EXPECT_EQ(heading.actions->doneAll(), std::nullopt);
    EXPECT_EQ(heading.actions->markAllRead(), std::nullopt);
    const std::optional<HeadingMenu> menu = heading.actions->menu();
    ASSERT_EQ(menu.has_value(), c.open.has_value());
    if (menu) {
        EXPECT_EQ(menu->open, *c.open);
        EXPECT_EQ(menu->view, LinearDeletionRun::menuView(c.deletion));
        EXPECT_EQ(menu->confirm, NotchCommand::confirmLinearDeletion());
    }
}

LinearDeletionRun deletionOf(DeletionStep step) {
    return LinearDeletionRun{LinearDeletion::deleteRead, std::move(step)};
}

const LinearFound found{{{u"n1"_s, u"i1"_s}}, {u"i1"_s}};

INSTANTIATE_TEST_SUITE_P(
    EveryRow, InboxHeading,
    ::testing::Values(
        InboxCase{"readFinding", LinearInboxReadRun::finding(), std::nullopt, 3, true, {}},
        InboxCase{"readMarking",
                  LinearInboxReadRun::marking(2),
                  deletionOf(DeletionStep::confirming(found)),
                  3,
                  true,
                  {}},
        InboxCase{"deleting",
                  LinearInboxReadRun::ended(),
                  deletionOf(DeletionStep::deleting(4, 1)),
                  3,
                  true,
                  {}},
        InboxCase{"deletionFindingNotLoaded", std::nullopt, deletionOf(DeletionStep::finding()), -1,
                  false, true},
        InboxCase{"deletionConfirming", std::nullopt, deletionOf(DeletionStep::confirming(found)),
                  3, false, true},
        InboxCase{"loadedEmpty", std::nullopt, std::nullopt, 0, false, false},
        InboxCase{"loadedEmptyMenuOpen", std::nullopt, deletionOf(DeletionStep::ended()), 0, true,
                  true},
        InboxCase{"notLoaded", LinearInboxReadRun::ended(), std::nullopt, -1, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PellanHeading, LinearStatusPrefersTheDeletionLine) {
    NotchMemory memory;
    memory.linearInboxRead = LinearInboxReadRun::marking(2);
    const PellanView inbox = loadedView(Pellan::linearInbox(), 2);
    const auto readLine = LinearInboxReadRun::statusText(memory.linearInboxRead);
    EXPECT_EQ(PellanHeading::make(inbox, memory, utc).status,
              (HeadingStatus{readLine->text, false, NotchCommand::closeLinearInboxRead()}));
    // A deletion that is still asking has no line: the mark-read line stays.
    memory.linearDeletion = deletionOf(DeletionStep::confirming(found));
    EXPECT_EQ(PellanHeading::make(inbox, memory, utc).status->close,
              NotchCommand::closeLinearInboxRead());
    memory.linearDeletion = deletionOf(DeletionStep::deleting(4, 1));
    const auto deletionLine = LinearDeletionRun::statusText(memory.linearDeletion);
    EXPECT_EQ(PellanHeading::make(inbox, memory, utc).status,
              (HeadingStatus{deletionLine->text, false, NotchCommand::cancelLinearDeletion()}));
}

TEST(PellanHeading, OtherPellansHaveNoActionsWhateverRunsAreUnderWay) {
    NotchMemory memory;
    memory.finishedOpen = {Pellan::notifications().id};
    memory.moreActionsOpen = Pellan::pullRequests().id;
    memory.allThreadsRun = runOf(A::done, Step::ended(3, 0));
    memory.linearDeletion = deletionOf(DeletionStep::deleting(4, 1));
    PellanView view = loadedView(Pellan::pullRequests(), 3);
    view.failure = SourceFailure::offline;
    const PellanHeading heading = PellanHeading::make(view, memory, utc);
    EXPECT_EQ(heading, (PellanHeading{u"3"_s,
                                      u"Not updated: GitHub can’t be reached. Showing the last "
                                      u"known Items."_s,
                                      false, std::nullopt, std::nullopt, std::nullopt}));
    memory.finishedOpen.insert(Pellan::pullRequests().id);
    EXPECT_TRUE(PellanHeading::make(view, memory, utc).finishedOpen);
}

TEST(PellanHeading, WarningTexts) {
    struct Row {
        Pellan pellan;
        SourceFailure failure;
        QString text;
    };
    const Row rows[] = {
        {Pellan::issues(), SourceFailure::needsSignIn,
         u"Not updated: GitHub needs you to sign in again."_s},
        {Pellan::linearInbox(), SourceFailure::rateLimited,
         u"Not updated: Linear’s rate limit is reached. Showing the last known Items."_s},
        {Pellan::linearInbox(), SourceFailure::offline,
         u"Not updated: Linear can’t be reached. Showing the last known Items."_s},
        {Pellan::linearInbox(), SourceFailure::other,
         u"Not updated: Linear returned an error. Showing the last known issues."_s},
        {Pellan::notifications(), SourceFailure::other,
         u"Not updated: GitHub returned an error. Showing the last known Items."_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(sourceWarningText(row.pellan, row.failure), row.text);
    }
}

} // namespace pellanheadingtest
