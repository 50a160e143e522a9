#pragma once

#include <QWidget>

namespace pellans {

// A thin line between the parts of the Settings window, in the foreground at a low strength
// so that it suits light and dark palettes alike.
class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return orientation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};

} // namespace pellans
