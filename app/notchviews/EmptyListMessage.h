#pragma once

#include "core/presentation/PellanView.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace pellans {

class CardModel;
class LoadMorePill;
class ViewEnvironment;

// What stands in place of a Pellan's rows when the presentation model explains an empty
// list: a round mark (a green checkmark when all is done, a tray when more may be found),
// the title, the detail in the faint style and, when more can be loaded, the "Load more"
// capsule; all centred, with room above and below. Screen readers see its texts and the
// capsule one by one.
class EmptyListMessage : public QWidget {
    Q_OBJECT

public:
    EmptyListMessage(ViewEnvironment& environment, CardModel& model, const PellanView& view,
                     const EmptyList& empty, QWidget* parent = nullptr);

    // The Pellan's newer view and message; a load in flight goes on.
    void setMessage(const PellanView& view, const EmptyList& empty);

    const EmptyList& message() const { return empty_; }
    QLabel* title() const { return title_; }
    QLabel* detail() const { return detail_; }
    // The capsule, while the list can load more; else null.
    LoadMorePill* pill() const { return pill_; }
    // The mark's circle and what it shows, in this widget's coordinates.
    QRectF markCircle() const;
    QString markSymbol() const;
    QColor markColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    // Places the pieces for a width; answers the total height.
    int place(int width, bool apply) const;

    QPointer<ViewEnvironment> environment_;
    QPointer<CardModel> model_;
    PellanView view_;
    EmptyList empty_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    LoadMorePill* pill_ = nullptr;
    mutable QRectF circle_;
};

} // namespace pellans
