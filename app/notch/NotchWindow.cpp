#include "app/notch/NotchWindow.h"

#include "app/notchgeometry/ScreenSpace.h"
#include "app/platform/X11PointerMonitor.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// How often the pointer is checked with no event about it: often enough that the hover is
// never long wrong after a menu or a grab held the pointer, rarely enough to cost nothing.
constexpr std::chrono::milliseconds pointerPollInterval{300};

constexpr Qt::WindowFlags panelFlags = Qt::Window | Qt::FramelessWindowHint |
                                       Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                                       Qt::NoDropShadowWindowHint;

bool opensContextMenu(const QMouseEvent* event) {
    return event->button() == Qt::RightButton ||
           (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier));
}

bool startsMove(const QMouseEvent* event) {
    return event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::AltModifier);
}

} // namespace

NotchWindow::NotchWindow()
    : QWidget(nullptr, panelFlags) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(u"Pellans"_s);

    // The native window now, so that the window manager finds it typed as a dock and letting
    // every click through from the moment it is first mapped.
    x11_.emplace(uint32_t(winId()));
    x11_->setDockProperties();
    QWindow* window = windowHandle();
    window->installEventFilter(this);
    // Another screen may have another pixel ratio, and the shapes are in device pixels.
    connect(window, &QWindow::screenChanged, this, [this] { applyShapes(); });
    x11_->followCompositingManager([this](bool) { applyShapes(); });
    applyShapes();
}

NotchWindow::~NotchWindow() {
    if (QWindow* window = windowHandle())
        window->removeEventFilter(this);
}

void NotchWindow::setFrame(const QRectF& frame) {
    if (sameRect(frame, frame_))
        return;
    frame_ = frame;
    const QRectF qtFrame = flippedVertically(frame);
    const QRect covering = qtFrame.toAlignedRect();
    stageOffset_ = qtFrame.topLeft() - QPointF(covering.topLeft());
    setGeometry(covering);
    applyShapes();
    // The shift may have changed even where the size did not (this repaints the content too).
    update();
    checkPointer();
}

void NotchWindow::setHotRegion(const QList<QRectF>& hotRegion) {
    if (sameRects(hotRegion, hotRegion_))
        return;
    hotRegion_ = hotRegion;
    applyShapes();
    checkPointer();
}

void NotchWindow::setContent(QWidget* content) {
    if (content_ == content)
        return;
    delete content_;
    content_ = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void NotchWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
}

void NotchWindow::startPointerTracking() {
    if (pointerPoll_)
        return;
    // Both hold the panel weakly: nothing reaches a panel that is gone.
    const QPointer<NotchWindow> self(this);
    pointerMonitor_ = X11PointerMonitor::make([self] {
        if (!self)
            return;
        self->pointerStirred_ = true;
        self->checkPointerSoon();
    });
    // A child of the panel, so it ends with it. Qt fires timers in nested event loops too
    // (a menu's, a drag's), where the pointer's crossings may not reach the panel.
    pointerPoll_ = new QTimer(this);
    pointerPoll_->setInterval(pointerPollInterval);
    connect(pointerPoll_, &QTimer::timeout, this, &NotchWindow::pollPointer);
    pointerPoll_->start();
    checkPointer();
}

void NotchWindow::checkPointer() {
    if (isMoving_)
        return;
    // On X11 a query to the server (xcb_query_pointer), in logical pixels.
    const QPoint at = QCursor::pos();
    queriedPointer_ = at;
    pointerStirred_ = false;
    quietTicks_ = 0;
    report(at);
}

void NotchWindow::pollPointer() {
    // Raw events tell of every movement of a pointer device, grabs or not: with none since
    // the last query the pointer is where the server said, and the tick reports that without
    // a round trip (which would wake the program's X11 thread too). A warp by another client
    // moves the pointer without a raw event, so every few ticks the server is asked anyway.
    constexpr int ticksPerQuery = 5;
    if (pointerMonitor_ && pointerMonitor_->hearsEveryMovement() && !pointerStirred_ &&
        queriedPointer_ && ++quietTicks_ < ticksPerQuery) {
        if (!isMoving_)
            report(*queriedPointer_);
        return;
    }
    checkPointer();
}

void NotchWindow::checkPointerSoon() {
    if (std::exchange(checkQueued_, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkQueued_ = false;
            checkPointer();
        },
        Qt::QueuedConnection);
}

QPointF NotchWindow::stageOrigin() const {
    return flippedVertically(frame_).topLeft();
}

void NotchWindow::report(const QPointF& globalPosition) {
    const QPointF point = globalPosition - stageOrigin();
    if (onPointer)
        onPointer(point);
    const std::optional<bool> changed = hover_.update(hotRegion_, point);
    reconcileInputShape();
    if (changed && onHover)
        onHover(*changed);
}

