/*
 * Builds and queries the NotchStage. `make` turns a NotchGeometry's y-up screen rectangles into
 * y-down window coordinates for one cell list and one set of card heights. The const methods then
 * answer hit-testing and drawing questions from those stored rectangles alone. hotRegions, focus
 * and carryFocus decide which parts take the pointer and which card stays out as the pointer moves
 * or the stage is rebuilt. The unfolding and grip helpers interpolate between stored rectangles by
 * a progress value, and spans along and across the edge let one code path serve every edge.
 */
#include "app/notchgeometry/NotchStage.h"

#include "app/notchgeometry/Smoothstep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellans {

namespace {

qreal lerp(qreal a, qreal b, qreal t) {
    // There is no clamp: a t outside 0 to 1 extrapolates, so callers clamp first where they need
    // to.
    return a + (b - a) * t;
}

// The rectangle with the given spans on the edge's along and across axes.
QRectF fromSpans(NotchEdge edge, AxisRange along, AxisRange across) {
    return {point(edge, along.start, across.start), size(edge, along.length(), across.length())};
}

// A screen rectangle in the window space of a panel whose screen frame is `frame`.
QRectF toWindow(const QRectF& r, const QRectF& frame) {
    // Flips y so that the rectangle's top sits below the frame's top: frame (0, 100, 300, 400) and
    // r (10, 450, 20, 30) give (10, 20, 20, 30).
    return {r.x() - frame.x(), (frame.y() + frame.height()) - (r.y() + r.height()), r.width(),
            r.height()};
}

QPointF toWindow(const QPointF& p, const QRectF& frame) {
    // The same flip for a point: a point on the frame's top edge maps to y 0.
    return {p.x() - frame.x(), (frame.y() + frame.height()) - p.y()};
}

} // namespace

bool CardHeights::set(qreal height, const QString& cell) {
    // Infinite and NaN heights are refused before rounding.
    if (!std::isfinite(height))
        return false;
    // Rounded up, so 84.2 and 84.7 both store 85, and the second of those two reports changes
    // nothing.
    const qreal whole = std::ceil(height);
    const auto found = measured.constFind(cell);
    // An equal stored value returns false, which keeps NotchLayout from relaying out.
    if (found != measured.constEnd() && *found == whole)
        return false;
    measured.insert(cell, whole);
    return true;
}

NotchStage NotchStage::make(const NotchGeometry& geometry, const QStringList& cellIDs,
                            const CardHeights& cardHeights) {
    const int n = int(cellIDs.size());
    NotchStage stage;
    stage.edge = geometry.edge;
    stage.metrics = geometry.metrics();
    // The frame comes first, because every other rectangle is converted relative to it.
    stage.frame = geometry.panelFrame(n);
    const QRectF& frame = stage.frame;
    stage.tab = toWindow(geometry.tab(), frame);
    stage.badge = toWindow(geometry.badge(), frame);
    stage.column = toWindow(geometry.column(n), frame);
    stage.gear = toWindow(geometry.gear(n), frame);
    stage.grip = toWindow(geometry.grip(n), frame);
    stage.cellIDs = cellIDs;
    stage.cells.reserve(n);
    stage.cards.reserve(n);
    stage.pointers.reserve(n);
    for (int i = 0; i < n; ++i) {
        // A cell with no measurement yet uses unmeasuredCardHeight (120) for both its card and its
        // pointer.
        const qreal height = cardHeights.measured.value(cellIDs[i], unmeasuredCardHeight);
        stage.cells.append(toWindow(geometry.cell(i, n), frame));
        stage.cards.append(toWindow(geometry.card(i, n, height), frame));
        stage.pointers.append(toWindow(geometry.pointer(i, n, height), frame));
    }
    return stage;
}

