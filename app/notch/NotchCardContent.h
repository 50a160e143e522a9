#pragma once

#include "app/notch/SurfaceFill.h"
#include "core/presentation/NotchView.h"

#include <QFont>
#include <QStaticText>
#include <QWidget>

#include <functional>

namespace pellans {

// The content of the open card for one cell, laid out in the frame the root view gives it. It
// reports the laid-out height of its content once it is first laid out and again whenever
// that height changes; the root view keeps it invisible until the layout has sized the card
// to that height.
class NotchCardContent : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The same cell with the model's newer values.
    virtual void setCell(const NotchCell& cell) = 0;
    virtual void setEnvironment(const NotchEnvironment& environment) = 0;

Q_SIGNALS:
    // The content's height in points.
    void contentHeightChanged(qreal height);
};

// Makes the content of a cell's card, a child of `parent`.
using CardContentFactory = std::function<NotchCardContent*(const NotchCell& cell, QWidget* parent)>;

// A card's content that shows only the cell's name, in the title style.
class CardNameContent final : public NotchCardContent {
    Q_OBJECT

public:
    CardNameContent(const NotchCell& cell, QWidget* parent = nullptr);

    void setCell(const NotchCell& cell) override;
    void setEnvironment(const NotchEnvironment& environment) override;

    // The height it reports: the name's line with a margin above and below.
    qreal contentHeight() const;

    // The factory of this content.
    static NotchCardContent* make(const NotchCell& cell, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void report();

    QString name_;
    NotchEnvironment environment_;
    // The name as last laid out.
    QStaticText line_;
    QString shownName_;
    QFont shownFont_;
    qreal shownRoom_ = -1;
    bool laidOut_ = false;
    qreal reported_ = -1;
};

} // namespace pellans
