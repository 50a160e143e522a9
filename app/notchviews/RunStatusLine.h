#pragma once

#include "core/presentation/PellanHeading.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace pellans {

class ActionButton;
class Spinner;
class ViewEnvironment;

// The status line of a Pellan's bulk run under its heading: while the run goes on a spinner,
// then the status text (the `caption` role with digits of equal width, secondary style, at
// most two lines); once it has ended a Close button at the trailing edge instead of the
// spinner. Screen readers see one element, the text, with a "Close" action once it has ended.
class RunStatusLine : public QWidget {
    Q_OBJECT

public:
    // `close` dismisses the ended run.
    RunStatusLine(ViewEnvironment& environment, const HeadingStatus& status,
                  std::function<void()> close, QWidget* parent = nullptr);

    void setStatus(const HeadingStatus& status);
    const HeadingStatus& status() const { return status_; }

    Spinner* spinner() const { return spinner_; }
    ActionButton* closeButton() const { return close_; }
    // The lines of text shown at the current width.
    QStringList lines() const;
    // Performs the close action (the button's click, and screen readers' "Close").
    void close();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont textFont() const;
    // The text's column for a width: its left edge and width.
    std::pair<qreal, qreal> textColumn(int width) const;
    void place();

    QPointer<ViewEnvironment> environment_;
    HeadingStatus status_;
    std::function<void()> close_action_;
    Spinner* spinner_ = nullptr;
    ActionButton* close_ = nullptr;
};

} // namespace pellans
