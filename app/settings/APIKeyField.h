#pragma once

#include <QLineEdit>
#include <QPointer>

namespace pellans {

class SettingsEnvironment;

// The field where a personal Linear API key is pasted: a secure field without a frame of
// its own, on a rounded background with a border that thickens to the accent colour while
// it has focus. Its width follows the text size; its height follows its row. Return in it
// emits `returnPressed`, which the page takes as "Connect".
class APIKeyField : public QLineEdit {
    Q_OBJECT

public:
    explicit APIKeyField(SettingsEnvironment* environment, QWidget* parent = nullptr);

    // The width at 100 % text size.
    static constexpr int baseWidth = 170;
    static constexpr int cornerRadius = 6;
    static constexpr int sidePadding = 7;

    // The border as drawn now: its width and colour.
    int borderWidth() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void restyle();

    QPointer<SettingsEnvironment> environment_;
};

} // namespace pellans
