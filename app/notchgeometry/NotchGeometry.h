#pragma once

#include "app/notchgeometry/NotchEdge.h"
#include "app/notchgeometry/NotchMetrics.h"
#include "app/notchgeometry/ScreenSpace.h"
#include "app/notchgeometry/TextSize.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace pellans {

// Where the Notch may sit on one screen, and every frame it is made of.
//
// All rectangles and points are in the y-up screen space (see ScreenSpace.h). Positions along
// the edge are fractions of the visible frame: 0 is its left end on top and bottom, its top
// end on left and right. `count` is the number of cells the Notch shows; indices count from 0.
struct NotchGeometry {
    QRectF screenFrame;
    // The camera housing at the top of the screen, when there is one.
    std::optional<QSizeF> hardwareNotch;
    // The screen frame's top minus the visible frame's top. Nothing here reads it.
    qreal menuBarHeight = 0;
    QRectF visibleFrame;
    NotchEdge edge = NotchEdge::top;
    // Where along the edge the tab's centre sits, 0 to 1; absent means the middle. A position
    // that is not a finite number (hand-edited settings) counts as absent.
    std::optional<qreal> position;
    TextSize textSize = TextSize::small;

    // A geometry on the top edge, in the middle, at the small text size; the caller then sets
    // the edge, position and text size the user chose.
    static NotchGeometry fromScreen(const ScreenDescription& screen);
    // The camera housing between the screen's auxiliary top areas, or none.
    static std::optional<QSizeF> detectHardwareNotch(const ScreenDescription& screen);

    NotchMetrics metrics() const { return {textSize}; }

    // Fraction to coordinate along the edge, and back. Neither limits its input or result.
    qreal center(qreal fraction) const;
    qreal fraction(qreal center) const;

    // Keeping a span of length `length` centred at `center` on the edge.
    qreal clampToVisible(qreal center, qreal length) const;
    // The stretch of the top edge kept clear of the camera housing, margin included.
    std::optional<AxisRange> notchBand() const;
    bool overlapsNotchBand(qreal start, qreal end) const;
    qreal clampAlongEdge(qreal center, qreal length) const;

    qreal tabLength() const;
    qreal tabCenter() const;

    // The fraction after `steps` accessibility steps of 5 % of the edge; unchanged at the ends.
    qreal stepped(int steps) const;
    // The position in words, such as "Halfway down the left edge".
    QString positionDescription() const;

    // Frames.
    QRectF band(qreal center, qreal length, qreal depth) const;
    QRectF tab() const;
    QRectF badge() const;
    // From the column's end to the far end of the grip.
    qreal controlsReach() const;
    qreal columnLength(int count) const;
    QRectF strip(int count) const;
    QRectF column(int count) const;
    QRectF cell(int index, int count) const;
    QRectF gear(int count) const;
    QRectF grip(int count) const;
    // A card of content height `height`, kept between its smallest height and 70 % of the
    // screen's height.
    QRectF card(int index, int count, qreal height) const;
    // The tip of a card's pointer, toward its cell.
    QPointF pointer(int index, int count, qreal height) const;
    // Room for everything, every card at its largest height, on the screen.
    QRectF panelFrame(int count) const;

    friend bool operator==(const NotchGeometry& a, const NotchGeometry& b);

private:
    AxisRange visibleAlong() const;
    std::optional<qreal> usablePosition() const;
    // The across coordinate `depth` in from the edge the Notch hangs on.
    qreal inFromEdge(qreal depth) const;
    const QRectF& edgeFrame() const;
    qreal cardHeight(qreal height) const;
};

// Whether the pointer is over one of the Notch's hot rectangles.
struct NotchHover {
    bool isOnNotch = false;

    // Records whether some rectangle contains `point`; gives the new value only when it changed.
    std::optional<bool> update(const QList<QRectF>& rects, const QPointF& point);

    friend bool operator==(const NotchHover&, const NotchHover&) = default;
};

} // namespace pellans
