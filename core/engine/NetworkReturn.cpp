/*
 * Answers true only when an offline state turns online; stores each report.
 */
#include "core/engine/NetworkReturn.h"

namespace pellans {

bool NetworkReturn::pathChanged(bool online) {
    const bool cameBack = !online_ && online;
    online_ = online;
    return cameBack;
}

} // namespace pellans
