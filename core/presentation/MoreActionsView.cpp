/*
 * Builds the notifications card's more-actions menu from the all-threads run. While the run counts
 * it shows a counting line, and once it knows the threads it asks a question. Otherwise the menu
 * holds the single "Unsubscribe all…" entry, built once and shared by every call.
 */
#include "core/presentation/MoreActionsView.h"

#include "core/model/AllThreadsRun.h"

using namespace Qt::StringLiterals;

namespace pellans {

const MoreActionsItem& unsubscribeAllItem() {
    // The entry is built on the first call. It is drawn as danger and set to ask, because its
    // command counts threads before a confirm step.
    static const MoreActionsItem item{
        MoreAction::unsubscribeAll(),
        u"Unsubscribe all…"_s,
        MoreActionsItem::Glyph::bellSlash,
        true,
        false,
        NotchCommand::countAllThreads(AllThreadsAction::unsubscribe),
        true,
    };
    return item;
}

MoreActionsView AllThreadsRun::menuView(const std::optional<AllThreadsRun>& run,
                                        const QTimeZone& calendar) {
    if (run) {
        if (const auto* counting = run->step.asCounting()) {
            // Before anything is counted, no number shows. After 40 threads the line reads
            // "Counting threads… 40", with the pause time appended while paused.
            QString line = counting->counted < 1
                               ? u"Counting threads…"_s
                               : u"Counting threads… "_s % QString::number(counting->counted);
            if (counting->pausedUntil)
                line += u" · "_s % pauseText(*counting->pausedUntil, calendar);
            return MoreActionsView::counting(std::move(line));
        }
        if (const auto* confirming = run->step.asConfirming()) {
            const qint64 count = confirming->threads.size();
            const QString phrase = run->threadPhrase(count);
            // A single thread is asked about by its phrase alone, and more threads as "all" plus
            // the phrase. Any action other than unsubscribe confirms as Done.
            const QString asked = count == 1 ? phrase : u"all "_s % phrase;
            return MoreActionsView::confirm(run->action == AllThreadsAction::unsubscribe
                                                ? MoreActionsView::ConfirmedAction::unsubscribe()
                                                : MoreActionsView::ConfirmedAction::done(),
                                            confirmText(run->action, asked) % u'?',
                                            confirmText(run->action, phrase));
        }
    }
    return MoreActionsView::actions({unsubscribeAllItem()});
}

} // namespace pellans
