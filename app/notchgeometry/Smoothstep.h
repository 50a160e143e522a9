#pragma once

#include <QtGlobal>

namespace pellans {

// Limits to 0...1; anything at or below 0, and a value that is not a number, gives 0.
constexpr qreal clamp01(qreal x) {
    if (!(x > 0))
        return 0;
    return x > 1 ? 1 : x;
}

// x² × (3 − 2x): eases in and out between 0 and 1. Callers limit x first.
constexpr qreal smoothstep(qreal x) {
    return x * x * (3 - 2 * x);
}

} // namespace pellans
