#pragma once

#include "core/model/Item.h"
#include "core/presentation/RowParts.h"

#include <QColor>
#include <QStringView>

#include <optional>

namespace pellans {

// A colour from "#" and exactly six hexadecimal digits (either case), opaque sRGB; none for
// any other text. Checked character by character: a number parser would also take "0x",
// a sign or blanks.
std::optional<QColor> colorFromHex(QStringView text);

// The colour of a status tone: merged "#ab7df8", neutral "#9198a1", bad "#f85149", good
// "#3fb950", waiting "#d29922".
QColor statusToneColor(StatusTone tone);
// The colour of a CI checks summary: passing green, failing red, pending amber.
QColor ciColor(CiStatus status);
// Links and hovered titles: "#4493f8".
const QColor& linkColor();
// Destructive actions and failures.
QColor failureColor();
// Done and success.
QColor successColor();
// The finished chip's count of unseen items.
QColor unseenFinishedColor();

// A status dot: the status's own colour when it reads, else its tone's.
QColor statusDotColor(const RowStatus& status);

} // namespace pellans
