#pragma once

#include "app/notch/Animation.h"
#include "core/presentation/PellanView.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellans {

class ViewEnvironment;

// The notifications Pellan's unread-only switch, painted. Where it fits, the full switch: two
// segments, "All" (chosen while the filter is off) and "Unread" (chosen while on), in a faint
// capsule; a press on the segment not chosen flips the setting, a press on the chosen one does
// nothing. Where it does not, the compact switch: the "Unread" segment alone, whose press
// always flips the setting. The chosen segment's capsule follows the setting, eased out over
// 0.12 s. Screen readers see one adjustable element, "Show", whose value is the toggle's label.
class UnreadsOnlySwitch : public QWidget {
    Q_OBJECT

public:
    // `perform` flips the setting.
    UnreadsOnlySwitch(ViewEnvironment& environment, const UnreadsOnlyToggle& toggle,
                      std::function<void()> perform, QWidget* parent = nullptr);
    ~UnreadsOnlySwitch() override;

    void setToggle(const UnreadsOnlyToggle& toggle);
    const UnreadsOnlyToggle& toggle() const { return toggle_; }

    // One segment as drawn at the current width.
    struct Segment {
        QString name;
        bool isChosen = false;
        QRectF rect;
    };
    // The full switch fits the current width.
    bool isFull() const;
    QList<Segment> segments() const;
    // How far the "Unread" segment is drawn chosen: 0 while "All" is, 1 while "Unread" is.
    qreal chosenUnread() const;
    // The segment under the pointer, if any.
    std::optional<QString> hoveredSegment() const { return hovered_; }

    // What screen readers' adjustments do: increase turns the filter on, decrease turns it
    // off; each does nothing when the filter already is so.
    void increase();
    void decrease();

    // The full and the compact switch's sizes.
    QSize fullSize() const;
    QSize compactSize() const;
    QSize sizeHint() const override { return fullSize(); }
    QSize minimumSizeHint() const override { return compactSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QList<Segment> segmentsFor(bool full) const;
    std::optional<Segment> segmentAt(QPointF point) const;
    void choose(const Segment& segment);
    QFont segmentFont() const;
    qreal segmentWidth(const QString& name) const;
    void onFrame();

    QPointer<ViewEnvironment> environment_;
    UnreadsOnlyToggle toggle_;
    std::function<void()> perform_;
    std::optional<QString> hovered_;
    std::optional<QString> pressed_;
    // 0 while "All" is chosen, 1 while "Unread" is.
    AnimatedValue chosen_;
    bool animating_ = false;
};

} // namespace pellans
