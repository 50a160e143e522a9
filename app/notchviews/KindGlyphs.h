#pragma once

#include "core/model/VectorMark.h"
#include "core/presentation/NotificationIcon.h"

#include <QString>

namespace pellans {

// The path data of a thread's kind glyph, in a 16 × 16 box (y downward), to fill with the
// non-zero winding rule: pull requests in their states, issues, discussions, releases, CI
// runs, security alerts, commits and a bell for the rest.
QString iconPath(NotificationIcon::Name name);

// The same glyph as a mark to paint.
VectorMark kindGlyph(NotificationIcon::Name name);

} // namespace pellans
