#pragma once

#include "core/support/Json.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace pellans {

// The screen edge the Notch hangs on.
//
// Along an edge means parallel to it: the x axis for top and bottom, the y axis for left and
// right. Across is the other axis; a length is measured along, a depth across.
enum class NotchEdge {
    top,
    left,
    right,
    bottom,
};

template <>
struct EnumTexts<NotchEdge> {
    static constexpr std::array<std::pair<NotchEdge, std::u16string_view>, 4> table{{
        {NotchEdge::top, u"top"},
        {NotchEdge::left, u"left"},
        {NotchEdge::right, u"right"},
        {NotchEdge::bottom, u"bottom"},
    }};
};

// Every edge, in the order pickers list them.
inline constexpr std::array<NotchEdge, 4> allNotchEdges{
    NotchEdge::top,
    NotchEdge::left,
    NotchEdge::right,
    NotchEdge::bottom,
};

// The stored text of an edge: "top", "left", "right" or "bottom".
inline QString rawValue(NotchEdge edge) {
    return enumText(edge);
}

// The edge whose stored text is exactly `text`; "Top" or an empty text give nothing.
inline std::optional<NotchEdge> notchEdgeFromRawValue(QStringView text) {
    return enumFromText<NotchEdge>(text);
}

// True for left and right, whose along axis is y.
constexpr bool isVertical(NotchEdge edge) {
    return edge == NotchEdge::left || edge == NotchEdge::right;
}

// The edge's display name: "Top", "Left", "Right" or "Bottom".
QString title(NotchEdge edge);

// The component of (x, y) along the edge: y on vertical edges, x otherwise.
constexpr qreal along(NotchEdge edge, QPointF value) {
    return isVertical(edge) ? value.y() : value.x();
}

// The point with the given along and across coordinates.
constexpr QPointF point(NotchEdge edge, qreal along, qreal across) {
    return isVertical(edge) ? QPointF(across, along) : QPointF(along, across);
}

// The size with the given length (along) and depth (across).
constexpr QSizeF size(NotchEdge edge, qreal length, qreal depth) {
    return isVertical(edge) ? QSizeF(depth, length) : QSizeF(length, depth);
}

// A range on one axis, from `start` to `end`.
struct AxisRange {
    qreal start = 0;
    qreal end = 0;
    constexpr qreal middle() const { return (start + end) / 2; }
    constexpr qreal length() const { return end - start; }
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// A rectangle's extent on the edge's along axis, and on its across axis.
AxisRange alongSpan(NotchEdge edge, const QRectF& rect);
AxisRange acrossSpan(NotchEdge edge, const QRectF& rect);

// The across range that a band `depth` deep takes when it lies flush against this edge inside
// `rect`. `yUp` says whether y grows upward (screen coordinates) or downward (window
// coordinates); it decides which side of the rectangle top and bottom are.
AxisRange acrossRange(NotchEdge edge, const QRectF& rect, qreal depth, bool yUp);

} // namespace pellans