QList<QRectF> NotchStage::hotRegions(NotchPresence::Phase phase, const NotchFocus& focus,
                                     bool showsBadge, bool badgeOnGlass) const {
    QList<QRectF> regions;
    // Seven is the most this method appends: tab, badge, column, gear, grip, card and shrunk
    // extent.
    regions.reserve(7);
    regions.append(tabHotRect());
    if (showsBadge)
        regions.append(badgeOnGlass ? unionRect(tab, badge) : badge);
    // The folded phases stop here, so only the tab and the badge take the pointer.
    if (phase == NotchPresence::Phase::collapsed || phase == NotchPresence::Phase::opening)
        return regions;
    regions.append(column);
    if (focus.showsGear)
        regions.append(gear);
    if (focus.showsGrip)
        regions.append(unionRect(gear, grip));
    if (focus.cell) {
        if (const auto card = cardHotRect(*focus.cell))
            regions.append(*card);
    }
    if (focus.shrunkFrom)
        regions.append(*focus.shrunkFrom);
    return regions;
}

QRectF NotchStage::tabHotRect() const {
    const qreal pad = metrics.scaled(8);
    QRectF grown = tab;
    // Grow along at both ends and toward the inside of the screen, never toward its edge.
    switch (edge) {
    case NotchEdge::top:
        grown.adjust(-pad, 0, pad, pad);
        break;
    case NotchEdge::bottom:
        grown.adjust(-pad, -pad, pad, 0);
        break;
    case NotchEdge::left:
        grown.adjust(0, -pad, pad, pad);
        break;
    case NotchEdge::right:
        grown.adjust(-pad, -pad, 0, pad);
        break;
    }
    // Clipped to the panel's own window rectangle, so the padding never reaches outside the
    // window.
    return grown.intersected(QRectF(0, 0, frame.width(), frame.height()));
}

AxisRange NotchStage::cardGap(const QRectF& card) const {
    const AxisRange col = acrossSpan(edge, column);
    const AxisRange c = acrossSpan(edge, card);
    // For a card beyond the column, the gap runs from the column's end to the card's start: a
    // column across 0 to 40 and a card across 52 to 200 give 40 to 52.
    if (c.start >= col.end)
        return {col.end, c.start};
    if (c.end <= col.start)
        return {c.end, col.start};
    // The builders always put the card beside the column; an overlapping card adds no bridge.
    return {c.start, c.start};
}

std::optional<QRectF> NotchStage::cardHotRect(const QString& cell) const {
    const qsizetype i = cellIDs.indexOf(cell);
    // An unknown identifier, or a cell index with no card, gives no rectangle.
    if (i < 0 || i >= cards.size())
        return std::nullopt;
    const QRectF& card = cards[i];
    // The bridge covers the card's along extent over the gap, so a pointer moving from the column
    // to the card crosses no dead space.
    const QRectF bridge = fromSpans(edge, alongSpan(edge, card), cardGap(card));
    return unionRect(card, bridge);
}

namespace {

// Band i of the column: cell i's along span, the first and last stretched over the insets.
QRectF cellBand(const NotchStage& stage, qsizetype i) {
    const AxisRange col = alongSpan(stage.edge, stage.column);
    AxisRange along = alongSpan(stage.edge, stage.cells[i]);
    // The first and last bands are stretched so that the column's inset ends fall inside a band.
    if (i == 0)
        along.start = col.start;
    if (i == stage.cells.size() - 1)
        along.end = col.end;
    return fromSpans(stage.edge, along, acrossSpan(stage.edge, stage.column));
}

} // namespace

QList<QRectF> NotchStage::cellBands() const {
    QList<QRectF> bands;
    bands.reserve(cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i)
        bands.append(cellBand(*this, i));
    return bands;
}

QRectF NotchStage::gearZone() const {
    // The zone's length from the column's gear end; each term is rounded on its own, as
    // NotchMetrics asks, so at a percentage of 100 it would be 16 + 6 + 52/3, about 39.33.
    const qreal length = metrics.scaled(16) + metrics.scaled(6) + metrics.scaled(52) / 3;
    const AxisRange col = alongSpan(edge, column);
    const AxisRange along = gearSide() > 0 ? AxisRange{col.end - length, col.end}
                                           : AxisRange{col.start, col.start + length};
    return fromSpans(edge, along, acrossSpan(edge, column));
}

