#pragma once

#include "app/notchgeometry/TextSize.h"

#include <QObject>

class QSettings;

namespace pellans {

// The text size of the application's views, kept under "textSize". Restored at creation (a
// missing or unrecognised value gives standard, and nothing is written); every assignment
// writes the value, and sizeChanged fires only when it differs.
class TextSizeSettings : public QObject {
    Q_OBJECT

public:
    static constexpr char key[] = "textSize";

    // `defaults` is the run's settings and must outlive this object.
    explicit TextSizeSettings(QSettings* defaults, QObject* parent = nullptr);

    TextSize size() const { return size_; }
    void setSize(TextSize size);

Q_SIGNALS:
    void sizeChanged();

private:
    QSettings* defaults_;
    TextSize size_;
};

} // namespace pellans
