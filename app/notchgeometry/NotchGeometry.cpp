/*
 * Lays out the Notch on one screen from a NotchGeometry value. fromScreen and detectHardwareNotch
 * fill that value from a ScreenDescription, and the caller then sets the edge, position and text
 * size. The stored fraction becomes an along coordinate through center. clampAlongEdge then keeps
 * a span inside the visible frame and off the camera housing, and band turns a centre, length and
 * depth into a rectangle flush with the edge. Column derives from strip, and cells, gear, grip,
 * cards and pointer derive from column, so all of them follow tabCenter together. NotchHover
 * separately tracks whether the pointer is over given rectangles.
 */
#include "app/notchgeometry/NotchGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The room kept free on each side of a camera housing, the same at every text size.
constexpr qreal notchBandMargin = 8;
// One accessibility step moves the tab by this share of the visible edge.
constexpr qreal stepShare = 0.05;
// A step must move the tab by more than this to count.
constexpr qreal smallestStep = 0.5;

} // namespace

NotchGeometry NotchGeometry::fromScreen(const ScreenDescription& screen) {
    NotchGeometry geometry;
    geometry.screenFrame = screen.frame;
    geometry.hardwareNotch = detectHardwareNotch(screen);
    // In y-up space y plus height is the top. Example: a frame from 0 to 1000 and a visible frame
    // from 0 to 970 give 30.
    geometry.menuBarHeight = (screen.frame.y() + screen.frame.height()) -
                             (screen.visibleFrame.y() + screen.visibleFrame.height());
    geometry.visibleFrame = screen.visibleFrame;
    return geometry;
}

std::optional<QSizeF> NotchGeometry::detectHardwareNotch(const ScreenDescription& screen) {
    if (!screen.auxiliaryTopLeftArea || !screen.auxiliaryTopRightArea)
        return std::nullopt;
    const QRectF& left = *screen.auxiliaryTopLeftArea;
    const QRectF& right = *screen.auxiliaryTopRightArea;
    // The housing's width is what the two auxiliary areas leave between them. Example: a screen
    // 1000 wide with two areas 400 wide leaves 200. A width or height that is not positive gives
    // none.
    const qreal width = screen.frame.width() - left.width() - right.width();
    const qreal height = std::max({screen.safeAreaTopInset, left.height(), right.height()});
    if (width > 0 && height > 0)
        return QSizeF(width, height);
    return std::nullopt;
}

AxisRange NotchGeometry::visibleAlong() const {
    return alongSpan(edge, visibleFrame);
}

std::optional<qreal> NotchGeometry::usablePosition() const {
    if (position && std::isfinite(*position))
        return position;
    return std::nullopt;
}

// On vertical edges fractions count from the top end, which in y-up space is range.end. Example: a
// range of 0 to 1000 and f 0.25 give 250 on top or bottom, but 750 on left or right.
qreal NotchGeometry::center(qreal f) const {
    const AxisRange range = visibleAlong();
    const qreal len = range.length();
    return isVertical(edge) ? range.end - f * len : range.start + f * len;
}

qreal NotchGeometry::fraction(qreal c) const {
    const AxisRange range = visibleAlong();
    const qreal len = range.length();
    // An empty or inverted visible range has no fractions, so the middle is returned instead of
    // dividing by zero.
    if (len <= 0)
        return 0.5;
    return isVertical(edge) ? (range.end - c) / len : (c - range.start) / len;
}

// Example: a range of 0 to 1000 and length 100 allow centres from 50 to 950. A span longer than
// the range is centred on it instead.
qreal NotchGeometry::clampToVisible(qreal c, qreal length) const {
    const AxisRange range = visibleAlong();
    const qreal a = range.start + length / 2;
    const qreal b = range.end - length / 2;
    if (b >= a)
        return std::clamp(c, a, b);
    return range.middle();
}

std::optional<AxisRange> NotchGeometry::notchBand() const {
    if (edge != NotchEdge::top || !hardwareNotch)
        return std::nullopt;
    // Centred on the whole screen's frame, not the visible frame. Example: a screen at x 0, 1000
    // wide, with a housing 200 wide gives 392 to 608.
    const qreal middle = screenFrame.x() + screenFrame.width() / 2;
    const qreal width = hardwareNotch->width() + 2 * notchBandMargin;
    return AxisRange{middle - width / 2, middle + width / 2};
}