void NotchWindow::reconcileInputShape() {
    // The X server routes each click by the input shape, so taking the pointer exactly over
    // the hot regions needs no switch per check: a check only makes sure the shape the server
    // holds is still the hot regions (the pixel ratio may have changed under them), and
    // sends nothing when it is.
    if (!x11_ || !x11_->isAvailable() || !inputShape_)
        return;
    const QList<QRect> shape = inputShapeFor(hotRegion_);
    if (shape == *inputShape_)
        return;
    x11_->setInputShape(shape);
    inputShape_ = shape;
}

QList<QRect> NotchWindow::inputShapeFor(const QList<QRectF>& hotRegion) const {
    const qreal ratio = windowHandle() ? windowHandle()->devicePixelRatio() : 1;
    QList<QRect> shape;
    for (const QRectF& rect : hotRegion) {
        // A rectangle without area holds no point; rounding outward would give it a pixel.
        if (!(rect.width() > 0 && rect.height() > 0))
            continue;
        const QRectF shifted = rect.translated(stageOffset_);
        shape.append(QRectF(shifted.topLeft() * ratio, shifted.size() * ratio).toAlignedRect());
    }
    return shape;
}

void NotchWindow::beginMove(const QPointF& globalPosition) {
    isMoving_ = true;
    moveStart_ = globalPosition;
}

void NotchWindow::continueMove(const QPointF& globalPosition) {
    if (!isMoving_)
        return;
    const QPointF offset = globalPosition - moveStart_;
    if (onMove)
        onMove(QSizeF(offset.x(), -offset.y()));
}

void NotchWindow::endMove() {
    if (!isMoving_)
        return;
    if (onMove)
        onMove(std::nullopt);
    isMoving_ = false;
    checkPointer();
}

bool NotchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (!isMoving_)
            report(static_cast<QEnterEvent*>(event)->globalPosition());
        return false;
    case QEvent::Leave:
        // A leave carries no position; where the pointer went decides the hover.
        checkPointer();
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        return handleMouse(static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

// Answers whether the panel took the event for itself, so that the content never sees it.
bool NotchWindow::handleMouse(QMouseEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        if (!isMoving_) {
            report(event->globalPosition());
            return false;
        }
        // A motion with the button up means the release went elsewhere (a grab by another
        // client): the move is over all the same.
        if (event->buttons().testFlag(Qt::LeftButton))
            continueMove(event->globalPosition());
        else
            endMove();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press decides anew about its release (a popup may have taken the last release).
        if (event->type() == QEvent::MouseButtonPress)
            swallowed_ &= ~Qt::MouseButtons(event->button());
        if (opensContextMenu(event) && contextMenu) {
            swallowed_ |= event->button();
            if (event->type() == QEvent::MouseButtonPress) {
                if (std::unique_ptr<QMenu> menu = contextMenu()) {
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu.release()->popup(event->globalPosition().toPoint());
                }
            }
            return true;
        }
        if (startsMove(event) || isMoving_) {
            swallowed_ |= event->button();
            // Without anyone to move the Notch, an Alt-press does nothing at all.
            if (event->type() == QEvent::MouseButtonPress && !isMoving_ && onMove)
                beginMove(event->globalPosition());
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (!swallowed_.testFlag(event->button()))
            return false;
        swallowed_ &= ~Qt::MouseButtons(event->button());
        if (event->button() == Qt::LeftButton)
            endMove();
        return true;
    default:
        return false;
    }
}

void NotchWindow::drawnShapeChanged() {
    // With a compositing manager the whole window is drawn whatever the content does.
    if (!composited_)
        applyShapes();
}

void NotchWindow::applyShapes() {
    if (!x11_ || !x11_->isAvailable())
        return;
    const qreal ratio = windowHandle() ? windowHandle()->devicePixelRatio() : 1;
    const QList<QRect> shape = inputShapeFor(hotRegion_);
    if (inputShape_ != shape) {
        x11_->setInputShape(shape);
        inputShape_ = shape;
    }
    // Without a compositing manager the transparent pixels would show as they are (black),
    // so only what the content draws is shown; with one the whole window is, blended.
    composited_ = x11_->hasCompositingManager();
    std::optional<QRegion> bounding;
    if (!composited_) {
        if (drawnShape) {
            bounding = drawnShape(ratio);
        } else {
            QRegion hot;
            for (const QRect& rect : shape)
                hot += rect;
            bounding = hot;
        }
    }
    if (!boundingShape_ || *boundingShape_ != bounding) {
        x11_->setBoundingShape(bounding);
        boundingShape_ = bounding;
    }
}

} // namespace pellans
