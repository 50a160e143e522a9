/*
 * Turns a VectorMark's commands into a QPainterPath fitted into a rectangle and fills it.
 * paintMark builds on vectorMarkPath, and centredSquare gives a square to fit marks into.
 */
#include "app/notch/MarkPainting.h"

#include <QPainter>

#include <algorithm>
#include <type_traits>

namespace pellans {

QPainterPath vectorMarkPath(const VectorMark& mark, const QRectF& rect, Qt::FillRule fillRule) {
    QPainterPath path;
    path.setFillRule(fillRule);
    // A zero, negative or NaN mark size returns an empty path that still carries the fill rule.
    // This avoids dividing by zero below.
    if (!(mark.width > 0) || !(mark.height > 0))
        return path;
    // For example, a 16 × 16 mark in a 32 × 20 rectangle gives scale 1.25. The mark is then 20 ×
    // 20, and ox sits 6 in from the left.
    const qreal scale = std::min(rect.width() / mark.width, rect.height() / mark.height);
    const qreal ox = rect.x() + (rect.width() - mark.width * scale) / 2;
    const qreal oy = rect.y() + (rect.height() - mark.height * scale) / 2;
    const auto at = [&](PathPoint p) { return QPointF(p.x * scale + ox, p.y * scale + oy); };

    for (const PathCommand& command : mark.commands()) {
        std::visit(
            [&](const auto& step) {
                using Step = std::decay_t<decltype(step)>;
                // Any step that is not a move, line or curve closes the current subpath.
                if constexpr (std::is_same_v<Step, PathCommand::Move>)
                    path.moveTo(at(step.point));
                else if constexpr (std::is_same_v<Step, PathCommand::Line>)
                    path.lineTo(at(step.point));
                else if constexpr (std::is_same_v<Step, PathCommand::Curve>)
                    path.cubicTo(at(step.control1), at(step.control2), at(step.point));
                else
                    path.closeSubpath();
            },
            command.value);
    }
    return path;
}

void paintMark(QPainter& painter, const QRectF& rect, const VectorMark& mark,
               Qt::FillRule fillRule) {
    const QPainterPath path = vectorMarkPath(mark, rect, fillRule);
    if (path.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, painter.brush());
    painter.restore();
}

QRectF centredSquare(const QRectF& rect, qreal side) {
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

} // namespace pellans
