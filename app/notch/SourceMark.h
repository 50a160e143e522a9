#pragma once

#include "app/notch/TypeScale.h"
#include "core/model/Pellan.h"

#include <QColor>
#include <QWidget>

namespace pellans {

// A source's mark (GitHub's or Linear's) in a square the size of a text role, tinted with the
// foreground colour (the palette's text colour unless one is set). Purely decorative: the
// text beside it names the source.
class SourceMark : public QWidget {
    Q_OBJECT

public:
    SourceMark(SourceName source, TypeScale::Role role, QWidget* parent = nullptr);

    // The square's side: the role's font size at the scale, without the bold-text step.
    static qreal side(const TypeScale& typeScale, TypeScale::Role role);
    // Draws the source's mark fitted and centred in `rect` with the non-zero rule.
    static void paint(QPainter& painter, const QRectF& rect, SourceName source,
                      const QColor& colour);

    void setSource(SourceName source);
    void setTypeScale(const TypeScale& typeScale);
    void setColour(const QColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SourceName source_;
    TypeScale::Role role_;
    TypeScale typeScale_;
    QColor colour_;
};

} // namespace pellans
