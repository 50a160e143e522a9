/*
 * Paints one line of heading text in the environment's font for a type scale role and an optional
 * weight. The text is elided to the widget's width and drawn in the colour of a style level. Its
 * size hint is the full text width and the line height. Mouse events pass through it, and an
 * accessibility factory, installed once, presents it as a heading named by its text.
 */
#include "app/notchviews/HeadingLabel.h"

#include "app/notchviews/RowDrawing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(HeadingLabel* label)
        : QAccessibleWidget(label, QAccessible::Heading) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<const HeadingLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// Only HeadingLabel objects get this interface; for anything else it returns null.
QAccessibleInterface* headingAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::HeadingLabel"_s && object && object->isWidgetType())
        return new HeadingAccessible(static_cast<HeadingLabel*>(object));
    return nullptr;
}

} // namespace

HeadingLabel::HeadingLabel(ViewEnvironment& environment, const QString& text, TypeScale::Role role,
                           ViewEnvironment::Level level, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment)
    , text_(text)
    , role_(role)
    , level_(level) {
    // A function-local static installs the factory once per process.
    static const bool installed = [] {
        QAccessible::installFactory(headingAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void HeadingLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void HeadingLabel::setWeight(std::optional<QFont::Weight> weight) {
    weight_ = weight;
    updateGeometry();
    update();
}

// Hides QWidget::font with the environment's font and falls back to the widget's own font without
// an environment; sizeHint and paintEvent both use it.
QFont HeadingLabel::font() const {
    return environment_ ? environment_->font(role_, weight_) : QWidget::font();
}

qreal HeadingLabel::lineHeight() const {
    return QFontMetricsF(font()).height();
}

QSize HeadingLabel::sizeHint() const {
    return {int(std::ceil(textWidth(text_, font()))), int(std::ceil(lineHeight()))};
}

void HeadingLabel::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    // Elides at the current width, so a narrower layout cuts the text while sizeHint still asks
    // for all of it.
    drawTextLine(painter, 0, 0, elided(text_, font(), width()), font(),
                 environment_->style(level_));
}

} // namespace pellans
