#pragma once

#include <QPointer>
#include <QWidget>

namespace pellans {

class ViewEnvironment;

// A small capsule holding a count, in a Pellan's heading: the text in the `caption` role,
// semibold with digits of equal width, on white at 12 %. The heading speaks for it.
class CountPill : public QWidget {
    Q_OBJECT

public:
    CountPill(ViewEnvironment& environment, const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    QFont textFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ViewEnvironment> environment_;
    QString text_;
};

} // namespace pellans
