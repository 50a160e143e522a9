/*
 * Implements the Notch's two small controls, the settings gear and the drag grip, and installs an
 * accessibility factory that presents the grip as a slider. The owner feeds both controls an `out`
 * value. While that value is at most one half, each control is transparent for mouse events, so
 * clicks fall through to what lies below. The gear paints itself scaled, faded and turned by
 * `out`, and keeps its outline path for as long as the drawn square stays the same. The grip
 * paints nothing: it passes a left-button press, each motion and the release to the callbacks in
 * `move`, and passes accessibility actions to `step`.
 */
#include "app/notch/NotchControls.h"

#include "app/notch/MarkPainting.h"
#include "app/notch/Symbols.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The grip as assistive technologies see it: one adjustable element, its children ignored.
class GripAccessible final : public QAccessibleWidget {
public:
    explicit GripAccessible(GripArea* grip)
        : QAccessibleWidget(grip, QAccessible::Slider) {}

    // The static cast holds because controlAccessible builds this interface only for objects whose
    // class name is pellans::GripArea.
    GripArea* grip() const { return static_cast<GripArea*>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return u"Move along the edge"_s;
        case QAccessible::Value:
            return grip()->positionDescription();
        case QAccessible::Description:
        case QAccessible::Help:
            return u"Moves the Notch along its edge."_s;
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // Reporting no children makes the grip a single leaf element, so nothing placed inside it
    // reaches assistive technologies.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // These are the standard value actions of QAccessibleActionInterface, which lets a screen
    // reader nudge the slider up or down.
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        // Other actions are not the grip's to take.
        const int steps = name == increaseAction() ? 1 : name == decreaseAction() ? -1 : 0;
        if (steps != 0 && grip()->step)
            grip()->step(steps);
    }
};

// Qt asks installed factories about objects by class name; returning null for any other object
// leaves that object to the other factories and Qt's own interfaces.
QAccessibleInterface* controlAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::GripArea"_s && object && object->isWidgetType())
        return new GripAccessible(static_cast<GripArea*>(object));
    return nullptr;
}

void installAccessibleFactory() {
    // The function-local static makes the installation happen once per process, however many grips
    // are built.
    static const bool installed = [] {
        QAccessible::installFactory(controlAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

// Whether a click may land at this much out: strictly more than half.
bool takesClicks(qreal out) {
    // With out exactly 0.5 a control still lets clicks through; at 0.51 it takes them.
    return out > 0.5;
}

} // namespace

GearButton::GearButton(QWidget* parent)
    : QAbstractButton(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // The gear starts transparent to the mouse because out_ starts at 0; setOut lifts this once
    // the gear is more than half out.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(u"Settings"_s);
    setAccessibleName(u"Settings"_s);
}

void GearButton::setOut(qreal out) {
    // Returning on an equal value spares a repaint on frames where the animation has already
    // settled.
    if (out_ == out)
        return;
    out_ = out;
    // A gear less than half out lets clicks through to whatever lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents, !takesClicks(out));
    update();
}

void GearButton::setTypeScale(const TypeScale& typeScale) {
    if (typeScale_ == typeScale)
        return;
    typeScale_ = typeScale;
    update();
}

bool GearButton::takesClickAt(const QPointF& point) const {
    if (!takesClicks(out_))
        return false;
    const QPointF centre = QRectF(rect()).center();
    // The hit area is the circle inscribed in the widget: a 24 by 20 widget gets radius 10 around
    // the centre (12, 10).
    const qreal radius = std::min(width(), height()) / 2.0;
    const QPointF d = point - centre;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

bool GearButton::hitButton(const QPoint& point) const {
    // Adding half a pixel tests the centre of the integer pixel rather than its corner, matching
    // how the circle is painted.
    return takesClickAt(QPointF(point) + QPointF(0.5, 0.5));
}

void GearButton::paintEvent(QPaintEvent*) {
    // Values outside 0 to 1 are clamped so that opacity, scale and angle stay within their drawn
    // range; at 0 nothing is painted at all.
    const qreal out = std::clamp(out_, 0.0, 1.0);
    if (out <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const QPointF centre = area.center();
    // It grows from half its size and turns 60 degrees into place as it comes out.
    const qreal scale = 0.5 + 0.5 * out;
    painter.setOpacity(out);
    painter.translate(centre);
    // At out = 0.5 the gear is drawn at three quarters of its size, half opaque, and turned -30
    // degrees about its centre.
    painter.rotate((1 - out) * -60);
    painter.scale(scale, scale);
    painter.translate(-centre);
    // The outline is parsed once per size: the gear is drawn on every frame it moves.
    const QRectF square = centredSquare(area, symbolSide(typeScale_, TypeScale::Role::control));
    if (square != gearSquare_) {
        gearSquare_ = square;
        gearPath_ = symbolPath(u"gearshape.fill", square);
    }
    // When the symbol gives no path for this square, the gear falls back to painting the symbol
    // directly on every frame.
    if (gearPath_.isEmpty())
        paintSymbol(painter, area, u"gearshape.fill", Qt::white, typeScale_,
                    TypeScale::Role::control);
    else
        painter.fillPath(gearPath_, Qt::white);
}

GripArea::GripArea(QWidget* parent)
    : QWidget(parent) {
    // Installing here means the factory exists before assistive technologies first ask about any
    // grip.
    installAccessibleFactory();
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(u"Drag to move the Notch along its edge"_s);
}

void GripArea::setOut(qreal out) {
    if (out_ == out)
        return;
    out_ = out;
    setAttribute(Qt::WA_TransparentForMouseEvents, !takesClicks(out));
}

void GripArea::setPositionDescription(const QString& text) {
    if (positionDescription_ == text)
        return;
    positionDescription_ = text;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, text);
        QAccessible::updateAccessibility(&event);
    }
}

void GripArea::mousePressEvent(QMouseEvent* event) {
    // An ignored press goes on to the parent widget. Without `begin`, dragging_ stays false, so
    // the following motions and release are ignored as well.
    if (event->button() != Qt::LeftButton || !takesClicks(out_) || !move.begin) {
        event->ignore();
        return;
    }
    dragging_ = true;
    move.begin(event->globalPosition());
    event->accept();
}

void GripArea::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    if (move.moveTo)
        move.moveTo(event->globalPosition());
    event->accept();
}

void GripArea::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release ends a drag; other buttons released during the drag are passed on
    // and the drag continues.
    if (!dragging_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press and release without motion still ends the move once.
    dragging_ = false;
    if (move.end)
        move.end();
    event->accept();
}

} // namespace pellans
