/*
 * Draws a capsule holding a count. Its size is the text's width and line height in the
 * environment's caption font, plus fixed padding. Painting fills the widget's whole rect as a pill
 * in the foreground colour at 12 %, then draws the text over it. A change to the text or the
 * environment requests a new layout and a repaint. Without an environment the pill paints nothing.
 */
#include "app/notchviews/CountPill.h"

#include "app/notch/NotchColours.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPainter>

#include <cmath>

namespace pellans {

namespace {

constexpr qreal countHorizontalPadding = 6;
constexpr qreal countVerticalPadding = 1;

} // namespace

CountPill::CountPill(ViewEnvironment& environment, const QString& text, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment)
    , text_(text) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse events go through to whatever lies beneath, so the pill never takes a click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void CountPill::setText(const QString& text) {
    // Equal text returns early, so no relayout or repaint is requested.
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

QFont CountPill::textFont() const {
    return environment_ ? environment_->font(TypeScale::Role::caption, QFont::DemiBold, true)
                        : font();
}

QSize CountPill::sizeHint() const {
    const QFont font = textFont();
    return {int(std::ceil(textWidth(text_, font) + 2 * countHorizontalPadding)),
            int(std::ceil(QFontMetricsF(font).height() + 2 * countVerticalPadding))};
}

void CountPill::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect());
    // Half the height as the radius makes both ends fully round.
    const qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(environment_->foreground(), 0.12));
    painter.drawRoundedRect(capsule, radius, radius);
    const QFont font = textFont();
    // Centres the line vertically; the left offset matches the padding that sizeHint added.
    const qreal top = (capsule.height() - QFontMetricsF(font).height()) / 2;
    drawTextLine(painter, countHorizontalPadding, top, text_, font,
                 environment_->style(ViewEnvironment::Level::primary));
}

} // namespace pellans
