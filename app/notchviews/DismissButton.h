#pragma once

#include <QAbstractButton>
#include <QPointer>

namespace pellans {

class ViewEnvironment;

// A small square button with a cross that hides something until it changes, drawn without
// platform chrome: a rounded fill while hovered. Its help text is its tooltip and spoken
// name; `clicked` carries out the dismissal.
class DismissButton : public QAbstractButton {
    Q_OBJECT

public:
    DismissButton(ViewEnvironment& environment, const QString& help, QWidget* parent = nullptr);

    void setHelp(const QString& help);
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPointer<ViewEnvironment> environment_;
    bool hovered_ = false;
};

} // namespace pellans
