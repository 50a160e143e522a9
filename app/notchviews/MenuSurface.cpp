/*
 * Provides the floating menu panel. MenuSurface paints a dark rounded card with a drop shadow and
 * lays one content widget inside it, inset by menuPadding, sizing itself from that content's
 * layout within an optional width limit. FadingGroup's fade and the surface's opacity multiply in
 * menuOpacity, which content can call to learn how faded to draw. An accessibility factory,
 * installed on the first construction, presents each surface as a modal grouping named by
 * accessibleMenuName, with an Escape action that calls the surface's close callback.
 */
#include "app/notchviews/MenuSurface.h"

#include "app/notch/NotchColours.h"
#include "app/notch/SurfaceFill.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// One modal element holding the menu's content, with an escape action.
class MenuAccessible final : public QAccessibleWidget {
public:
    explicit MenuAccessible(MenuSurface* menu)
        : QAccessibleWidget(menu, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return menu()->accessibleMenuName();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = true;
        return s;
    }
    QStringList actionNames() const override { return {menuEscapeAction()}; }
    void doAction(const QString& name) override {
        // close is a callable member, checked before the call, so a menu without one ignores the
        // action.
        if (name == menuEscapeAction() && menu()->close)
            menu()->close();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == menuEscapeAction())
            return {u"Escape"_s};
        return {};
    }

private:
    MenuSurface* menu() const { return static_cast<MenuSurface*>(widget()); }
};

QAccessibleInterface* menuAccessible(const QString& className, QObject* object) {
    // The factory matches by class name and returns null for every other object, leaving those to
    // other factories.
    if (className == u"pellans::MenuSurface"_s && object && object->isWidgetType())
        return new MenuAccessible(static_cast<MenuSurface*>(object));
    return nullptr;
}

} // namespace

void paintMenuSurface(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // There are three layers: a dark fill, a 5 % white wash over it, then a 1-pixel white stroke
    // at 14 %.
    painter.setBrush(notchDark());
    painter.drawRoundedRect(rect, menuRadius, menuRadius);
    painter.setBrush(withOpacity(Qt::white, 0.05));
    painter.drawRoundedRect(rect, menuRadius, menuRadius);
    // Inside the edge: the stroke is inset by half its width.
    painter.setPen(QPen(withOpacity(Qt::white, 0.14), 1));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half pixel, so the stroke follows the fill's curve.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), menuRadius - 0.5,
                            menuRadius - 0.5);
    painter.restore();
}

const QString& menuEscapeAction() {
    static const QString name = u"Escape"_s;
    return name;
}

QSize sizeWithin(const QLayout& layout, int maxWidth) {
    const QSize ideal = layout.sizeHint();
    // A negative maxWidth counts as 0. Example: an ideal width of 240 with a limit of 200 gives
    // 200, and the height is then recomputed for 200 when the layout supports height-for-width.
    const int width = std::clamp(ideal.width(), 0, std::max(maxWidth, 0));
    const int height =
        layout.hasHeightForWidth() ? layout.totalHeightForWidth(width) : ideal.height();
    return {width, height};
}

FadingGroup::FadingGroup(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void FadingGroup::setFade(qreal fade) {
    // The fade is clamped to 0–1, and an unchanged value skips the repaint.
    fade = std::clamp<qreal>(fade, 0, 1);
    if (fade == fade_)
        return;
    fade_ = fade;
    update();
}

MenuSurface::MenuSurface(QWidget* parent)
    : QWidget(parent) {
    // The static local is initialised once per process, so only the first surface installs the
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(menuAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // A fixed policy makes layouts use sizeHint as the surface's exact size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_NoSystemBackground);

    shadow_ = new QGraphicsDropShadowEffect(this);
    shadow_->setColor(withOpacity(Qt::black, 0.5));
    shadow_->setBlurRadius(14);
    shadow_->setOffset(0, 6);
    setGraphicsEffect(shadow_);
}

void MenuSurface::setOpacity(qreal opacity) {
    opacity = std::clamp<qreal>(opacity, 0, 1);
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

void MenuSurface::setWidthLimit(std::optional<int> width) {
    if (width == widthLimit_)
        return;
    widthLimit_ = width;
    updateGeometry();
    layoutContent();
}

int MenuSurface::contentWidthLimit() const {
    // Without a limit the content may take its ideal width.
    if (!widthLimit_)
        return QWIDGETSIZE_MAX;
    // Example: a limit of 300 with a padding of 8 leaves 284. A limit below twice the padding
    // leaves 0.
    return std::max(*widthLimit_ - 2 * int(menuPadding), 0);
}

QSize MenuSurface::contentSize(int maxWidth) const {
    // Without a layout the content has no size, and sizeHint is padding alone.
    if (!content_->layout())
        return {};
    return sizeWithin(*content_->layout(), maxWidth);
}

QSize MenuSurface::sizeHint() const {
    const int padding = int(menuPadding);
    return contentSize(contentWidthLimit()) + QSize(2 * padding, 2 * padding);
}

void MenuSurface::layoutContent() {
    const int padding = int(menuPadding);
    // The content sits inside the padding on all four sides, following each resize.
    content_->setGeometry(rect().adjusted(padding, padding, -padding, -padding));
}

void MenuSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

qreal menuOpacity(const QWidget* widget) {
    qreal opacity = 1;
    // The walk multiplies the fade of each FadingGroup from the widget upward and stops at the
    // first MenuSurface. Example: a 0.5 group inside a 0.8 surface gives 0.4. A widget outside any
    // menu gets 1, whatever groups it passed.
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (const auto* group = qobject_cast<const FadingGroup*>(at))
            opacity *= group->fade();
        if (const auto* menu = qobject_cast<const MenuSurface*>(at))
            return opacity * menu->opacity();
    }
    return 1;
}

void MenuSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // This opacity affects only the card drawn here. The content's children paint themselves,
    // which is why menuOpacity exists.
    painter.setOpacity(opacity_);
    paintMenuSurface(painter, rect());
}

} // namespace pellans
