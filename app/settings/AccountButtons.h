#pragma once

#include "app/notch/TypeScale.h"

#include <QColor>
#include <QPointer>
#include <QPushButton>

namespace pellans {

class SettingsEnvironment;

// The filled button of an account's main action ("Connect", "Sign in with GitHub"): white
// text on the desktop's accent colour, or on a tint of its own (orange for signing in
// again). Sized like any other push button.
class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);

    // An invalid colour follows the palette's accent.
    void setTint(const QColor& tint);
    QColor fill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
};

// A button drawn as its text alone, in a text role and the secondary strength of the
// foreground, with a faint fill under the pointer or while pressed.
class BorderlessButton : public QPushButton {
    Q_OBJECT

public:
    BorderlessButton(const QString& text, SettingsEnvironment* environment, TypeScale::Role role,
                     QWidget* parent = nullptr);

    QColor textColour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QPointer<SettingsEnvironment> environment_;
    TypeScale::Role role_;
};

// Keeps a button at its own size in a row.
void keepIdealSize(QPushButton* button);

} // namespace pellans
