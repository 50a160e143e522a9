/*
 * Builds the menu item that starts counting every thread for unsubscribing. A function-local
 * static initializes it once, on the first call, and every caller gets that same instance.
 */
#include "core/app/MoreActionsView.h"

using namespace Qt::StringLiterals;

namespace pellans {

const MoreActionsItem& unsubscribeAllItem() {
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

} // namespace pellans
