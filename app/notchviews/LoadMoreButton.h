#pragma once

#include "app/notchviews/LoadMoreControl.h"

namespace pellans {

// The full-width "Load more" row under a cut-off Pellan's rows. It looks and highlights like
// a row: the text in the `body` role and the accent colour (the secondary style while
// loading), padded like a row's content, with the row highlight while hovered and not
// loading. Like the rows, the widget reaches out by the highlight's reach on both sides.
class LoadMoreButton : public LoadMoreControl {
    Q_OBJECT

public:
    using LoadMoreControl::LoadMoreControl;

    // How far the highlight reaches beyond the text's column on each side.
    qreal reach() const;
    QColor textColour() const;
    // The highlight is drawn now.
    bool isHighlighted() const { return isHovered() && !isLoading(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pellans
