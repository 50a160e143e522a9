/*
 * Declares the painter for one recently finished row. It holds its FinishedRowView and a Layout
 * cache keyed on width and type scale, and every RowPainter entry point reads its geometry from
 * that cache.
 */
#pragma once

#include "app/notch/TypeScale.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/RowPainter.h"
#include "core/presentation/FinishedRowView.h"

#include <QList>
#include <QRectF>

namespace pellans {

// A row of the recently finished list: the title over the reference, age and outcome. A
// click opens the item's page.
class FinishedRowPainter final : public RowPainter {
public:
    explicit FinishedRowPainter(FinishedRowView row);

    const FinishedRowView& row() const { return row_; }

    QString id() const override { return row_.id; }
    bool sameContent(const RowPainter& other) const override;
    qreal measure(qreal width, const ViewEnvironment& environment) override;
    void paint(QPainter& painter, qreal width, const RowState& state,
               const ViewEnvironment& environment) override;
    RowHit hitTest(QPointF point, qreal width, bool hovered,
                   const ViewEnvironment& environment) override;
    QString tooltip(QPointF point, qreal width, const ViewEnvironment& environment,
                    QRectF* area) override;
    void click(const RowHit& hit, ViewActions& actions) override;
    QString accessibleLabel() const override { return row_.spokenLabel; }
    void press(ViewActions& actions) override;

    struct Layout {
        // -1 never matches a real width, so the first call always builds the layout.
        qreal width = -1;
        TypeScale scale;
        qreal height = 0;
        QRectF main;
        // The title, wrapped to at most two lines.
        TextLines title;
        QPointF titleOrigin;
        ReferenceAndAgeLayout referenceAndAge;
        SignalsLayout status;
        // Rectangles paired with tooltip text, which tooltip searches by point.
        QList<HelpArea> help;
    };
    const Layout& layout(qreal width, const ViewEnvironment& environment);

private:
    FinishedRowView row_;
    Layout layout_;
};

} // namespace pellans
