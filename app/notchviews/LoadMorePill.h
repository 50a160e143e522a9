#pragma once

#include "app/notchviews/LoadMoreControl.h"

namespace pellans {

// The capsule "Load more" inside an empty-list message: the text in the `body` role, medium,
// white (the secondary style while loading), on a capsule of white at 18 % while hovered and
// not loading, else 12 %.
class LoadMorePill : public LoadMoreControl {
    Q_OBJECT

public:
    using LoadMoreControl::LoadMoreControl;

    QColor textColour() const;
    qreal fillOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace pellans
