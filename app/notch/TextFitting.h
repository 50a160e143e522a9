#pragma once

#include <QFont>
#include <QString>

namespace pellans {

// The font made just small enough for `text` to fit `width` on one line, but never below
// `minimumFactor` of its size; what still does not fit is cut by the caller.
QFont shrunkToFit(QFont font, const QString& text, qreal width, qreal minimumFactor);

} // namespace pellans
