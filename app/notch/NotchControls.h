#pragma once

#include "app/notch/TypeScale.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

namespace pellans {

// The settings gear beside the unfolded column. It draws itself growing, fading in and
// turning into place as it comes out (`out`, 0 to 1), takes a click only inside its circle and
// only while more than half out, and answers to assistive technologies as the button
// "Settings".
class GearButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit GearButton(QWidget* parent = nullptr);

    void setOut(qreal out);
    qreal out() const { return out_; }
    void setTypeScale(const TypeScale& typeScale);

    // Whether a click at `point` (in this widget) reaches the button.
    bool takesClickAt(const QPointF& point) const;

protected:
    bool hitButton(const QPoint& point) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal out_ = 0;
    TypeScale typeScale_;
    QRectF gearSquare_;
    QPainterPath gearPath_;
};

// How a drag moves the panel: begun at the press, continued at each motion and ended at the
// release, with the pointer in global coordinates. The panel measures each step from the
// press and reports the end once.
struct PanelMove {
    std::function<void(const QPointF&)> begin;
    std::function<void(const QPointF&)> moveTo;
    std::function<void()> end;
};

// The drag grip's area: it draws nothing (the root view draws the beads), takes a press only
// while the grip is more than half out, and drags the Notch along its edge through the
// panel's move. For assistive technologies it is one adjustable element whose value is the
// Notch's position and whose increase and decrease step the Notch along the edge.
class GripArea final : public QWidget {
    Q_OBJECT

public:
    explicit GripArea(QWidget* parent = nullptr);

    void setOut(qreal out);
    qreal out() const { return out_; }
    void setPositionDescription(const QString& text);
    const QString& positionDescription() const { return positionDescription_; }

    // The panel's move; a press does nothing without `begin`.
    PanelMove move;
    // Moves the Notch that many steps along its edge.
    std::function<void(int)> step;

    bool isDragging() const { return dragging_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qreal out_ = 0;
    QString positionDescription_;
    bool dragging_ = false;
};

} // namespace pellans
