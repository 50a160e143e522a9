/*
 * Holds a table of named symbols as 16-unit path data and turns a row into one fillable outline.
 * The fill part is laid out by vectorMarkPath with the row's fill rule, and the line part is
 * stroked at a width scaled to the target square; the two parts are then united. paintSymbol fills
 * that outline in a tint. When a symbol yields no outline, it draws the desktop theme's icon
 * instead, recoloured to the tint. Lookup is by exact name, so views must use the table's
 * spelling.
 */
#include "app/notch/Symbols.h"

#include "app/notch/MarkPainting.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The side of the unit box every table drawing is written in; path coordinates and stroke widths
// are in these units.
constexpr qreal box = 16;

// Our own drawings, 16 × 16 units, drawn for this application.
constexpr std::array<SymbolDrawing, 19> table{{
    {u"checkmark", u"object-select", u"", Qt::WindingFill, u"M3 8.5L6.5 12L13 4", 2},
    {u"xmark", u"window-close", u"", Qt::WindingFill, u"M4 4L12 12M12 4L4 12", 2},
    {u"ellipsis", u"view-more-horizontal",
     u"M1.4 8A1.6 1.6 0 1 0 4.6 8A1.6 1.6 0 1 0 1.4 8Z"
     u"M6.4 8A1.6 1.6 0 1 0 9.6 8A1.6 1.6 0 1 0 6.4 8Z"
     u"M11.4 8A1.6 1.6 0 1 0 14.6 8A1.6 1.6 0 1 0 11.4 8Z",
     Qt::WindingFill, u"", 0},
    {u"ellipsis.circle", u"view-more",
     u"M3.75 8A1.05 1.05 0 1 0 5.85 8A1.05 1.05 0 1 0 3.75 8Z"
     u"M6.95 8A1.05 1.05 0 1 0 9.05 8A1.05 1.05 0 1 0 6.95 8Z"
     u"M10.15 8A1.05 1.05 0 1 0 12.25 8A1.05 1.05 0 1 0 10.15 8Z",
     Qt::WindingFill, u"M1.25 8A6.75 6.75 0 1 0 14.75 8A6.75 6.75 0 1 0 1.25 8Z", 1.5},
    {u"bell.slash", u"notifications-disabled", u"M6.3 13.1H9.7A1.7 1.7 0 0 1 6.3 13.1Z",
     Qt::WindingFill,
     u"M8 2.2C5.7 2.2 4.2 4 4.2 6.4V9.6L2.6 11.8H13.4L11.8 9.6V6.4C11.8 4 10.3 2.2 8 2.2Z"
     u"M2 2L14 14",
     1.4},
    {u"envelope.open", u"mail-read", u"", Qt::WindingFill, u"M2 7L8 2.8L14 7V13.3H2ZM2 7L8 11L14 7",
     1.4},
    {u"tray", u"mail-folder-inbox", u"", Qt::WindingFill,
     u"M1.8 9L4 3H12L14.2 9V13.2H1.8ZM1.8 9H5.3L6.3 10.6H9.7L10.7 9H14.2", 1.4},
    {u"exclamationmark.triangle.fill", u"dialog-warning",
     u"M6.7 2.3C7.3 1.3 8.7 1.3 9.3 2.3L14.8 12.2C15.4 13.2 14.7 14.5 13.5 14.5H2.5"
     u"C1.3 14.5 0.6 13.2 1.2 12.2Z"
     u"M7.1 5.4H8.9L8.6 10.1H7.4Z"
     u"M8 11.2A1 1 0 1 0 8 13.2A1 1 0 1 0 8 11.2Z",
     Qt::OddEvenFill, u"", 0},
    {u"info.circle.fill", u"dialog-information",
     u"M1 8A7 7 0 1 0 15 8A7 7 0 1 0 1 8Z"
     u"M8 3.6A1.05 1.05 0 1 0 8 5.7A1.05 1.05 0 1 0 8 3.6Z"
     u"M7.1 7H8.9V12.3H7.1Z",
     Qt::OddEvenFill, u"", 0},
    {u"person.crop.circle", u"avatar-default",
     u"M1 8A7 7 0 1 0 15 8A7 7 0 1 0 1 8Z"
     u"M2.4 8A5.6 5.6 0 1 0 13.6 8A5.6 5.6 0 1 0 2.4 8Z"
     u"M8 3.9A2.2 2.2 0 1 0 8 8.3A2.2 2.2 0 1 0 8 3.9Z"
     u"M4.6 12.1C5.4 10.6 6.6 9.6 8 9.6C9.4 9.6 10.6 10.6 11.4 12.1"
     u"C10.5 12.9 9.3 13.4 8 13.4C6.7 13.4 5.5 12.9 4.6 12.1Z",
     Qt::OddEvenFill, u"", 0},
    {u"person.crop.circle.badge.exclamationmark", u"dialog-password",
     u"M0.5 8A6 6 0 1 0 12.5 8A6 6 0 1 0 0.5 8Z"
     u"M1.7 8A4.8 4.8 0 1 0 11.3 8A4.8 4.8 0 1 0 1.7 8Z"
     u"M6.5 4.5A1.9 1.9 0 1 0 6.5 8.3A1.9 1.9 0 1 0 6.5 4.5Z"
     u"M3.6 11.5C4.3 10.3 5.3 9.5 6.5 9.5C7.7 9.5 8.7 10.3 9.4 11.5"
     u"C8.6 12.2 7.6 12.6 6.5 12.6C5.4 12.6 4.4 12.2 3.6 11.5Z"
     u"M13.35 2.5H15.05L14.75 10H13.65Z"
     u"M14.2 11.4A0.9 0.9 0 1 0 14.2 13.2A0.9 0.9 0 1 0 14.2 11.4Z",
     Qt::OddEvenFill, u"", 0},
    {u"link.badge.plus", u"insert-link", u"", Qt::WindingFill,
     u"M4.311 14.8L6.536 12.575A2.2 2.2 0 0 0 3.425 9.464L1.2 11.689A2.2 2.2 0 0 0 4.311 14.8Z"
     u"M8.175 10.936L10.4 8.711A2.2 2.2 0 0 0 7.289 5.6L5.064 7.825A2.2 2.2 0 0 0 8.175 10.936Z"
     u"M12.8 0.8V5.6M10.4 3.2H15.2",
     1.3},
    {u"smallcircle.filled.circle", u"media-record",
     u"M1 8A7 7 0 1 0 15 8A7 7 0 1 0 1 8Z"
     u"M2.4 8A5.6 5.6 0 1 0 13.6 8A5.6 5.6 0 1 0 2.4 8Z"
     u"M5 8A3 3 0 1 0 11 8A3 3 0 1 0 5 8Z",
     Qt::OddEvenFill, u"", 0},
    {u"arrow.triangle.branch", u"vcs-branch", u"M4 0.6L6.4 3.8H1.6ZM12 0.6L14.4 3.8H9.6Z",
     Qt::WindingFill, u"M8 15V10M8 10C8 7.6 4 7.4 4 5V3.6M8 10C8 7.6 12 7.4 12 5V3.6", 1.5},
    {u"gearshape", u"preferences-system", u"", Qt::WindingFill,
     u"M6.534 2.803L6.787 1.207L9.213 1.207L9.466 2.803L10.639 3.289L11.945 2.339L13.661 4.055"
     u"L12.711 5.361L13.197 6.534L14.793 6.787L14.793 9.213L13.197 9.466L12.711 10.639"
     u"L13.661 11.945L11.945 13.661L10.639 12.711L9.466 13.197L9.213 14.793L6.787 14.793"
     u"L6.534 13.197L5.361 12.711L4.055 13.661L2.339 11.945L3.289 10.639L2.803 9.466"
     u"L1.207 9.213L1.207 6.787L2.803 6.534L3.289 5.361L2.339 4.055L4.055 2.339L5.361 3.289Z"
     u"M5.8 8A2.2 2.2 0 1 0 10.2 8A2.2 2.2 0 1 0 5.8 8Z",
     1.3},
    {u"gearshape.fill", u"preferences-system",
     u"M6.426 2.418L6.682 0.617L9.318 0.617L9.574 2.418L10.834 2.94L12.288 1.847L14.153 3.712"
     u"L13.06 5.166L13.582 6.426L15.383 6.682L15.383 9.318L13.582 9.574L13.06 10.834"
     u"L14.153 12.288L12.288 14.153L10.834 13.06L9.574 13.582L9.318 15.383L6.682 15.383"
     u"L6.426 13.582L5.166 13.06L3.712 14.153L1.847 12.288L2.94 10.834L2.418 9.574"
     u"L0.617 9.318L0.617 6.682L2.418 6.426L2.94 5.166L1.847 3.712L3.712 1.847L5.166 2.94Z"
     u"M5.6 8A2.4 2.4 0 1 0 10.4 8A2.4 2.4 0 1 0 5.6 8Z",
     Qt::OddEvenFill, u"", 0},
    {u"chevron.down", u"go-down", u"", Qt::WindingFill, u"M3 5.8L8 10.8L13 5.8", 1.8},
    {u"power", u"system-shutdown", u"", Qt::WindingFill, u"M5 3.8A5.66 5.66 0 1 0 11 3.8M8 1.2V7.6",
     1.6},
    {u"rectangle.righthalf.inset.filled", u"view-dual",
     u"M8.6 4.8H12.2A0.8 0.8 0 0 1 13 5.6V10.4A0.8 0.8 0 0 1 12.2 11.2H8.6Z", Qt::WindingFill,
     u"M3 2.8H13A2 2 0 0 1 15 4.8V11.2A2 2 0 0 1 13 13.2H3A2 2 0 0 1 1 11.2V4.8"
     u"A2 2 0 0 1 3 2.8Z",
     1.3},
}};