NotchFocus NotchStage::focus(const QPointF& p, const NotchFocus& current) const {
    const bool onGear = containsPoint(gear, p);
    // Once the gear is out, it stays out while the pointer is on the gear or, with the grip out,
    // anywhere over the gear and grip together, so neither vanishes while the pointer crosses
    // between them.
    if (current.showsGear &&
        (onGear || (current.showsGrip && containsPoint(unionRect(gear, grip), p)))) {
        const bool onGrip = current.showsGrip && !onGear && containsPoint(grip, p);
        // Gear focus drops the card and any shrunk extent and brings the grip out.
        return {std::nullopt, true, true, onGrip, std::nullopt};
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (containsPoint(cellBand(*this, i), p))
            return {cellIDs[i], containsPoint(gearZone(), p), false, false, std::nullopt};
    }
    // Outside every band the card stays out, and a shrunk extent survives only while the pointer
    // is still inside it.
    std::optional<QRectF> shrunk;
    if (current.shrunkFrom && containsPoint(*current.shrunkFrom, p))
        shrunk = current.shrunkFrom;
    return {current.cell, false, false, false, shrunk};
}

NotchFocus NotchStage::carryFocus(const NotchFocus& old, const NotchStage& from) const {
    NotchFocus carried = old;
    // A cell that is no longer in the list loses its card.
    if (carried.cell && !cellIDs.contains(*carried.cell))
        carried.cell.reset();
    // dx and dy move old window coordinates into the new window: x follows the frame's left edge
    // and y follows its y-up top edge, so an old top at 500 and a new top at 520 give dy 20.
    const qreal dx = from.frame.x() - frame.x();
    const qreal dy = (frame.y() + frame.height()) - (from.frame.y() + from.frame.height());
    if (carried.shrunkFrom)
        carried.shrunkFrom = carried.shrunkFrom->translated(dx, dy);
    if (!carried.cell)
        return carried;
    const auto before = from.cardHotRect(*carried.cell);
    const auto after = cardHotRect(*carried.cell);
    if (!before || !after)
        return carried;
    const QRectF moved = before->translated(dx, dy);
    // If the new card covers where the old one was, nothing shrank and no extent is kept.
    if (containsRect(*after, moved))
        return carried;
    // Otherwise the old extent is remembered and merged with any earlier one, so a pointer inside
    // it keeps the Notch from folding.
    carried.shrunkFrom = carried.shrunkFrom ? unionRect(moved, *carried.shrunkFrom) : moved;
    return carried;
}

QRectF NotchStage::unfoldingFrame(bool badgeOnGlass, qreal progress) const {
    // Progress is clamped, so values below 0 or above 1 hold the end outlines.
    const qreal t = clamp01(progress);
    const QRectF start = badgeOnGlass ? unionRect(tab, badge) : tab;
    return {lerp(start.x(), column.x(), t), lerp(start.y(), column.y(), t),
            lerp(start.width(), column.width(), t), lerp(start.height(), column.height(), t)};
}

qreal NotchStage::unfoldingJoin(bool badgeOnGlass, qreal progress) const {
    const qreal from = badgeOnGlass ? metrics.scaled(7) : metrics.scaled(2);
    return lerp(from, metrics.scaled(16), clamp01(progress));
}

qreal NotchStage::unfoldingCorner(bool badgeOnGlass, qreal progress) const {
    // Without glass, the starting corner is half the tab's shorter side, which rounds the folded
    // tab fully.
    const qreal from = badgeOnGlass ? metrics.scaled(7) : std::min(tab.width(), tab.height()) / 2;
    return lerp(from, metrics.scaled(12), clamp01(progress));
}

