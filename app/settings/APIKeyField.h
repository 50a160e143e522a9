#pragma once

#include <QLineEdit>
#include <QPointer>

namespace pellans {

class SettingsEnvironment;

// The field where a secret is pasted (a Linear API key, a GitHub token): a secure field
// without a frame of its own, on a rounded background with a border that thickens to the
// accent colour while it has focus. Its width follows the text size; its height follows its
// row. Return in it emits `returnPressed`, which the page takes as its sign-in.
//
// It empties itself when its window is closed or hidden (the Settings window is only hidden
// when closed), so a secret typed and left there does not stay for the life of the process.
class APIKeyField : public QLineEdit {
    Q_OBJECT

public:
    // `title` is what assistive technology reads for the field; `prompt` shows while it is
    // empty.
    APIKeyField(const QString& title, const QString& prompt, SettingsEnvironment* environment,
                QWidget* parent = nullptr);

    // The width at 100 % text size.
    static constexpr int baseWidth = 170;
    static constexpr int cornerRadius = 6;
    static constexpr int sidePadding = 7;

    // The border as drawn now: its width and colour.
    int borderWidth() const;
    QColor borderColor() const;

    // Empties the field, its undo history included, so nothing of the secret can be brought
    // back.
    void forget();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    QPointer<SettingsEnvironment> environment_;
    // The window whose hiding empties the field: the one it was last shown in (text can be
    // typed only once it is shown).
    QPointer<QWidget> window_;
};

} // namespace pellans
