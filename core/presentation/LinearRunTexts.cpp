/*
 * Turns the state of a Linear deletion run or an inbox mark-read run into the words the card
 * shows. LinearDeletionRun::menuView picks a progress line, a confirm question or the full menu
 * from the run's step. The two statusText functions give the line under the card, or nothing while
 * the menu itself shows the step. Both use noun for the phrase of what a deletion touches and
 * reason for why a run stopped.
 */
#include "core/presentation/LinearRunTexts.h"

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Why a Linear run stopped, as the end of its status line.
QString reason(SourceFailure failure) {
    // The other case, and any value no case names, falls through to "Linear didn’t answer".
    switch (failure) {
    case SourceFailure::needsSignIn:
        return u"sign in to Linear again"_s;
    case SourceFailure::rateLimited:
        return u"Linear’s rate limit, try again later"_s;
    case SourceFailure::offline:
        return u"offline"_s;
    case SourceFailure::other:
        break;
    }
    return u"Linear didn’t answer"_s;
}

// Deletion entries are built with danger off and asks on, because their command only finds the
// notifications and a confirm step follows.
MoreActionsItem deletionItem(LinearDeletion deletion, const QString& text, bool divided) {
    return MoreActionsItem{MoreAction::deletion(deletion),
                           text,
                           MoreActionsItem::Glyph::trayX,
                           false,
                           divided,
                           NotchCommand::findLinearDeletion(deletion),
                           true};
}

} // namespace

// deleteAll leaves the switch for the plain phrase, and with a count of 12, deleteCompleted reads
// "12 notifications of completed issues".
QString noun(LinearDeletion deletion, std::optional<qint64> count) {
    switch (deletion) {
    case LinearDeletion::deleteRead:
        return countedNoun(count, u"read notification"_s);
    case LinearDeletion::deleteCompleted:
        return countedNoun(count, u"notification"_s) % u" of completed issues"_s;
    case LinearDeletion::deleteAll:
        break;
    }
    return countedNoun(count, u"notification"_s);
}

MoreActionsView LinearDeletionRun::menuView(const std::optional<LinearDeletionRun>& run) {
    if (run) {
        if (run->step.isFinding())
            return MoreActionsView::counting(u"Finding notifications…"_s);
        // With 12 read notifications found, the question reads "Delete all 12 read notifications?"
        // and the button "Delete 12 read notifications". A count of one drops "all".
        if (const auto* confirming = run->step.asConfirming()) {
            const qint64 count = confirming->found.notifications.size();
            const QString phrase = noun(run->deletion, count);
            return MoreActionsView::confirm(
                MoreActionsView::ConfirmedAction::deletion(run->deletion),
                (count == 1 ? u"Delete "_s : u"Delete all "_s) % phrase % u'?',
                u"Delete "_s % phrase);
        }
    }
    // With no run, and while deleting or after the run ended, the menu offers every action.
    return MoreActionsView::actions({
        MoreActionsItem{MoreAction::markLinearInboxRead(), u"Mark all as read"_s,
                        MoreActionsItem::Glyph::trayCheck, false, false,
                        NotchCommand::markLinearInboxRead(), false},
        // The divider sets the deletions apart from "Mark all as read".
        deletionItem(LinearDeletion::deleteAll, u"Delete all…"_s, true),
        deletionItem(LinearDeletion::deleteRead, u"Delete all read…"_s, false),
        deletionItem(LinearDeletion::deleteCompleted, u"Delete all completed…"_s, false),
    });
}

std::optional<RunStatusText>
LinearDeletionRun::statusText(const std::optional<LinearDeletionRun>& run) {
    if (!run)
        return std::nullopt;
    // While deleting, the line reads, for example, "Deleted 4 of 12 read notifications…", and its
    // flag is false only in this step.
    if (const auto* deleting = run->step.asDeleting()) {
        return RunStatusText{u"Deleted "_s % QString::number(deleting->deleted) % u" of "_s %
                                 noun(run->deletion, deleting->total) % u"…"_s,
                             false};
    }
    const auto* ended = run->step.asEnded();
    // Steps that are neither deleting nor ended, such as finding or confirming, give no status
    // line, because the menu shows those.
    if (!ended)
        return std::nullopt;
    // An ended run without a failure reads, for example, "No read notifications to delete", since
    // noun gives "No" when it has no count.
    if (!ended->failure)
        return RunStatusText{noun(run->deletion, std::nullopt) % u" to delete"_s, true};
    // A failure without an undeleted count is worded as failing to read the inbox. With a count it
    // reads, for example, "Couldn’t delete 3 read notifications: offline".
    if (!ended->undeleted)
        return RunStatusText{u"Couldn’t read the Linear inbox: "_s % reason(*ended->failure), true};
    return RunStatusText{u"Couldn’t delete "_s % noun(run->deletion, ended->undeleted) % u": "_s %
                             reason(*ended->failure),
                         true};
}

std::optional<RunStatusText>
LinearInboxReadRun::statusText(const std::optional<LinearInboxReadRun>& run) {
    if (!run)
        return std::nullopt;
    if (run->isFinding())
        return RunStatusText{u"Finding unread notifications…"_s, false};
    if (const auto* marking = run->asMarking()) {
        return RunStatusText{
            u"Marking "_s % countedNoun(marking->count, u"notification"_s) % u" read…"_s, false};
    }
    // Past the finding and marking checks, the run is read as ended and its step is dereferenced
    // directly.
    const auto& ended = *run->asEnded();
    if (!ended.failure)
        return RunStatusText{u"No unread notifications to mark read"_s, true};
    // When an unmarked count is present, the line names it, as in "Couldn’t mark 5 notifications
    // read: offline". Otherwise it names the Linear inbox.
    const QString what =
        ended.unmarked ? countedNoun(ended.unmarked, u"notification"_s) : u"the Linear inbox"_s;
    return RunStatusText{u"Couldn’t mark "_s % what % u" read: "_s % reason(*ended.failure), true};
}

} // namespace pellans
