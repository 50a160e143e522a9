/*
 * Supplies the four tray glyphs as path data in a 16 × 16 box. It also provides a small decorative
 * widget that draws one glyph, sized from the type scale and tinted with a set colour or the
 * palette's text colour. paint() is static, so other painters can draw the same glyph without the
 * widget. It fills through paintMark with the even-odd rule, which turns each inner outline into a
 * hole.
 */
#include "app/notch/LinearGlyph.h"

#include "app/notch/MarkPainting.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace pellans {

// Each mark is a function-local static, built on first use and returned by reference. The
// reference stays valid for the program's life.
const VectorMark& linearGlyphMark(LinearGlyph glyph) {
    // Each is three outlines filled even-odd: the tray, its basin (a hole), and the sign.
    switch (glyph) {
    case LinearGlyph::trayCheck: {
        // A tray open at its upper right, with a check mark there.
        static const VectorMark mark{
            16, 16,
            u"M1.2 8L2.8 2.8C3.1 1.7 3.8 1 5 1H6.25C6.664 1 7 1.336 7 1.75"
            "C7 2.164 6.664 2.5 6.25 2.5H5C4.6 2.5 4.35 2.75 4.25 3.2L2.8 8H4.4"
            "C5.8 8 5.8 9.5 7.2 9.5H8.8C10.2 9.5 10.2 8 11.6 8H15V11.5"
            "C15 13.433 13.433 15 11.5 15H4.5C2.567 15 1 13.433 1 11.5V9.5C1 8.8 1.05 8.4 1.2 8Z"
            "M2.5 9.5H4.4C5.8 9.5 5.8 11 7.2 11H8.8C10.2 11 10.2 9.5 11.6 9.5H13.5V11.5"
            "C13.5 12.605 12.605 13.5 11.5 13.5H4.5C3.395 13.5 2.5 12.605 2.5 11.5ZM8.188 4.248"
            "L9.688 5.648C9.962 5.904 10.383 5.918 10.674 5.681L14.474 2.581"
            "C14.795 2.319 14.843 1.847 14.581 1.526C14.319 1.205 13.847 1.157 13.526 1.419"
            "L10.233 4.105L9.212 3.152C8.909 2.869 8.434 2.885 8.152 3.188"
            "C7.869 3.491 7.885 3.966 8.188 4.248Z"_s};
        return mark;
    }
    case LinearGlyph::trayX: {
        // The same tray with a cross.
        static const VectorMark mark{
            16, 16,
            u"M1.2 8L2.8 2.8C3.1 1.7 3.8 1 5 1H7.25C7.664 1 8 1.336 8 1.75"
            "C8 2.164 7.664 2.5 7.25 2.5H5C4.6 2.5 4.35 2.75 4.25 3.2L2.8 8H4.4"
            "C5.8 8 5.8 9.5 7.2 9.5H8.8C10.2 9.5 10.2 8 11.6 8H15V11.5"
            "C15 13.433 13.433 15 11.5 15H4.5C2.567 15 1 13.433 1 11.5V9.5C1 8.8 1.05 8.4 1.2 8Z"
            "M2.5 9.5H4.4C5.8 9.5 5.8 11 7.2 11H8.8C10.2 11 10.2 9.5 11.6 9.5H13.5V11.5"
            "C13.5 12.605 12.605 13.5 11.5 13.5H4.5C3.395 13.5 2.5 12.605 2.5 11.5ZM12.5 2.439"
            "L13.82 1.12C14.113 0.827 14.587 0.827 14.88 1.12"
            "C15.173 1.413 15.173 1.887 14.88 2.18L13.561 3.5L14.88 4.82"
            "C15.173 5.113 15.173 5.587 14.88 5.88C14.587 6.173 14.113 6.173 13.82 5.88"
            "L12.5 4.561L11.18 5.88C10.887 6.173 10.413 6.173 10.12 5.88"
            "C9.827 5.587 9.827 5.113 10.12 4.82L11.439 3.5L10.12 2.18"
            "C9.827 1.887 9.827 1.413 10.12 1.12C10.413 0.827 10.887 0.827 11.18 1.12Z"_s};
        return mark;
    }
    case LinearGlyph::trayDot: {
        // The same tray with a dot.
        static const VectorMark mark{
            16, 16,
            u"M1.2 8L2.8 2.8C3.1 1.7 3.8 1 5 1H7.25C7.664 1 8 1.336 8 1.75"
            "C8 2.164 7.664 2.5 7.25 2.5H5C4.6 2.5 4.35 2.75 4.25 3.2L2.8 8H4.4"
            "C5.8 8 5.8 9.5 7.2 9.5H8.8C10.2 9.5 10.2 8 11.6 8H15V11.5"
            "C15 13.433 13.433 15 11.5 15H4.5C2.567 15 1 13.433 1 11.5V9.5C1 8.8 1.05 8.4 1.2 8Z"
            "M2.5 9.5H4.4C5.8 9.5 5.8 11 7.2 11H8.8C10.2 11 10.2 9.5 11.6 9.5H13.5V11.5"
            "C13.5 12.605 12.605 13.5 11.5 13.5H4.5C3.395 13.5 2.5 12.605 2.5 11.5ZM15 3.5"
            "C15 4.881 13.881 6 12.5 6C11.119 6 10 4.881 10 3.5C10 2.119 11.119 1 12.5 1"
            "C13.881 1 15 2.119 15 3.5Z"_s};
        return mark;
    }
    case LinearGlyph::inbox: {
        // A whole tray: its outline, the opening above the notched lip, the basin.
        static const VectorMark mark{
            16, 16,
            u"M1 9.5L2.9 2.9C3.2 1.7 3.9 1 5.2 1H10.8C12.1 1 12.8 1.7 13.1 2.9L15 9.5V11.5"
            "C15 13.433 13.433 15 11.5 15H4.5C2.567 15 1 13.433 1 11.5ZM2.5 9L4.35 3.3"
            "C4.45 2.8 4.7 2.5 5.2 2.5H10.8C11.3 2.5 11.55 2.8 11.65 3.3L13.5 9H11.6"
            "C10.2 9 10.2 10.5 8.8 10.5H7.2C5.8 10.5 5.8 9 4.4 9ZM2.7 10.5H4.4"
            "C5.8 10.5 5.8 12 7.2 12H8.8C10.2 12 10.2 10.5 11.6 10.5H13.3V11.5"
            "C13.3 12.6 12.4 13.5 11.3 13.5H4.7C3.6 13.5 2.7 12.6 2.7 11.5Z"_s};
        return mark;
    }
    }
    // Reached only for a value outside the listed enumerators, which then draws as the inbox.
    return linearGlyphMark(LinearGlyph::inbox);
}

