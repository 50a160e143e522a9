#include "app/settings/APIKeyField.h"

#include "app/settings/SettingsEnvironment.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The window's separator: the foreground at a low strength, for light and dark alike.
QColor separatorColour(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(colour.alphaF() * 0.25f);
    return colour;
}

} // namespace

APIKeyField::APIKeyField(const QString& title, const QString& prompt,
                         SettingsEnvironment* environment, QWidget* parent)
    : QLineEdit(parent)
    , environment_(environment) {
    setObjectName(u"apiKey"_s);
    setAccessibleName(title);
    setEchoMode(QLineEdit::Password);
    setPlaceholderText(prompt);
    setFrame(false);
    setTextMargins(sidePadding, 0, sidePadding, 0);
    // Any height: the field takes the height of its row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The rounded background is drawn here; the style's square one stays out of sight.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &APIKeyField::restyle);
}

void APIKeyField::restyle() {
    TypeScale scale;
    if (environment_)
        scale = environment_->typeScale();
    setFont(scale.font(TypeScale::Role::body));
    setFixedWidth(int(scale.scaled(baseWidth)));
    updateGeometry();
    update();
}

int APIKeyField::borderWidth() const {
    return hasFocus() ? 2 : 1;
}

QColor APIKeyField::borderColor() const {
    return hasFocus() ? palette().color(QPalette::Highlight) : separatorColour(palette());
}

void APIKeyField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The window's text background; this field's own Base is transparent.
        const QPalette window = parentWidget() ? parentWidget()->palette() : QPalette();
        const int width = borderWidth();
        const qreal inset = width / 2.0;
        const QRectF edge = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        QPainterPath shape;
        shape.addRoundedRect(edge, cornerRadius - inset, cornerRadius - inset);
        painter.fillPath(shape, window.color(QPalette::Base));
        // The border lies inside the edge.
        painter.setPen(QPen(borderColor(), width));
        painter.drawPath(shape);
    }
    QLineEdit::paintEvent(event);
}

void APIKeyField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    update();
}

void APIKeyField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}

void APIKeyField::forget() {
    // setText, unlike clear(), also drops the undo history, which would keep the text in
    // memory.
    setText(QString());
}

void APIKeyField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    QWidget* shownIn = window();
    if (shownIn == window_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = shownIn;
    window_->installEventFilter(this);
}

bool APIKeyField::eventFilter(QObject* watched, QEvent* event) {
    // The window put away, also while the field itself is folded out of sight; a minimised
    // window (a hide the window system makes) keeps the text.
    if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous())
        forget();
    return QLineEdit::eventFilter(watched, event);
}

} // namespace pellans
