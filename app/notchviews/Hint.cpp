/*
 * Builds a wrapping, plain-text label whose font and colour come from the view environment. The
 * constructor styles it once, and styles it again each time the environment reports a change.
 */
#include "app/notchviews/Hint.h"

#include "app/notchviews/ViewEnvironment.h"

#include <QPalette>

namespace pellans {

Hint::Hint(ViewEnvironment& environment, const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , environment_(&environment) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&environment, &ViewEnvironment::changed, this, &Hint::restyle);
    restyle();
}

QColor Hint::colour() const {
    return palette().color(QPalette::WindowText);
}

void Hint::restyle() {
    // Once the environment is gone, the label keeps the last font and colours it was given.
    if (!environment_)
        return;
    setFont(environment_->font(TypeScale::Role::body));
    QPalette colours = palette();
    // Both palette roles get the faint colour, so the text looks the same whichever role draws it;
    // colour() reads back WindowText.
    colours.setColor(QPalette::WindowText, environment_->faint());
    colours.setColor(QPalette::Text, environment_->faint());
    setPalette(colours);
}

} // namespace pellans
