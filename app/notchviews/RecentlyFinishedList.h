#pragma once

#include "core/presentation/RecentlyFinishedView.h"

#include <QPointer>
#include <QWidget>

namespace pellans {

class HeadingLabel;
class RowCanvas;
class ViewActions;
class ViewEnvironment;

// The list of a Pellan's recently finished items, shown under its heading while open: the
// heading "Recently finished", one row per item with dividers between them, and a line that
// closes the list off from the rows below. The canvas reaches out beyond the list's text on
// both sides by its rows' highlight reach, and so does this widget.
class RecentlyFinishedList : public QWidget {
    Q_OBJECT

public:
    RecentlyFinishedList(ViewEnvironment& environment, ViewActions& actions,
                         QWidget* parent = nullptr);

    void setFinished(const RecentlyFinishedView& finished);

    HeadingLabel* heading() const { return heading_; }
    RowCanvas* rows() const { return rows_; }
    // The closing line, in this widget's coordinates.
    QRectF closingLine() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the pieces for a width; answers the total height.
    qreal place(qreal width, bool apply) const;

    QPointer<ViewEnvironment> environment_;
    HeadingLabel* heading_ = nullptr;
    RowCanvas* rows_ = nullptr;
    mutable QRectF closingLine_;
};

} // namespace pellans
