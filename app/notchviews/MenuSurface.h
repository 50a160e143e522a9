#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsDropShadowEffect;
class QLayout;
class QPainter;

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

// The opacity a widget inside a floating menu paints at: the menu's fade and the fades of the
// groups it lies in (1 outside a menu). The menu's children paint with it themselves: a
// second graphics effect inside the menu's shadow would be drawn out of place.
qreal menuOpacity(const QWidget* widget);

// The ideal size of a layout's content when it may be at most `maxWidth` wide: its ideal
// width, or `maxWidth` when that is narrower, and the height for that width (texts that wrap
// grow taller).
QSize sizeWithin(const QLayout& layout, int maxWidth);

// A part of a menu's content that fades on its own (a group coming or going), on top of
// the menu's own fade.
class FadingGroup final : public QWidget {
    Q_OBJECT

public:
    explicit FadingGroup(QWidget* parent = nullptr);

    qreal fade() const { return fade_; }
    void setFade(qreal fade);

private:
    qreal fade_ = 1;
};

// A floating menu inside the Notch: an overlay child widget, never a popup (a popup would
// grab the input of a panel that never takes focus). Its content sits in `content()`, inside
// the padding; the whole menu fades by `setOpacity`, shadow included (the content's widgets
// paint at `menuOpacity`). A width limit bounds the menu: its texts wrap there, and it grows
// taller instead of wider. Assistive technologies see one modal element that holds the
// content, named by `accessibleMenuName`, with an escape action that calls `close`.
class MenuSurface : public QWidget {
    Q_OBJECT

public:
    explicit MenuSurface(QWidget* parent = nullptr);

    // Closes the menu: the escape action calls it.
    std::function<void()> close;

    QWidget* content() const { return content_; }

    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);

    // The widest the menu may be, its chrome included; none for no bound.
    std::optional<int> widthLimit() const { return widthLimit_; }
    void setWidthLimit(std::optional<int> width);

    // The menu's ideal size within its width limit, padding included.
    QSize sizeHint() const override;

    QGraphicsDropShadowEffect* shadow() const { return shadow_; }

    virtual QString accessibleMenuName() const { return {}; }

protected:
    // The content's ideal size when it may be at most `maxWidth` wide; by default that of
    // the content's layout.
    virtual QSize contentSize(int maxWidth) const;
    // Places the content inside the padding; called on every resize and change of limit.
    virtual void layoutContent();
    // The width the content may take, inside the padding.
    int contentWidthLimit() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_ = nullptr;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
    qreal opacity_ = 1;
    std::optional<int> widthLimit_;
};

} // namespace pellans