// A string_view carries its own length, so the conversion is given the size rather than relying on
// a terminator.
QString text(std::u16string_view view) {
    return QString::fromUtf16(view.data(), qsizetype(view.size()));
}

QPainterPath drawingPath(const SymbolDrawing& drawing, const QRectF& rect) {
    // Units to pixels for stroke widths, taken from the rect's shorter side: a 24 × 20 rect gives
    // 20 / 16 = 1.25.
    const qreal scale = std::min(rect.width(), rect.height()) / box;
    QPainterPath filled;
    // A row with no fill data leaves this empty.
    if (!drawing.fill.empty())
        filled = vectorMarkPath({box, box, text(drawing.fill)}, rect, drawing.fillRule);
    QPainterPath lines;
    // Stroke data with a width of 0 or less draws no lines.
    if (!drawing.stroke.empty() && drawing.strokeWidth > 0) {
        QPainterPathStroker stroker;
        // E.g. checkmark's width 2 at scale 1.25 is 2.5 px.
        stroker.setWidth(drawing.strokeWidth * scale);
        // Round caps and joins round both the ends of open lines and their corners.
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The stroker turns the lines into an outline that can be filled like the fill part;
        // simplified() merges the pieces where strokes cross or overlap into one outline without
        // intersecting edges.
        lines = stroker.createStroke(vectorMarkPath({box, box, text(drawing.stroke)}, rect))
                    .simplified();
    }
    // A stroke-only row returns just its lines; a row with neither part yields an empty path,
    // which paintSymbol treats as undrawable.
    if (filled.isEmpty())
        return lines;
    if (lines.isEmpty())
        return filled;
    // One outline, so that a translucent tint is not laid twice where the parts meet.
    return filled.united(lines);
}

} // namespace

