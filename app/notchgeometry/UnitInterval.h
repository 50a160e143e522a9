#pragma once

#include <QtGlobal>

namespace pellans {

// Limits to 0...1; anything at or below 0, and a value that is not a number, gives 0.
inline qreal clamp01(qreal x) {
    if (!(x > 0))
        return 0;
    return x > 1 ? 1 : x;
}

// The smooth step from 0 to 1 over 0...1, flat at both ends.
inline qreal smoothstep(qreal x) {
    return x * x * (3 - 2 * x);
}

} // namespace pellans
