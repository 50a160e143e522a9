/*
 * Lays out a "Recently finished" heading, a canvas of finished rows and a thin closing line,
 * positioning all three by hand. place both measures and, when asked, applies the layout.
 * heightForWidth calls it without applying, while resizeEvent and the canvas's
 * contentHeightChanged call it with apply true, so the measured and applied heights come from the
 * same steps.
 */
#include "app/notchviews/RecentlyFinishedList.h"

#include "app/notch/NotchColours.h"
#include "app/notchviews/FinishedRowPainter.h"
#include "app/notchviews/HeadingLabel.h"
#include "app/notchviews/RowCanvas.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr qreal stackSpacing = 2;
constexpr qreal closingLinePadding = 4;
// The closing line is drawn in the foreground colour at 15% opacity.
constexpr qreal closingLineOpacity = 0.15;

} // namespace

RecentlyFinishedList::RecentlyFinishedList(ViewEnvironment& environment, ViewActions& actions,
                                           QWidget* parent)
    : QWidget(parent)
    , environment_(&environment) {
    setAttribute(Qt::WA_NoSystemBackground);
    heading_ = new HeadingLabel(environment, u"Recently finished"_s, TypeScale::Role::rowDetail,
                                ViewEnvironment::Level::secondary, this);
    rows_ = new RowCanvas(environment, actions, this);
    rows_->setSpacing(stackSpacing);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(rows_, &RowCanvas::contentHeightChanged, this, [this] {
        place(width(), true);
        updateGeometry();
        update();
    });
}

void RecentlyFinishedList::setFinished(const RecentlyFinishedView& finished) {
    std::vector<RowEntry> entries;
    entries.reserve(size_t(finished.rows.size()));
    for (const FinishedRowView& row : finished.rows)
        entries.push_back(RowEntry{std::make_unique<FinishedRowPainter>(row), !entries.empty()});
    rows_->setRows(std::move(entries));
}

QRectF RecentlyFinishedList::closingLine() const {
    return closingLine_;
}

qreal RecentlyFinishedList::place(qreal width, bool apply) const {
    // The heading and the closing line are inset by the canvas's reach on both sides, clamped to
    // zero width, while the canvas itself spans the full width.
    const qreal reach = rows_->reach();
    const qreal inner = std::max<qreal>(width - 2 * reach, 0);
    qreal y = 0;
    // Whole pixels, so the lines fall on the pixel grid.
    const qreal headingHeight = std::ceil(heading_->lineHeight());
    if (apply)
        heading_->setGeometry(QRectF(reach, y, inner, headingHeight).toAlignedRect());
    y += headingHeight;
    // An empty list of rows takes no place in the stack, and no spacing either.
    if (rows_->rowCount() > 0) {
        y += stackSpacing;
        const qreal rowsHeight = std::ceil(rows_->contentHeight(width));
        if (apply) {
            rows_->setGeometry(0, int(y), int(width), int(rowsHeight));
            rows_->show();
        }
        y += rowsHeight;
    } else if (apply) {
        rows_->hide();
    }
    // For example, a heading of 17 and row content of 40.2 rounded up to 41 give 17 + 2 + 41 + 2 +
    // 4 = 66 for the line's top, and a total height of 67.
    y += stackSpacing + closingLinePadding;
    if (apply)
        closingLine_ = QRectF(reach, y, inner, 1);
    return y + 1;
}

QSize RecentlyFinishedList::sizeHint() const {
    // Before the widget has a width, 320 is used to measure.
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

int RecentlyFinishedList::heightForWidth(int width) const {
    return int(std::ceil(place(width, false)));
}

void RecentlyFinishedList::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    // Only the closing line is painted here; the heading and rows draw themselves.
    painter.fillRect(closingLine_, withOpacity(environment_->foreground(), closingLineOpacity));
}

void RecentlyFinishedList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

} // namespace pellans
