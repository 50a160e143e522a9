/*
 * Checks that each notch command case keeps a fixed index and that its hash and equality combine
 * that index with the payload. The expected hash is rebuilt here from qHashMulti, so any change to
 * case order or payload text changes the expected values.
 */
#include "core/presentation/NotchCommand.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;

namespace notchcommandtest {

TEST(NotchCommand, CasesKeepTheirIndexAndHashIndexThenPayload) {
    struct Row {
        NotchCommand command;
        int index;
        QString payload; // the hashed payload text; empty for a case without payload
    };
    // Payloads hash by their raw text: an AllThreadsAction becomes "done" or "unsubscribe", and a
    // LinearDeletion becomes its kebab text, such as "delete-all". Cases that share an index
    // differ only by payload.
    const Row rows[] = {
        {NotchCommand::viewRecentlyFinished(u"pull-requests"_s), 0, u"pull-requests"_s},
        {NotchCommand::countAllThreads(AllThreadsAction::done), 1, u"done"_s},
        {NotchCommand::countAllThreads(AllThreadsAction::unsubscribe), 1, u"unsubscribe"_s},
        {NotchCommand::markAllThreadsRead(), 2, {}},
        {NotchCommand::confirmAllThreads(), 3, {}},
        {NotchCommand::cancelAllThreads(), 4, {}},
        {NotchCommand::markLinearInboxRead(), 5, {}},
        {NotchCommand::closeLinearInboxRead(), 6, {}},
        {NotchCommand::findLinearDeletion(LinearDeletion::deleteAll), 7, u"delete-all"_s},
        {NotchCommand::findLinearDeletion(LinearDeletion::deleteRead), 7, u"delete-read"_s},
        {NotchCommand::findLinearDeletion(LinearDeletion::deleteCompleted), 7,
         u"delete-completed"_s},
        {NotchCommand::confirmLinearDeletion(), 8, {}},
        {NotchCommand::cancelLinearDeletion(), 9, {}},
    };
    // Two seeds check that the seed given to qHash reaches qHashMulti.
    for (const size_t seed : {size_t(0), size_t(42)}) {
        for (const Row& row : rows) {
            EXPECT_EQ(row.command.index(), row.index);
            // A case without a payload hashes as qHashMulti(seed, index); a case with one adds the
            // text as a third value.
            const size_t expected = row.payload.isEmpty()
                                        ? qHashMulti(seed, row.index)
                                        : qHashMulti(seed, row.index, row.payload);
            EXPECT_EQ(qHash(row.command, seed), expected) << row.index;
        }
    }
}

TEST(NotchCommand, EqualOnlyWithTheSameCaseAndPayload) {
    EXPECT_EQ(NotchCommand::viewRecentlyFinished(u"issues"_s),
              NotchCommand::viewRecentlyFinished(u"issues"_s));
    EXPECT_NE(NotchCommand::viewRecentlyFinished(u"issues"_s),
              NotchCommand::viewRecentlyFinished(u"pull-requests"_s));
    EXPECT_NE(NotchCommand::countAllThreads(AllThreadsAction::done),
              NotchCommand::countAllThreads(AllThreadsAction::unsubscribe));
    // Different payloads of one case give different hashes here, not just unequal values.
    EXPECT_NE(qHash(NotchCommand::countAllThreads(AllThreadsAction::done)),
              qHash(NotchCommand::countAllThreads(AllThreadsAction::unsubscribe)));
    // Confirm and cancel of the two runs are separate cases, never equal to each other.
    EXPECT_NE(NotchCommand::confirmAllThreads(), NotchCommand::confirmLinearDeletion());
    EXPECT_NE(NotchCommand::cancelAllThreads(), NotchCommand::cancelLinearDeletion());

    // Usable as a set element: equal commands count once.
    const QSet<NotchCommand> commands{
        NotchCommand::viewRecentlyFinished(u"issues"_s),
        NotchCommand::viewRecentlyFinished(u"issues"_s),
        NotchCommand::countAllThreads(AllThreadsAction::done),
        NotchCommand::countAllThreads(AllThreadsAction::unsubscribe),
        NotchCommand::findLinearDeletion(LinearDeletion::deleteRead),
        NotchCommand::findLinearDeletion(LinearDeletion::deleteRead),
        NotchCommand::markAllThreadsRead(),
    };
    // Seven elements with two duplicate pairs collapse to five.
    EXPECT_EQ(commands.size(), 5);
}

} // namespace notchcommandtest