bool NotchGeometry::overlapsNotchBand(qreal p, qreal q) const {
    const auto band = notchBand();
    // An open interval test: a span that only touches an end of the band does not overlap it.
    return band && q > band->start && p < band->end;
}

// First keeps the span on screen, then moves a span that overlaps the housing to whichever side
// fits, the nearer one when both do. Example: band 392 to 608, length 100, range 0 to 1000, c 480:
// before is 342 and after is 658, both fit, and 342 is nearer.
qreal NotchGeometry::clampAlongEdge(qreal c, qreal length) const {
    const qreal c1 = clampToVisible(c, length);
    const auto band = notchBand();
    if (!band || !overlapsNotchBand(c1 - length / 2, c1 + length / 2))
        return c1;
    const AxisRange range = visibleAlong();
    const qreal before = band->start - length / 2;
    const qreal after = band->end + length / 2;
    const bool beforeFits = before - length / 2 >= range.start;
    const bool afterFits = after + length / 2 <= range.end;
    if (beforeFits && afterFits)
        return c1 - before < after - c1 ? before : after;
    if (beforeFits)
        return before;
    if (afterFits)
        return after;
    // When neither side has room, the span stays where the visible-frame clamp put it, over the
    // housing.
    return c1;
}

qreal NotchGeometry::tabLength() const {
    return metrics().scaled(65);
}

qreal NotchGeometry::tabCenter() const {
    return clampAlongEdge(center(usablePosition().value_or(0.5)), tabLength());
}

// Walks out from the current tab centre, re-clamping after each step, until the clamped centre
// moves by more than half a unit. A step that lands inside the housing band therefore carries on
// past the band instead of snapping back.
qreal NotchGeometry::stepped(int steps) const {
    const qreal length = tabLength();
    // delta is signed and in coordinates, because center is linear. Example: 3 steps on a top edge
    // 1000 long give 150; on a vertical edge the sign flips.
    const qreal delta = center(steps * stepShare) - center(0);
    const qreal start = tabCenter();
    // A zero-length edge, or one whose ends are not numbers, gives no step to take: the loop
    // below would never leave the edge.
    if (delta == 0 || !std::isfinite(delta))
        return fraction(start);
    const AxisRange range = visibleAlong();
    qreal cur = start;
    while (true) {
        // Leaving the visible frame without finding a move keeps the fraction unchanged, which
        // stops the steps at the ends.
        if (cur < range.start || cur > range.end)
            return fraction(start);
        const qreal next = cur + delta;
        if (next == cur) // a step too small to move a coordinate this far from the origin
            return fraction(start);
        cur = next;
        const qreal candidate = clampAlongEdge(cur, length);
        if (std::abs(candidate - start) > smallestStep)
            return fraction(candidate);
    }
}

QString NotchGeometry::positionDescription() const {
    // Example: fraction 0.504 rounds to 50 and reads "Halfway along the top edge"; 0.25 on the
    // left edge reads "25% of the way down the left edge".
    const auto percent = static_cast<long long>(std::round(fraction(tabCenter()) * 100));
    const QString edgePhrase = u"the "_s + title(edge).toLower() + u" edge"_s;
    const QString verb = isVertical(edge) ? u"down"_s : u"along"_s;
    if (percent == 50)
        return u"Halfway "_s + verb + u' ' + edgePhrase;
    return QString::number(percent) + u"% of the way "_s + verb + u' ' + edgePhrase;
}

const QRectF& NotchGeometry::edgeFrame() const {
    // On top the Notch hangs from the very top of the screen, over the top bar; elsewhere it
    // stays clear of the desktop's panels.
    return edge == NotchEdge::top ? screenFrame : visibleFrame;
}

// In y-up space the inside of the top edge lies below its top y, so depth is subtracted there and
// on the right, and added on the left and bottom.
qreal NotchGeometry::inFromEdge(qreal depth) const {
    const QRectF& r = edgeFrame();
    switch (edge) {
    case NotchEdge::top:
        return r.y() + r.height() - depth;
    case NotchEdge::left:
        return r.x() + depth;
    case NotchEdge::right:
        return r.x() + r.width() - depth;
    case NotchEdge::bottom:
        return r.y() + depth;
    }
    return 0;
}

