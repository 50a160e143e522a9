#pragma once

#include "app/notch/TypeScale.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace pellans {

class ViewEnvironment;

// An indeterminate progress indicator of the smallest size: eight spokes round a centre, the
// brightest one stepping round ten times a second while the spinner is shown. Drawn in the
// secondary style; decoration only, so assistive technologies do not see it.
class Spinner : public QWidget {
    Q_OBJECT

public:
    // The time between two steps, in milliseconds.
    static constexpr int interval = 100;
    static constexpr int spokes = 8;

    explicit Spinner(ViewEnvironment& environment, QWidget* parent = nullptr);

    // The spinner's side at a type scale: the `caption` role's size.
    static qreal side(const TypeScale& scale);
    // One frame of the spinner in `rect`, the brightest spoke at `phase` (0 at the top, then
    // clockwise).
    static void paint(QPainter& painter, const QRectF& rect, int phase, const QColor& colour);

    int phase() const { return phase_; }
    // One step round; the timer calls it.
    void step();
    bool isSpinning() const { return timer_.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<ViewEnvironment> environment_;
    QTimer timer_;
    int phase_ = 0;
};

} // namespace pellans
