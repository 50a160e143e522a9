/*
 * Draws two push-button looks by hand in paintEvent, in place of the style's drawing, and sizes
 * each from its text. ProminentButton fills a rounded rectangle with its tint or the palette's
 * Highlight, shading it when pressed or hovered, and writes white text on it. BorderlessButton
 * paints its text alone in the secondary strength, with a faint WindowText fill under the pointer
 * or while pressed, and takes its font from the environment's type scale again on each change.
 */
#include "app/settings/AccountButtons.h"

#include "app/settings/SettingsEnvironment.h"

#include <QPainter>

#include <algorithm>

namespace pellans {

namespace {

constexpr qreal buttonRadius = 5;
constexpr int borderlessPadding = 4;
constexpr int prominentPadding = 10;

} // namespace

ProminentButton::ProminentButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    // Without hover events the widget is not repainted as the pointer enters or leaves, so the
    // lighter hover fill would not appear.
    setAttribute(Qt::WA_Hover);
}

void ProminentButton::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

QColor ProminentButton::fill() const {
    // tint_ starts as an invalid QColor, so a button never tinted fills with Highlight.
    return tint_.isValid() ? tint_ : palette().color(QPalette::Highlight);
}

QSize ProminentButton::sizeHint() const {
    // The style's height (the control size), with room on both sides of the text.
    const QSize styled = QPushButton::sizeHint();
    // Width is the larger of the style's width and the text plus 10 on each side: text 60 wide
    // gives 80, unless the style asks for more.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    return {std::max(styled.width(), textWidth + 2 * prominentPadding), styled.height()};
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = fill();
    // Pressed wins over hovered: darker(115) divides the brightness by 1.15, lighter(108) raises
    // it by 8 %.
    if (isDown())
        colour = colour.darker(115);
    else if (underMouse())
        colour = colour.lighter(108);
    if (!isEnabled())
        painter.setOpacity(0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The half-pixel inset keeps the antialiased edge inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), buttonRadius,
                            buttonRadius);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    // The focus ring is drawn at full opacity, a 2-pixel pen on a rectangle inset by 1, so the
    // stroke lies wholly inside the widget.
    if (hasFocus()) {
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight).lighter(130), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), buttonRadius, buttonRadius);
    }
}

BorderlessButton::BorderlessButton(const QString& text, SettingsEnvironment* environment,
                                   TypeScale::Role role, QWidget* parent)
    : QPushButton(text, parent)
    , environment_(environment)
    , role_(role) {
    setAttribute(Qt::WA_Hover);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Sets the font at once; the connection below repeats this on each environment change.
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &BorderlessButton::restyle);
}

QColor BorderlessButton::textColour() const {
    // environment_ is a QPointer, so a null or destroyed environment means no increased contrast.
    const bool contrast = environment_ && environment_->increasedContrast();
    return styledColor(palette().color(QPalette::WindowText), TextStyle::secondary, contrast);
}

QSize BorderlessButton::sizeHint() const {
    // Text advance plus 4 on each side, and font height plus 4: text 50 wide at height 16 gives 58
    // by 20.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * borderlessPadding,
            metrics.height() + borderlessPadding};
}

void BorderlessButton::restyle() {
    // Without an environment a default TypeScale gives the font.
    setFont((environment_ ? environment_->typeScale() : TypeScale{}).font(role_));
    // A new font changes sizeHint, so the layout must ask again.
    updateGeometry();
    update();
}

void BorderlessButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // Only an enabled button gets the fill: alpha 0.14 while pressed, 0.07 while hovered.
    if (isEnabled() && (isDown() || underMouse())) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(isDown() ? 0.14f : 0.07f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), buttonRadius, buttonRadius);
    }
    painter.setPen(textColour());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

void keepIdealSize(QPushButton* button) {
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace pellans
