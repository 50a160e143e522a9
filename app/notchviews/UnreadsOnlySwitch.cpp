#include "app/notchviews/UnreadsOnlySwitch.h"

#include "app/notch/FrameDriver.h"
#include "app/notch/NotchColours.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

const QString allName = u"All"_s;
const QString unreadName = u"Unread"_s;
constexpr qreal fullPadding = 2;

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QColor mix(const QColor& from, const QColor& to, qreal t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// The switch as one adjustable element: "Show", with the toggle's label as its value.
class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(UnreadsOnlySwitch* control)
        : QAccessibleWidget(control, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return u"Show"_s;
        case QAccessible::Value:
            return control()->toggle().shown;
        default:
            return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction())
            control()->increase();
        else if (name == decreaseAction())
            control()->decrease();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    UnreadsOnlySwitch* control() const { return static_cast<UnreadsOnlySwitch*>(widget()); }
};

QAccessibleInterface* switchAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::UnreadsOnlySwitch"_s && object && object->isWidgetType())
        return new SwitchAccessible(static_cast<UnreadsOnlySwitch*>(object));
    return nullptr;
}

} // namespace

UnreadsOnlySwitch::UnreadsOnlySwitch(ViewEnvironment& environment, const UnreadsOnlyToggle& toggle,
                                     std::function<void()> perform, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment)
    , toggle_(toggle)
    , perform_(std::move(perform))
    , chosen_(toggle.on ? 1 : 0) {
    static const bool installed = [] {
        QAccessible::installFactory(switchAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
    connect(&environment.frames(), &FrameDriver::frame, this, &UnreadsOnlySwitch::onFrame);
}

UnreadsOnlySwitch::~UnreadsOnlySwitch() = default;

void UnreadsOnlySwitch::setToggle(const UnreadsOnlyToggle& toggle) {
    if (toggle == toggle_)
        return;
    const bool flipped = toggle.on != toggle_.on;
    toggle_ = toggle;
    if (flipped && environment_) {
        // Eased even when the user asks for less motion: a small fade, not a movement.
        environment_->frames().animate(chosen_, toggle.on ? 1.0 : 0.0, Animation::easeOut(0.12));
        animating_ = true;
    }
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, toggle_.shown);
        QAccessible::updateAccessibility(&event);
    }
}

qreal UnreadsOnlySwitch::chosenUnread() const {
    return environment_ ? std::clamp(chosen_.value(environment_->now()), 0.0, 1.0) : 0;
}

void UnreadsOnlySwitch::onFrame() {
    if (!animating_ || !environment_)
        return;
    animating_ = !chosen_.isSettled(environment_->now());
    update();
}

QFont UnreadsOnlySwitch::segmentFont() const {
    return environment_ ? environment_->font(TypeScale::Role::caption, QFont::DemiBold) : font();
}

qreal UnreadsOnlySwitch::segmentWidth(const QString& name) const {
    const qreal padding = environment_ ? environment_->scaled(8) : 8;
    return std::ceil(textWidth(name, segmentFont()) + 2 * padding);
}

QSize UnreadsOnlySwitch::fullSize() const {
    if (!environment_)
        return {};
    const qreal height = environment_->scaled(22) - 4;
    return {int(std::ceil(segmentWidth(allName) + segmentWidth(unreadName) + 2 * fullPadding)),
            int(std::ceil(height + 2 * fullPadding))};
}

QSize UnreadsOnlySwitch::compactSize() const {
    if (!environment_)
        return {};
    return {int(segmentWidth(unreadName)), int(environment_->scaled(22))};
}

bool UnreadsOnlySwitch::isFull() const {
    return width() >= fullSize().width();
}

QList<UnreadsOnlySwitch::Segment> UnreadsOnlySwitch::segmentsFor(bool full) const {
    if (!environment_)
        return {};
    if (!full) {
        const QSize size = compactSize();
        const qreal top = (height() - size.height()) / 2.0;
        return {Segment{unreadName, toggle_.on, QRectF(0, top, size.width(), size.height())}};
    }
    const QSize size = fullSize();
    const qreal segmentHeight = environment_->scaled(22) - 4;
    const qreal top = (height() - size.height()) / 2.0 + fullPadding;
    const qreal all = segmentWidth(allName);
    return {
        Segment{allName, !toggle_.on, QRectF(fullPadding, top, all, segmentHeight)},
        Segment{unreadName, toggle_.on,
                QRectF(fullPadding + all, top, segmentWidth(unreadName), segmentHeight)},
    };
}

QList<UnreadsOnlySwitch::Segment> UnreadsOnlySwitch::segments() const {
    return segmentsFor(isFull());
}

std::optional<UnreadsOnlySwitch::Segment> UnreadsOnlySwitch::segmentAt(QPointF point) const {
    for (const Segment& segment : segments()) {
        if (capsule(segment.rect).contains(point))
            return segment;
    }
    return std::nullopt;
}

void UnreadsOnlySwitch::choose(const Segment& segment) {
    // In the full switch the chosen segment is already what it asks for.
    if (isFull() && segment.isChosen)
        return;
    if (perform_)
        perform_();
}

void UnreadsOnlySwitch::increase() {
    if (!toggle_.on && perform_)
        perform_();
}

void UnreadsOnlySwitch::decrease() {
    if (toggle_.on && perform_)
        perform_();
}

void UnreadsOnlySwitch::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<Segment> over = segmentAt(event->position());
    const std::optional<QString> name = over ? std::optional(over->name) : std::nullopt;
    if (name != hovered_) {
        hovered_ = name;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void UnreadsOnlySwitch::leaveEvent(QEvent* event) {
    if (hovered_) {
        hovered_.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void UnreadsOnlySwitch::mousePressEvent(QMouseEvent* event) {
    pressed_.reset();
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<Segment> over = segmentAt(event->position()))
            pressed_ = over->name;
    }
    event->accept();
}

void UnreadsOnlySwitch::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<QString> pressed = std::exchange(pressed_, std::nullopt);
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    const std::optional<Segment> over = segmentAt(event->position());
    if (over && over->name == *pressed)
        choose(*over);
}

void UnreadsOnlySwitch::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool full = isFull();
    const QList<Segment> shown = segmentsFor(full);
    const QColor white = environment_->foreground();
    if (full) {
        const QSize size = fullSize();
        const QRectF back(0, (height() - size.height()) / 2.0, size.width(), size.height());
        painter.setBrush(withOpacity(white, 0.08));
        painter.drawPath(capsule(back));
    } else {
        painter.setBrush(withOpacity(white, 0.08));
        painter.drawPath(capsule(shown.first().rect));
    }
    const qreal unread = chosenUnread();
    const QFont font = segmentFont();
    const QColor primary = environment_->style(ViewEnvironment::Level::primary);
    const QColor secondary = environment_->style(ViewEnvironment::Level::secondary);
    for (const Segment& segment : shown) {
        const qreal chosen = segment.name == unreadName ? unread : 1 - unread;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(white, 0.14 * chosen));
        painter.drawPath(capsule(segment.rect));
        const bool hovered = hovered_ == segment.name;
        const QColor colour = hovered ? primary : mix(secondary, primary, chosen);
        const QFontMetricsF metrics(font);
        const qreal x =
            segment.rect.left() + (segment.rect.width() - textWidth(segment.name, font)) / 2;
        const qreal top = segment.rect.top() + (segment.rect.height() - metrics.height()) / 2;
        drawTextLine(painter, x, top, segment.name, font, colour);
    }
}

} // namespace pellans
