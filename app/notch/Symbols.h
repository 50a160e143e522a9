#pragma once

#include "app/notch/TypeScale.h"
#include "core/model/VectorMark.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QStringView>

#include <span>
#include <string_view>

class QPainter;

namespace pellans {

// How we draw one named symbol: our own path data in a 16 × 16 box (y downward), as a filled
// part, a part drawn as lines with round ends and joins, or both; and the desktop theme's
// icon that stands in when the path data cannot be drawn.
struct SymbolDrawing {
    std::u16string_view name;
    std::u16string_view themeName;
    std::u16string_view fill;
    Qt::FillRule fillRule = Qt::WindingFill;
    std::u16string_view stroke;
    qreal strokeWidth = 0;
};

// Every symbol the views name, one row each.
std::span<const SymbolDrawing> symbolTable();

// The row of a symbol name; null for a name not in the table.
const SymbolDrawing* findSymbol(QStringView name);

// The symbol's outline fitted and centred in `rect`; empty for a name not in the table.
QPainterPath symbolPath(QStringView name, const QRectF& rect);

// The side of a symbol drawn in a text role: the role's font size at that scale.
qreal symbolSide(const TypeScale& scale, TypeScale::Role role);

// Draws a symbol in `tint`, in a square of `side` centred in `rect`. A name whose path
// cannot be drawn falls back to the theme's icon, recoloured; with no such icon nothing is
// drawn.
void paintSymbol(QPainter& painter, const QRectF& rect, QStringView name, const QColor& tint,
                 qreal side);
// The same, sized by a text role (times `factor`, about the centre).
void paintSymbol(QPainter& painter, const QRectF& rect, QStringView name, const QColor& tint,
                 const TypeScale& scale, TypeScale::Role role, qreal factor = 1);

// Our own inbox glyph: a tray with a notched lip, in a 16 × 16 box, to fill with the
// even-odd rule.
const VectorMark& inboxGlyph();

} // namespace pellans
