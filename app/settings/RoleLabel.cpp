/*
 * Draws a plain-text QLabel in a type role's font, with its colour derived from the palette's
 * window text by a text style. The constructor sets the font, and sets it again each time the
 * environment reports a change. The colour is computed at every paint, so a palette change needs
 * no restyle.
 */
#include "app/settings/RoleLabel.h"

#include <QPainter>
#include <QStyle>

namespace pellans {

RoleLabel::RoleLabel(const QString& text, SettingsEnvironment* environment, TypeScale::Role role,
                     TextStyle style, std::optional<QFont::Weight> weight, QWidget* parent)
    : QLabel(parent)
    , environment_(environment)
    , role_(role)
    , style_(style)
    , weight_(weight) {
    setTextFormat(Qt::PlainText);
    setText(text);
    // This runs before the connection, so the label gets its first font even when the environment
    // is null; a null environment leaves the default TypeScale.
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &RoleLabel::restyle);
}

void RoleLabel::setTextStyle(TextStyle style) {
    if (style == style_)
        return;
    style_ = style;
    // A repaint is enough, because the style changes only the colour read in paintEvent, not the
    // font or the size hint.
    update();
}

QColor RoleLabel::textColor() const {
    const bool increasedContrast = environment_ && environment_->increasedContrast();
    return styledColor(palette().color(QPalette::WindowText), style_, increasedContrast);
}

void RoleLabel::restyle() {
    TypeScale scale;
    if (environment_)
        scale = environment_->typeScale();
    setFont(scale.font(role_, weight_));
    update();
}

void RoleLabel::paintEvent(QPaintEvent*) {
    // QLabel draws plain text with the same call; only the colour differs.
    QPainter painter(this);
    QRect area = contentsRect();
    // The QLabel margin is taken off every side: a margin of 4 on a 100-wide contents rect leaves
    // 92.
    area.adjust(margin(), margin(), -margin(), -margin());
    int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, textColor());
    style()->drawItemText(&painter, area, flags, colours, isEnabled(), text(),
                          QPalette::WindowText);
}

} // namespace pellans
