#pragma once

#include "app/notchgeometry/NotchGeometry.h"
#include "app/platform/X11Window.h"

#include <QList>
#include <QPoint>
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
class QTimer;

namespace pellans {

class X11PointerMonitor;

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
// Once tracking starts, the pointer is watched everywhere: raw pointer events from the whole
// desktop (X11PointerMonitor) and the enter, leave and motion events over the hot regions
// each check it, and a slow poll checks it too, so the last position stays true while a menu
// or another client holds the pointer. The frame and the hot regions check it whenever they
// change (the pointer may now be on or off them without having moved).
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

    // Starts watching the pointer (the desktop's raw pointer events and the poll) and checks
    // it once; later calls do nothing. Tracking runs as long as the panel.
    void startPointerTracking();
    // Asks the X server where the pointer is and reports it, and whether that changes the
    // hover. Does nothing while a move runs.
    void checkPointer();
    // The poll that checks the pointer every 0.3 s; none before tracking starts.
    QTimer* pointerPoll() const { return pointerPoll_; }
    // Whether the desktop's raw pointer events reach the panel (on X11 with XInput 2).
    bool hasPointerMonitor() const { return pointerMonitor_ != nullptr; }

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
    // One check on the next turn of the event loop, however many ask before it runs: raw
    // events come at the pointer's own rate.
    void checkPointerSoon();
    // The poll's check.
    void pollPointer();
    // The input shape the X server holds is the hot regions: the panel takes the pointer
    // exactly over them.
    void reconcileInputShape();
    QList<QRect> inputShapeFor(const QList<QRectF>& hotRegion) const;
    bool handleMouse(QMouseEvent* event);
    void applyShapes();

    std::optional<X11Window> x11_;
    QRectF frame_;
    QPointF stageOffset_;
    QList<QRectF> hotRegion_;
    NotchHover hover_;
    bool isMoving_ = false;
    std::unique_ptr<X11PointerMonitor> pointerMonitor_;
    QTimer* pointerPoll_ = nullptr;
    bool checkQueued_ = false;
    // Where the X server last said the pointer was, whether a raw event came since, and how
    // many ticks of the poll reported that position without asking again.
    std::optional<QPoint> queriedPointer_;
    bool pointerStirred_ = true;
    int quietTicks_ = 0;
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
