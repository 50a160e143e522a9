/*
 * Any code other than 1 or 2, including a negative one, maps to off.
 */
#include "app/platform/LoginItem.h"

namespace pellans {

LoginItemStatus loginItemStatus(int code) {
    switch (code) {
    case 1:
        return LoginItemStatus::enabled;
    case 2:
        return LoginItemStatus::requiresApproval;
    default:
        return LoginItemStatus::off;
    }
}

} // namespace pellans
