#pragma once

#include <QLabel>
#include <QPointer>

namespace pellans {

class ViewEnvironment;

// A short note in the card: the text in the `body` role, faint. It wraps when the card is
// too narrow for it.
class Hint : public QLabel {
    Q_OBJECT

public:
    Hint(ViewEnvironment& environment, const QString& text, QWidget* parent = nullptr);

    // The colour the text is drawn in.
    QColor colour() const;

private:
    void restyle();

    QPointer<ViewEnvironment> environment_;
};

} // namespace pellans
