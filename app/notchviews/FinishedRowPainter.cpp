/*
 * Paints one recently finished row from a cached layout. layout wraps the title to at most two
 * lines, fits the reference and age ahead of a status signal on one detail line, and records help
 * areas for tooltips. measure, paint, hitTest and tooltip all go through layout, which rebuilds
 * only when the width or type scale changes. The whole text area is one click target that opens
 * the item's URL.
 */
#include "app/notchviews/FinishedRowPainter.h"

#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace pellans {

using Role = TypeScale::Role;
using Level = ViewEnvironment::Level;

FinishedRowPainter::FinishedRowPainter(FinishedRowView row)
    : row_(std::move(row)) {}

// Two painters have the same content only when the other is also a finished-row painter with equal
// row data.
bool FinishedRowPainter::sameContent(const RowPainter& other) const {
    const auto* finished = dynamic_cast<const FinishedRowPainter*>(&other);
    return finished && finished->row_ == row_;
}

const FinishedRowPainter::Layout& FinishedRowPainter::layout(qreal width,
                                                             const ViewEnvironment& environment) {
    const TypeScale scale = environment.typeScale();
    // The cache is keyed on width and scale alone; row_ is set only in the constructor.
    if (layout_.width == width && layout_.scale == scale)
        return layout_;

    Layout l;
    l.width = width;
    l.scale = scale;
    const RowMetrics m = RowMetrics::of(scale);
    const qreal top = m.highlightInset;
    qreal y = top;
    l.title = wrapText(row_.title, rowTitleFont(environment, false), width, 2);
    l.titleOrigin = QPointF(0, y);
    y += l.title.height() + rowColumnSpacing;

    // The detail line keeps clear of the trailing edge, and at least the gap between the
    // reference and the status, which never wraps.
    const QFont detail = environment.font(Role::rowDetail);
    const qreal line = QFontMetricsF(detail).height();
    // Clamped at 0 so a row narrower than the trailing reserve gets no detail width instead of a
    // negative one.
    const qreal lineWidth = std::max<qreal>(width - m.finishedTrailing, 0);
    const std::optional<RowStatus> status = row_.status;
    const qreal statusWidth = SignalsLayout::idealWidth(status, std::nullopt, environment);
    l.referenceAndAge = ReferenceAndAgeLayout::make(row_.reference, row_.time.age, detail, 0, y,
                                                    lineWidth - m.gap - statusWidth);
    l.help.append({l.referenceAndAge.rect, row_.reference.title});
    // At the line's trailing edge; when even the age does not leave room, after it (and cut).
    const qreal statusX = std::max(lineWidth - statusWidth, l.referenceAndAge.rect.right() + m.gap);
    l.status = SignalsLayout::make(status, std::nullopt, statusX, y, line, environment);
    y += line;

    // The highlight inset pads above and below; main covers only the text, from the top inset to
    // the end of the detail line.
    l.height = y + m.highlightInset;
    l.main = QRectF(0, top, width, y - top);
    layout_ = std::move(l);
    return layout_;
}

qreal FinishedRowPainter::measure(qreal width, const ViewEnvironment& environment) {
    return layout(width, environment).height;
}

void FinishedRowPainter::paint(QPainter& painter, qreal width, const RowState& state,
                               const ViewEnvironment& environment) {
    const Layout& l = layout(width, environment);
    const RowMetrics m = RowMetrics::of(l.scale);
    if (state.hovered)
        paintRowHighlight(painter, width, l.height, m.highlightReach, environment);
    const QColor titleColour = rowTitleColor(environment, state.hovered, false);
    for (int i = 0; i < l.title.lines.size(); ++i)
        drawTextLine(painter, l.titleOrigin.x(), l.titleOrigin.y() + i * l.title.lineSpacing,
                     l.title.lines.at(i), l.title.font, titleColour);
    painter.save();
    // The clip keeps a status pushed past the trailing edge from painting outside the row.
    painter.setClipRect(QRectF(0, 0, width, l.height), Qt::IntersectClip);
    l.referenceAndAge.paint(painter, environment.font(Role::rowDetail),
                            environment.style(Level::secondary));
    l.status.paint(painter, environment);
    painter.restore();
}

RowHit FinishedRowPainter::hitTest(QPointF point, qreal width, bool hovered,
                                   const ViewEnvironment& environment) {
    Q_UNUSED(hovered);
    const Layout& l = layout(width, environment);
    RowHit hit;
    // The row is one button over its label; hovering it is hovering the button.
    if (l.main.contains(point)) {
        hit.part = RowHit::Part::main;
        hit.hovers = true;
    }
    return hit;
}

QString FinishedRowPainter::tooltip(QPointF point, qreal width, const ViewEnvironment& environment,
                                    QRectF* area) {
    return helpAt(layout(width, environment).help, point, area);
}

void FinishedRowPainter::click(const RowHit& hit, ViewActions& actions) {
    // Only a hit on the main area opens the item; any other part does nothing.
    if (hit.part == RowHit::Part::main)
        press(actions);
}

void FinishedRowPainter::press(ViewActions& actions) {
    const Url url = row_.url;
    actions.openItem(url, std::nullopt);
}

} // namespace pellans