QRectF NotchGeometry::band(qreal c, qreal length, qreal depth) const {
    // yUp is true because every frame here is in y-up screen space; `length` is centred on `c`.
    const AxisRange across = acrossRange(edge, edgeFrame(), depth, true);
    return {point(edge, c - length / 2, across.start), size(edge, length, depth)};
}

QRectF NotchGeometry::tab() const {
    const NotchMetrics m = metrics();
    return band(tabCenter(), m.scaled(65), m.scaled(7));
}

QRectF NotchGeometry::badge() const {
    // s(28) wide and s(40) tall on every edge.
    const NotchMetrics m = metrics();
    if (isVertical(edge))
        return band(tabCenter(), m.scaled(40), m.scaled(28));
    return band(tabCenter(), m.scaled(28), m.scaled(40));
}

// Matches the grip's far end in grip(): 13 plus half of 29 reaches the gear's far side, then come
// the grip's length 7.5 + 4.5 and its two margins of 3, each sized by the metrics.
qreal NotchGeometry::controlsReach() const {
    const NotchMetrics m = metrics();
    return m.scaled(13) + m.scaled(29) / 2 + 2 * m.unrounded(3) + m.unrounded(7.5) +
           m.unrounded(4.5);
}

qreal NotchGeometry::columnLength(int count) const {
    const NotchMetrics m = metrics();
    // count cells of s(52), plus s(16) + s(6) at each end. Example, taking scaled(n) as n: 3 cells
    // give 156 + 44 = 200.
    return count * m.scaled(52) + 2 * (m.scaled(16) + m.scaled(6));
}

QRectF NotchGeometry::strip(int count) const {
    // Clamping the whole strip, controls included on both sides, keeps the gear and grip on screen
    // and off the housing, not just the cells.
    const qreal span = columnLength(count) + 2 * controlsReach();
    return band(clampAlongEdge(tabCenter(), span), span, metrics().scaled(44));
}

QRectF NotchGeometry::column(int count) const {
    // The column shares the strip's centre, so it is placed by the wider strip's clamp rather than
    // its own.
    const qreal c = alongSpan(edge, strip(count)).middle();
    return band(c, columnLength(count), metrics().scaled(44));
}

QRectF NotchGeometry::cell(int index, int count) const {
    const NotchMetrics m = metrics();
    const AxisRange col = alongSpan(edge, column(count));
    const qreal length = m.scaled(52);
    const qreal offset = index * length + m.scaled(16) + m.scaled(6);
    // Vertical edges fill cells from the top end, which is col.end in y-up space, so index 0 sits
    // at the top there and at the left on the other edges.
    const qreal start = isVertical(edge) ? col.end - offset - length : col.start + offset;
    return band(start + length / 2, length, m.scaled(44));
}

QRectF NotchGeometry::gear(int count) const {
    const NotchMetrics m = metrics();
    const AxisRange col = alongSpan(edge, column(count));
    const qreal side = m.scaled(29);
    // The gear, a square of side s(29), is centred s(13) past the column's right end, or below its
    // bottom on vertical edges, and s(24) in from the edge.
    const qreal along = isVertical(edge) ? col.start - m.scaled(13) : col.end + m.scaled(13);
    const qreal across = inFromEdge(m.scaled(24));
    return {point(edge, along - side / 2, across - side / 2), QSizeF(side, side)};
}

QRectF NotchGeometry::grip(int count) const {
    const NotchMetrics m = metrics();
    const AxisRange col = alongSpan(edge, column(count));
    // g is the distance from the column end to the grip's centre: the gear's offset and half its
    // side, a margin of 3, then half of 7.5 + 4.5.
    const qreal g = m.scaled(13) + m.scaled(29) / 2 + m.unrounded(3) +
                    (m.unrounded(7.5) + m.unrounded(4.5)) / 2;
    const qreal along = isVertical(edge) ? col.start - g : col.end + g;
    const qreal across = inFromEdge(m.scaled(24));
    const qreal length = m.unrounded(7.5) + m.unrounded(4.5) + 2 * m.unrounded(3);
    const qreal depth = 2 * m.unrounded(7.5) + m.unrounded(4.5) + 2 * m.unrounded(3);
    return {point(edge, along - length / 2, across - depth / 2), size(edge, length, depth)};
}

