#pragma once

#include "core/presentation/PellanView.h"
#include "core/presentation/RecentlyFinishedView.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

namespace pellans {

class ViewActions;
class ViewEnvironment;

// The capsule in a Pellan's heading that counts the finished items the user has not seen
// ("3 ✓", or "✓") and opens or closes the recently finished list.
class FinishedChip : public QAbstractButton {
    Q_OBJECT

public:
    FinishedChip(ViewEnvironment& environment, ViewActions& actions, QWidget* parent = nullptr);

    // The Pellan's view, its finished items, and whether their list is open.
    void setFinished(const PellanView& view, const RecentlyFinishedView& finished, bool isShown);

    const RecentlyFinishedView& finished() const { return finished_; }
    bool isShown() const { return shown_; }
    // The unseen count in purple, else the secondary style.
    QColor textColour() const;
    // White at 12 % behind the text while something is unseen or the list is open, else 0.
    qreal backgroundOpacity() const;
    // "expanded" while the list is open, else "collapsed".
    QString accessibleValue() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void toggle();

    QPointer<ViewEnvironment> environment_;
    ViewActions& actions_;
    PellanView view_;
    RecentlyFinishedView finished_;
    bool shown_ = false;
};

} // namespace pellans
