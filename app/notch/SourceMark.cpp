/*
 * Draws a source's mark in a square whose side is the text role's pixel size, either as a
 * fixed-size widget or through the static paint that other painters can call directly; paintEvent
 * centres that square in the widget and hands it to paint.
 */
#include "app/notch/SourceMark.h"

#include "app/notch/MarkPainting.h"
#include "core/model/SourceProfile.h"

#include <QPainter>

namespace pellans {

SourceMark::SourceMark(SourceName source, TypeScale::Role role, QWidget* parent)
    : QWidget(parent)
    , source_(source)
    , role_(role) {
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal SourceMark::side(const TypeScale& typeScale, TypeScale::Role role) {
    return typeScale.pixelSize(role);
}

void SourceMark::paint(QPainter& painter, const QRectF& rect, SourceName source,
                       const QColor& colour) {
    painter.save();
    painter.setBrush(colour);
    paintMark(painter, rect, profile(source).mark, Qt::WindingFill);
    painter.restore();
}

void SourceMark::setSource(SourceName source) {
    source_ = source;
    update();
}

void SourceMark::setTypeScale(const TypeScale& typeScale) {
    // An equal scale returns early, sparing a relayout.
    if (typeScale_ == typeScale)
        return;
    typeScale_ = typeScale;
    updateGeometry();
    update();
}

void SourceMark::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

QSize SourceMark::sizeHint() const {
    const int whole = int(side(typeScale_, role_));
    return {whole, whole};
}

void SourceMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A default-constructed, invalid colour means none was set.
    const QColor colour = colour_.isValid() ? colour_ : palette().color(QPalette::WindowText);
    paint(painter, centredSquare(rect(), side(typeScale_, role_)), source_, colour);
}

} // namespace pellans
