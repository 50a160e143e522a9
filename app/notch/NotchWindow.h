#pragma once

#include "app/notchgeometry/NotchGeometry.h"
#include "app/platform/X11Window.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace pellans {

// The window that carries the Notch: a frameless, translucent panel that stays above other
// windows on every desktop, never takes the focus and is shown without activating. It lets
// every click through to whatever lies below, except over its hot regions: those are the X11
// input shape of the window, so the X server itself routes the pointer. Without a compositing
// manager (which would blend the transparent pixels away) the window's drawn shape is what the
// content draws at the current frame, so that no transparent pixel shows black; the panel
// follows the compositing manager's coming and going.
//
// The panel holds no Notch logic. Its owner sets the frame and the hot regions and handles
// the reports. Points and regions are in the stage's window coordinates: origin at the
// frame's top-left corner, y downward. The frame is in the y-up screen space of the Notch's
// geometry. A window sits on whole pixels, so the panel covers the frame rounded outward and
// shifts everything it is given by the fraction (`stageOffset`); the content draws shifted
// by the same amount.
//
// The pointer is followed from the enter, leave and motion events that the X server sends
// while the pointer is over the hot regions, plus one check whenever the frame or the hot
// regions change (the pointer may now be on or off them without having moved). Nothing
// polls; the panel runs no timer.
class NotchWindow final : public QWidget {
    Q_OBJECT

public:
    NotchWindow();
    ~NotchWindow() override;

    NotchWindow(const NotchWindow&) = delete;
    NotchWindow& operator=(const NotchWindow&) = delete;

    // A new menu to show for a right click or a Control-click over the hot regions. Without
    // it (or when it gives none) the click goes on like any other.
    std::function<std::unique_ptr<QMenu>()> contextMenu;
    // True when the pointer has come onto a hot region, false when it has left them.
    std::function<void(bool)> onHover;
    // The pointer in window coordinates, at every check.
    std::function<void(QPointF)> onPointer;
    // The pointer's offset from where a move began, in logical pixels with height upward;
    // once without an offset when the move ends.
    std::function<void(std::optional<QSizeF>)> onMove;

    // The panel's frame in the y-up screen space; empty until first set. Setting the frame it
    // has does nothing.
    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    // Where the stage's origin lies in the panel's own pixels: the fraction by which the
    // frame was rounded outward. The content translates its painting by it.
    QPointF stageOffset() const { return stageOffset_; }

    // The rectangles, in window coordinates, where the panel takes the pointer. Setting a
    // list equal to the current one (exactly, in order) does nothing; another list reshapes
    // the window and checks the pointer.
    const QList<QRectF>& hotRegion() const { return hotRegion_; }
    void setHotRegion(const QList<QRectF>& hotRegion);

    NotchHover hover() const { return hover_; }
    bool isMoving() const { return isMoving_; }

    // The pixels the content draws now, in the window's device pixels, given the device
    // pixel ratio. Without a compositing manager only these are shown; when unset, the hot
    // regions are.
    std::function<QRegion(qreal ratio)> drawnShape;
    // What `drawnShape` gives has changed: reshapes the window when that matters.
    void drawnShapeChanged();

    // The widget that draws the Notch; the panel owns it and keeps it at its own size.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // The pointer's events come from the X server once the panel is shown; this only checks
    // the pointer once, the first time it is called.
    void startPointerTracking();
    // Reports where the pointer is now and whether that changes the hover. Does nothing while
    // a move runs.
    void checkPointer();

    // A move by dragging: the press, each step and the release, in global logical
    // coordinates. Alt-drag over the panel runs them; the grip runs them without a modifier.
    // Each step reports the offset from the press, never from the step before; the end
    // reports once without an offset and then checks the pointer.
    void beginMove(const QPointF& globalPosition);
    void continueMove(const QPointF& globalPosition);
    void endMove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the stage's origin lies in Qt's global coordinates (y downward).
    QPointF stageOrigin() const;
    void report(const QPointF& globalPosition);
    bool handleMouse(QMouseEvent* event);
    void applyShapes();

    std::optional<X11Window> x11_;
    QRectF frame_;
    QPointF stageOffset_;
    QList<QRectF> hotRegion_;
    NotchHover hover_;
    bool isMoving_ = false;
    bool tracking_ = false;
    QPointF moveStart_;
    // Buttons whose press the panel took for itself; their releases go nowhere either.
    Qt::MouseButtons swallowed_;
    QPointer<QWidget> content_;
    // What was last written to the X server, so that a change of nothing writes nothing.
    std::optional<QList<QRect>> inputShape_;
    // None: the whole window is drawn (a compositing manager blends the transparent parts).
    std::optional<std::optional<QRegion>> boundingShape_;
    bool composited_ = false;
};

} // namespace pellans
