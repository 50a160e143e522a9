#pragma once

#include "app/notch/Animation.h"
#include "app/notchviews/RowPainter.h"

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAccessibleInterface;

namespace pellans {

class ViewActions;
class ViewEnvironment;

// One row of a canvas, with whether a divider line is drawn above it.
struct RowEntry {
    std::unique_ptr<RowPainter> painter;
    bool divider = false;
};

// A list of painted rows in one widget: rows stacked top to bottom with a spacing between
// every two pieces (a divider counts as a piece of its own), drawn by their painters. The
// canvas keeps the rows' passing view state by row identity (hover, the hovered part, the
// hover fade), sends clicks to the row under the pointer, shows each row's help texts as
// tooltips, and gives screen readers one button per row with its label, press and named
// actions. Rows stand `reach()` in from both sides, so a row's highlight can reach that far
// beyond the row; a host lines the canvas up that much further out than its other content.
class RowCanvas : public QWidget {
    Q_OBJECT

public:
    RowCanvas(ViewEnvironment& environment, ViewActions& actions, QWidget* parent = nullptr);
    ~RowCanvas() override;

    // Replaces the rows. A new row that draws exactly what the shown row of the same identity
    // draws is dropped and the shown painter stays, with what it has measured.
    void setRows(std::vector<RowEntry> rows);
    // The space between two pieces of the stack (rows and dividers); 0 at first.
    void setSpacing(qreal spacing);
    qreal spacing() const { return spacing_; }

    int rowCount() const { return int(rows_.size()); }
    RowPainter* painterAt(int index) const;
    int indexOf(const QString& id) const;
    bool hasDivider(int index) const;
    // A row's rectangle, and the divider line above it (empty when it has none).
    QRectF rowRect(int index) const;
    QRectF dividerRect(int index) const;
    // The row at a point of the canvas; -1 for none.
    int rowAt(QPointF point) const;

    // How far rows stand in from each side: the row highlight's reach.
    qreal reach() const;
    // The height of all rows for a canvas of this width.
    qreal contentHeight(qreal width) const;

    // The row under the pointer, if any, and a row's passing state.
    std::optional<QString> hoveredRow() const { return hovered_; }
    RowState rowState(const QString& id) const;

    // The row whose menu is open, if any: its hover fade stays at 1 and its state says so,
    // so that its controls stay shown after the pointer has left.
    void setMenuRow(const std::optional<QString>& id);
    std::optional<QString> menuRow() const { return menuRow_; }

    // What screen readers do: a row's press and its named actions.
    void pressRow(const QString& id);
    void doRowAction(const QString& id, const QString& name);
    // The accessible row at an index, made on first use and kept while the row is shown.
    QAccessibleInterface* accessibleRow(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The rows' total height may have changed (rows, spacing, text size or width).
    void contentHeightChanged();

protected:
    // The rows' heights changed while the rows stayed (a row animates its height): lays them
    // out again and tells the host.
    void rowHeightsChanged();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Placed {
        std::unique_ptr<RowPainter> painter;
        bool divider = false;
        qreal dividerTop = 0;
        qreal top = 0;
        qreal height = 0;
    };

    void relayout();
    // Stacks the rows for a canvas width; answers the total height.
    qreal place(qreal width, bool store) const;
    qreal rowWidth(qreal width) const;
    QPointF local(int index, QPointF point) const;
    void hoverAt(QPointF point);
    void setHovered(const std::optional<QString>& id, const RowHit& hit);
    // Sends a row's fade towards shown while it is hovered or its menu is open, else hidden.
    void fadeRow(const QString& id);
    void restyle();
    void dropAccessibleRows(bool all);

    QPointer<ViewEnvironment> environment_;
    ViewActions& actions_;
    mutable std::vector<Placed> rows_;
    qreal spacing_ = 0;
    qreal laidOutWidth_ = -1;

    std::optional<QString> hovered_;
    RowHit hoverHit_;
    std::optional<QString> menuRow_;
    QHash<QString, AnimatedValue> fades_;
    bool fading_ = false;

    struct Press {
        QString id;
        RowHit hit;
    };
    std::optional<Press> pressed_;

    QHash<QString, QAccessible::Id> accessibleRows_;
};

} // namespace pellans