QRectF NotchStage::columnSlot(bool badgeOnGlass, qreal progress) const {
    const QRectF outline = unfoldingFrame(badgeOnGlass, progress);
    const qreal length = alongSpan(edge, column).length();
    const qreal thickness = acrossSpan(edge, column).length();
    // The slot keeps the column's full size and is centred along the moving outline.
    const qreal middle = alongSpan(edge, outline).middle();
    const AxisRange outlineAcross = acrossSpan(edge, outline);
    // Against the outline's inner side: away from the screen edge, in window coordinates.
    const bool innerIsLarger = edge == NotchEdge::top || edge == NotchEdge::left;
    const AxisRange across = innerIsLarger
                                 ? AxisRange{outlineAcross.end - thickness, outlineAcross.end}
                                 : AxisRange{outlineAcross.start, outlineAcross.start + thickness};
    return fromSpans(edge, {middle - length / 2, middle + length / 2}, across);
}

int NotchStage::gearSide() const {
    // Equal middles count as -1.
    return alongSpan(edge, gear).middle() > alongSpan(edge, column).middle() ? 1 : -1;
}

qreal NotchStage::gripTravel(qreal t, qreal a, qreal b) {
    // Zero, negative or NaN progress returns `a`.
    if (!(t > 0))
        return a;
    if (t >= 0.8)
        return b;
    const qreal s = clamp01(t / 0.6);
    // The ease reaches `b` at 0.6; the sine term adds at most 18% of `b`, peaks at progress 0.4
    // and falls back to zero at 0.8, so the curve meets the cut-off at `b`.
    return (1 - smoothstep(s)) * (a - b) + b + 0.18 * b * std::sin(std::numbers::pi * t / 0.8);
}

QPointF NotchStage::gripAnchor(qreal gripOut) const {
    const qreal gearCentre = alongSpan(edge, gear).middle();
    const qreal distance = std::abs(alongSpan(edge, grip).middle() - gearCentre);
    // The grip starts 0.3 gear widths from the gear's centre and travels out to the distance of
    // its own resting centre.
    const qreal travel = gripTravel(gripOut, 0.3 * gear.width(), distance);
    return point(edge, gearCentre + gearSide() * travel, acrossSpan(edge, grip).middle());
}

std::array<GooBead, 6> NotchStage::gooBeads(qreal gripOut, qreal hover) const {
    const QPointF anchor = gripAnchor(gripOut);
    // A hover of 1 makes the radius 30 percent larger.
    const qreal r = (1 + 0.3 * hover) * metrics.unrounded(4.5) / 2;
    const qreal s = metrics.unrounded(7.5);
    // The beads reach full size by gripOut 0.12, well before they part.
    const qreal grow = smoothstep(clamp01(gripOut / 0.12));
    std::array<GooBead, 6> beads;
    for (int k = 0; k < 6; ++k) {
        // Each bead starts a little after the one before.
        const qreal w = smoothstep(clamp01((gripOut - 0.32 - 0.015 * k) / 0.4));
        // Two lines of three: three across the edge, two along it.
        const qreal along = (k < 3 ? -0.5 : 0.5) * s * w;
        // k % 3 - 1 gives -1, 0 or 1, so bead 4, for example, sits half a spacing along and in the
        // middle across.
        const qreal across = (k % 3 - 1) * s * w;
        // While merged (w is 0), a bead is 2.9 times the grown radius, and it shrinks to the plain
        // radius once apart.
        beads[k] = {anchor + point(edge, along, across), r * grow * (1 + 1.9 * (1 - w)), w};
    }
    return beads;
}

bool operator==(const NotchStage& a, const NotchStage& b) {
    // Every field is compared, with rectangles and points going through sameRect, sameRects and
    // samePoints; this equality is what lets relayout skip an unchanged stage.
    return a.edge == b.edge && a.metrics == b.metrics && sameRect(a.frame, b.frame) &&
           sameRect(a.tab, b.tab) && sameRect(a.badge, b.badge) && sameRect(a.column, b.column) &&
           sameRects(a.cells, b.cells) && a.cellIDs == b.cellIDs && sameRect(a.gear, b.gear) &&
           sameRect(a.grip, b.grip) && sameRects(a.cards, b.cards) &&
           samePoints(a.pointers, b.pointers);
}

} // namespace pellans
