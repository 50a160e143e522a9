#pragma once

#include "app/notchgeometry/NotchEdge.h"
#include "app/notchgeometry/NotchGeometry.h"
#include "app/notchgeometry/NotchMetrics.h"
#include "app/notchgeometry/NotchPresence.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace pellans {

// Which cell's card is out, and whether the settings gear and the drag grip are out.
struct NotchFocus {
    // The identifier of the cell whose card is out.
    std::optional<QString> cell;
    bool showsGear = false;
    bool showsGrip = false;
    // The pointer is on the grip.
    bool onGrip = false;
    // Where a card that shrank under the pointer used to reach; it stays hot while the
    // pointer is inside, so the Notch does not fold away under it.
    std::optional<QRectF> shrunkFrom;

    // The focus of one cell alone.
    static NotchFocus ofCell(const QString& cell) { return {cell, false, false, false, {}}; }

    bool isEmpty() const { return *this == NotchFocus{}; }

    friend bool operator==(const NotchFocus& a, const NotchFocus& b) {
        return a.cell == b.cell && a.showsGear == b.showsGear && a.showsGrip == b.showsGrip &&
               a.onGrip == b.onGrip && sameRect(a.shrunkFrom, b.shrunkFrom);
    }
};

// The measured content height of each cell's card, in whole points.
struct CardHeights {
    QHash<QString, qreal> measured;

    // Stores `height` rounded up for `cell`; whether anything changed. A height that is not a
    // finite number changes nothing, so no card is sized from it.
    bool set(qreal height, const QString& cell);

    friend bool operator==(const CardHeights&, const CardHeights&) = default;
};

// One of the six beads that the grip comes out as.
struct GooBead {
    QPointF middle;
    qreal radius = 0;
    // 0 while merged with the others, 1 once apart.
    qreal spread = 0;

    friend bool operator==(const GooBead& a, const GooBead& b) {
        return samePoint(a.middle, b.middle) && a.radius == b.radius && a.spread == b.spread;
    }
};

// Every rectangle the Notch panel draws and hit-tests for one geometry, one list of cells and
// one set of card heights. Rectangles and points are in window coordinates (origin at the
// panel's top left, y downward), except `frame`, the panel's frame in the y-up screen space.
struct NotchStage {
    // The height of a card whose content has not been measured yet.
    static constexpr qreal unmeasuredCardHeight = 120;

    NotchEdge edge = NotchEdge::top;
    NotchMetrics metrics;
    QRectF frame;
    QRectF tab;
    QRectF badge;
    QRectF column;
    QList<QRectF> cells;
    QStringList cellIDs;
    QRectF gear;
    QRectF grip;
    QList<QRectF> cards;
    QList<QPointF> pointers;

    static NotchStage make(const NotchGeometry& geometry, const QStringList& cellIDs,
                           const CardHeights& cardHeights);

    // The rectangles that take the pointer, in order: the padded tab, the badge, and once
    // open the column, the gear, the grip, the focused card and a shrunk card's old extent.
    QList<QRectF> hotRegions(NotchPresence::Phase phase, const NotchFocus& focus, bool showsBadge,
                             bool badgeOnGlass) const;
    // The focus for a pointer at `point`, coming from `current`.
    NotchFocus focus(const QPointF& point, const NotchFocus& current) const;
    // The focus to use with this stage, given the focus on the stage it replaces.
    NotchFocus carryFocus(const NotchFocus& focus, const NotchStage& from) const;

    // The tab grown on every side but the screen edge, within the panel.
    QRectF tabHotRect() const;
    // Card and the bridge to the column, for the first cell with that identifier.
    std::optional<QRectF> cardHotRect(const QString& cell) const;
    // The across range between the column and `card`.
    AxisRange cardGap(const QRectF& card) const;
    // One band per cell, across the whole column; the first and last also cover its insets.
    QList<QRectF> cellBands() const;
    // The part of the column nearest the gear, where pointing brings the gear out.
    QRectF gearZone() const;

    // The outline part-way between folded (0) and unfolded (1). No allocation: they run once
    // per animation frame.
    QRectF unfoldingFrame(bool badgeOnGlass, qreal progress) const;
    qreal unfoldingJoin(bool badgeOnGlass, qreal progress) const;
    qreal unfoldingCorner(bool badgeOnGlass, qreal progress) const;
    QRectF columnSlot(bool badgeOnGlass, qreal progress) const;

    // +1 when the gear lies after the column along the edge, else -1.
    int gearSide() const;
    // Eases from `from` to `to` by progress 0.6, with a bump that settles on `to` at 0.8.
    static qreal gripTravel(qreal progress, qreal from, qreal to);
    QPointF gripAnchor(qreal gripOut) const;
    // The grip's six beads while it comes out; `hover` (0 to 1) swells them.
    std::array<GooBead, 6> gooBeads(qreal gripOut, qreal hover) const;

    friend bool operator==(const NotchStage& a, const NotchStage& b);
};

} // namespace pellans