// Exposes the whole table read-only, in its declared order.
std::span<const SymbolDrawing> symbolTable() {
    return table;
}

const SymbolDrawing* findSymbol(QStringView name) {
    // Linear search that compares names exactly and case-sensitively; with a duplicate name the
    // first row wins.
    const auto found = std::find_if(table.begin(), table.end(), [name](const SymbolDrawing& row) {
        return QStringView(row.name.data(), qsizetype(row.name.size())) == name;
    });
    return found == table.end() ? nullptr : &*found;
}

QPainterPath symbolPath(QStringView name, const QRectF& rect) {
    const SymbolDrawing* drawing = findSymbol(name);
    // An unknown name gives an empty path rather than a fallback.
    return drawing ? drawingPath(*drawing, rect) : QPainterPath();
}

qreal symbolSide(const TypeScale& scale, TypeScale::Role role) {
    return scale.pixelSize(role);
}

void paintSymbol(QPainter& painter, const QRectF& rect, QStringView name, const QColor& tint,
                 qreal side) {
    const QRectF square = centredSquare(rect, side);
    // The path and the fallback icon both go into this same square, so they land in the same
    // place.
    const QPainterPath path = symbolPath(name, square);
    painter.save();
    // Set after save() so restore() returns the caller's hint.
    painter.setRenderHint(QPainter::Antialiasing);
    if (!path.isEmpty()) {
        painter.fillPath(path, tint);
    } else {
        // An empty path means either an unknown name or a row that drew nothing; the lookup tells
        // the two apart.
        const SymbolDrawing* drawing = findSymbol(name);
        // A known row uses its themeName; an unknown name is tried as a theme icon name itself.
        const QIcon icon = QIcon::fromTheme(drawing ? text(drawing->themeName) : name.toString());
        if (!icon.isNull()) {
            // Requested at the target device's pixel ratio so the icon is sharp on high-density
            // screens.
            QPixmap pixmap =
                icon.pixmap(square.size().toSize(), painter.device()->devicePixelRatioF());
            QPainter recolour(&pixmap);
            // SourceIn keeps the icon's alpha and replaces every colour with the tint, giving a
            // one-colour silhouette.
            recolour.setCompositionMode(QPainter::CompositionMode_SourceIn);
            recolour.fillRect(pixmap.rect(), tint);
            // The pixmap's painter must finish before the pixmap is drawn from.
            recolour.end();
            // The source rect covers the whole pixmap in device pixels, so it is scaled into the
            // square.
            painter.drawPixmap(square, pixmap, pixmap.rect());
        }
    }
    painter.restore();
}