qreal NotchGeometry::cardHeight(qreal height) const {
    const NotchMetrics m = metrics();
    // Example: a screen 1000 high caps a card at 700; below, the height is held at s(18) +
    // 2·s(16).
    const qreal maxH = std::floor(screenFrame.height() * 70 / 100);
    const qreal minH = m.scaled(18) + 2 * m.scaled(16);
    return std::min(maxH, std::max(height, minH));
}

QRectF NotchGeometry::card(int index, int count, qreal height) const {
    const NotchMetrics m = metrics();
    const qreal h = cardHeight(height);
    const qreal w = m.scaled(380);
    const qreal length = isVertical(edge) ? h : w;
    const qreal depth = isVertical(edge) ? w : h;
    // Centred on its cell where it fits and slid along the visible frame otherwise; unlike the
    // strip, a card is not moved off the housing band.
    const qreal along = clampToVisible(alongSpan(edge, cell(index, count)).middle(), length);
    // The near side lies past the cell band and the pointer's tip, which pointer() places s(44) +
    // s(6) in from the edge.
    const qreal near = inFromEdge(m.scaled(44) + m.scaled(6) + m.scaled(9));
    // The card reaches from its near side further into the screen.
    const bool inwardGrows = edge == NotchEdge::left || edge == NotchEdge::bottom;
    // On top and right the near coordinate is the larger one, so the card extends down or left by
    // its depth; on left and bottom it extends right or up.
    const qreal acrossStart = inwardGrows ? near : near - depth;
    return {point(edge, along - length / 2, acrossStart), size(edge, length, depth)};
}

QPointF NotchGeometry::pointer(int index, int count, qreal height) const {
    const NotchMetrics m = metrics();
    const AxisRange card = alongSpan(edge, this->card(index, count, height));
    const qreal cellCentre = alongSpan(edge, cell(index, count)).middle();
    const qreal p = m.scaled(18) / 2 + m.scaled(16);
    // Puts the tip level with the cell's centre, but clamped at least s(18)/2 + s(16) inside both
    // ends of the card.
    const qreal along = std::min(card.end - p, std::max(cellCentre, card.start + p));
    return point(edge, along, inFromEdge(m.scaled(44) + m.scaled(6)));
}

QRectF NotchGeometry::panelFrame(int count) const {
    // Passing the largest height lets cardHeight cap every card at 70 % of the screen, so the
    // frame holds any card height; the result is cut to the screen.
    constexpr qreal largest = std::numeric_limits<qreal>::max();
    QRectF frame = unionRect(tab(), badge());
    frame = unionRect(frame, column(count));
    frame = unionRect(frame, gear(count));
    frame = unionRect(frame, grip(count));
    for (int i = 0; i < count; ++i)
        frame = unionRect(frame, card(i, count, largest));
    return frame.intersected(screenFrame);
}

bool operator==(const NotchGeometry& a, const NotchGeometry& b) {
    // Compares the housing's size and the position by value, so a NaN position never equals itself
    // and two geometries holding one compare unequal.
    const bool sameNotch =
        a.hardwareNotch.has_value() == b.hardwareNotch.has_value() &&
        (!a.hardwareNotch || (a.hardwareNotch->width() == b.hardwareNotch->width() &&
                              a.hardwareNotch->height() == b.hardwareNotch->height()));
    const bool samePosition = a.position.has_value() == b.position.has_value() &&
                              (!a.position || *a.position == *b.position);
    return sameRect(a.screenFrame, b.screenFrame) && sameNotch &&
           a.menuBarHeight == b.menuBarHeight && sameRect(a.visibleFrame, b.visibleFrame) &&
           a.edge == b.edge && samePosition && a.textSize == b.textSize;
}

std::optional<bool> NotchHover::update(const QList<QRectF>& rects, const QPointF& point) {
    // An empty list of rectangles means the pointer is off the Notch.
    const bool on = std::any_of(rects.begin(), rects.end(),
                                [&](const QRectF& rect) { return containsPoint(rect, point); });
    if (on == isOnNotch)
        return std::nullopt;
    isOnNotch = on;
    return on;
}

} // namespace pellans
