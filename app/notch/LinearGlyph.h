#pragma once

#include "app/notch/TypeScale.h"
#include "core/model/VectorMark.h"

#include <QColor>
#include <QWidget>

namespace pellans {

// The four glyphs of the Linear inbox: trays marked read, deleted, unread, and the inbox.
enum class LinearGlyph {
    trayCheck,
    trayX,
    trayDot,
    inbox,
};

// A glyph's drawing: path data in a 16 × 16 box, filled with the even-odd rule.
const VectorMark& linearGlyphMark(LinearGlyph glyph);

// One Linear glyph in a square of `scale` times the scaled 10 points, tinted with the
// foreground colour (the palette's text colour unless one is set). Purely decorative: the
// text beside it says what it stands for.
class LinearGlyphView : public QWidget {
    Q_OBJECT

public:
    explicit LinearGlyphView(LinearGlyph glyph, qreal scale = 1, QWidget* parent = nullptr);

    // The square's side, not rounded again: 1.25 gives 12.5, 15, 16.25, 18.75.
    static qreal side(const TypeScale& typeScale, qreal scale);
    // Draws the glyph fitted and centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, LinearGlyph glyph,
                      const QColor& colour);

    LinearGlyph glyph() const { return glyph_; }
    void setGlyph(LinearGlyph glyph);
    void setTypeScale(const TypeScale& typeScale);
    void setColour(const QColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LinearGlyph glyph_;
    qreal scale_;
    TypeScale typeScale_;
    QColor colour_;
};

} // namespace pellans
