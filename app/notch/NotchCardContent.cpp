/*
 * Shows a cell's name as one white title line, elided to fit, with a type-scaled margin on every
 * side. It reports the height this needs through contentHeightChanged. Reports start after the
 * first resize and are sent only when the height changes. An environment change repaints and
 * re-reports. A name change only repaints, because the height depends only on the font and the
 * margin.
 */
#include "app/notch/NotchCardContent.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellans {

namespace {

// The margin around the name, at 100 %.
constexpr qreal margin = 14;

} // namespace

CardNameContent::CardNameContent(const NotchCell& cell, QWidget* parent)
    : NotchCardContent(parent)
    , name_(cell.name()) {
    // Nothing fills the background, so whatever lies behind the content shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(name_);
}

NotchCardContent* CardNameContent::make(const NotchCell& cell, QWidget* parent) {
    return new CardNameContent(cell, parent);
}

void CardNameContent::setCell(const NotchCell& cell) {
    const QString name = cell.name();
    if (name == name_)
        return;
    name_ = name;
    setAccessibleName(name_);
    update();
}

void CardNameContent::setEnvironment(const NotchEnvironment& environment) {
    if (environment_ == environment)
        return;
    environment_ = environment;
    update();
    report();
}

qreal CardNameContent::contentHeight() const {
    const QFontMetricsF metrics(environment_.typeScale.font(TypeScale::Role::title));
    // The height is rounded up to whole pixels. A metrics height of 17.3 and a margin of 14 give
    // 45.3, which becomes 46.
    return std::ceil(metrics.height() + 2 * environment_.typeScale.scaled(margin));
}

void CardNameContent::resizeEvent(QResizeEvent* event) {
    NotchCardContent::resizeEvent(event);
    laidOut_ = true;
    report();
}

void CardNameContent::report() {
    // Nothing is reported before the first layout, as a real list would not know its height.
    if (!laidOut_)
        return;
    const qreal height = contentHeight();
    // Equal heights are not sent again, so repeated environment changes emit at most once per new
    // height.
    if (height == reported_)
        return;
    reported_ = height;
    Q_EMIT contentHeightChanged(height);
}

void CardNameContent::paintEvent(QPaintEvent*) {
    const QFont font = environment_.typeScale.font(TypeScale::Role::title);
    const qreal inset = environment_.typeScale.scaled(margin);
    const qreal room = width() - 2 * inset;
    // The laid-out line is kept until the name, font or room changes.
    if (name_ != shownName_ || font != shownFont_ || room != shownRoom_) {
        shownName_ = name_;
        shownFont_ = font;
        shownRoom_ = room;
        // Plain text keeps the name from being read as rich text. prepare lays the line out now,
        // with the font, not on the first draw.
        line_.setText(QFontMetricsF(font).elidedText(name_, Qt::ElideRight, room));
        line_.setTextFormat(Qt::PlainText);
        line_.prepare(QTransform(), font);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The line is drawn at the inset from the top-left corner, with no vertical centring.
    painter.drawStaticText(QPointF(inset, inset), line_);
}

} // namespace pellans