qreal LinearGlyphView::side(const TypeScale& typeScale, qreal scale) {
    // At a type scale whose scaled(10) is 10, scale 1.25 gives a side of 12.5.
    return scale * typeScale.scaled(10);
}

void LinearGlyphView::paint(QPainter& painter, const QRectF& rect, LinearGlyph glyph,
                            const QColor& colour) {
    // setBrush changes the painter's state. paintMark fills with that brush, and save and restore
    // undo the change afterwards.
    painter.save();
    painter.setBrush(colour);
    paintMark(painter, rect, linearGlyphMark(glyph), Qt::OddEvenFill);
    painter.restore();
}

LinearGlyphView::LinearGlyphView(LinearGlyph glyph, qreal scale, QWidget* parent)
    : QWidget(parent)
    , glyph_(glyph)
    , scale_(scale) {
    // Mouse events pass through to whatever lies beneath the glyph.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fixed policy makes the rounded sizeHint the widget's size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LinearGlyphView::setGlyph(LinearGlyph glyph) {
    // The glyph does not affect the size, so only a repaint is needed.
    glyph_ = glyph;
    update();
}

void LinearGlyphView::setTypeScale(const TypeScale& typeScale) {
    // An equal type scale returns early and causes no relayout.
    if (typeScale_ == typeScale)
        return;
    typeScale_ = typeScale;
    // sizeHint depends on typeScale_, so the layout is asked to query it again.
    updateGeometry();
    update();
}

void LinearGlyphView::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

QSize LinearGlyphView::sizeHint() const {
    // The side is rounded up to whole pixels; 12.5 gives 13. The glyph is still painted at the
    // exact side, centred inside.
    const int whole = int(std::ceil(side(typeScale_, scale_)));
    return {whole, whole};
}

void LinearGlyphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An invalid colour_, such as a default-constructed one, falls back to the palette's text
    // colour.
    const QColor colour = colour_.isValid() ? colour_ : palette().color(QPalette::WindowText);
    // The glyph keeps its computed side, centred in the widget, rather than stretching to fill it.
    paint(painter, centredSquare(rect(), side(typeScale_, scale_)), glyph_, colour);
}

} // namespace pellans