void paintSymbol(QPainter& painter, const QRectF& rect, QStringView name, const QColor& tint,
                 const TypeScale& scale, TypeScale::Role role, qreal factor) {
    // E.g. a role of 12 px with factor 1.5 gives an 18-px square.
    paintSymbol(painter, rect, name, tint, symbolSide(scale, role) * factor);
}

// Built once on first call and returned by reference, so all callers share one instance.
const VectorMark& inboxGlyph() {
    // The outer tray; the opening above the notched lip; the basin below it.
    static const VectorMark mark{
        box, box,
        u"M1.2 8.8L3.6 1.8C3.8 1.3 4.2 1 4.8 1H11.2C11.8 1 12.2 1.3 12.4 1.8L14.8 8.8V12.5"
        "C14.8 14 13.8 15 12.3 15H3.7C2.2 15 1.2 14 1.2 12.5Z"
        "M3 8.2L5 2.5H11L13 8.2H10.3C10 8.2 9.8 8.4 9.7 8.7L9.4 9.4C9.3 9.7 9 10 8.7 10H7.3"
        "C7 10 6.7 9.7 6.6 9.4L6.3 8.7C6.2 8.4 6 8.2 5.7 8.2Z"
        "M2.7 9.7H5.2L5.5 10.4C5.8 11 6.4 11.5 7.1 11.5H8.9C9.6 11.5 10.2 11 10.5 10.4L10.8 9.7"
        "H13.3V12.5C13.3 13.1 12.9 13.5 12.3 13.5H3.7C3.1 13.5 2.7 13.1 2.7 12.5Z"_s};
    return mark;
}

} // namespace pellans
