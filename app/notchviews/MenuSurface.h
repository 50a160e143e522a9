#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QGraphicsDropShadowEffect;
class QPainter;
class QVBoxLayout;

namespace pellans {

// The chrome of the Notch's floating menus: 3 of padding round the content, a rounded
// rectangle (radius 8) of the Notch's dark fill with a white veil of 5 %, a border of white at
// 14 % inside its edge, and a shadow of black at 50 %, 14 across, 6 down.
inline constexpr qreal menuPadding = 3;
inline constexpr qreal menuRadius = 8;

// Paints the surface (fill, veil and border) over `rect`; the shadow is the widget's effect.
void paintMenuSurface(QPainter& painter, const QRectF& rect);

// The name of the accessible action that closes a floating menu, as Escape does.
const QString& menuEscapeAction();

// The opacity a widget inside a floating menu paints at: the menu's fade and the fade of its
// content (1 outside a menu). The menu's children paint with it themselves: a second
// graphics effect inside the menu's shadow would be drawn out of place.
qreal menuOpacity(const QWidget* widget);

// A floating menu inside the Notch: an overlay child widget, never a popup (a popup would
// grab the input of a panel that never takes focus). Its content sits in `content()`, inside
// the padding; the whole menu fades by `setOpacity`, shadow included (the content's widgets
// paint at `menuOpacity`). Assistive technologies
// see one modal element that holds the content, named by `accessibleMenuName`, with an
// escape action that calls `close`.
class MenuSurface : public QWidget {
    Q_OBJECT

public:
    explicit MenuSurface(QWidget* parent = nullptr);

    // Closes the menu: the escape action calls it.
    std::function<void()> close;

    QWidget* content() const { return content_; }

    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);
    // The content's own fade, on top of the menu's: a new group of content fades in.
    qreal contentFade() const { return contentFade_; }

    QGraphicsDropShadowEffect* shadow() const { return shadow_; }

    virtual QString accessibleMenuName() const { return {}; }

protected:
    void setContentFade(qreal fade);

    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_ = nullptr;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
    qreal opacity_ = 1;
    qreal contentFade_ = 1;
};

} // namespace pellans
