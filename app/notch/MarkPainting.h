#pragma once

#include "core/model/VectorMark.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace pellans {

// A mark's path fitted into `rect`: scaled evenly so that the whole mark box fits, and
// centred, so a wide rectangle leaves equal margins left and right and a tall one above and
// below. The path text is parsed anew on each call; an empty or unreadable text gives an
// empty path.
QPainterPath vectorMarkPath(const VectorMark& mark, const QRectF& rect,
                            Qt::FillRule fillRule = Qt::WindingFill);

// Fills a mark fitted and centred in `rect` with the painter's brush, antialiased and
// without an outline; the painter's state is left as it was.
void paintMark(QPainter& painter, const QRectF& rect, const VectorMark& mark,
               Qt::FillRule fillRule);

// A square of `side` centred in `rect`.
QRectF centredSquare(const QRectF& rect, qreal side);

} // namespace pellans
