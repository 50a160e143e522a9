/*
 * Builds the wording of the two bulk thread actions around a thread phrase that the caller
 * supplies.
 */
#include "core/model/AllThreadsAction.h"

using namespace Qt::StringLiterals;

namespace pellans {

QString confirmText(AllThreadsAction action, const QString& phrase) {
    switch (action) {
    case AllThreadsAction::unsubscribe:
        return u"Unsubscribe from "_s % phrase;
    case AllThreadsAction::done:
        // done leaves the switch for the shared return, for example "Mark 12 threads Done".
        break;
    }
    return u"Mark "_s % phrase % u" Done"_s;
}

QString resultText(AllThreadsAction action, const QString& phrase) {
    switch (action) {
    case AllThreadsAction::unsubscribe:
        return u"Unsubscribed from "_s % phrase;
    case AllThreadsAction::done:
        break;
    }
    return u"Done "_s % phrase;
}

} // namespace pellans
