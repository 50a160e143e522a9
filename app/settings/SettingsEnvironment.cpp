/*
 * Derives the Settings window's lengths, control size and text colours from the text-size and
 * accessibility objects. Lengths scale a 100 % base through NotchMetrics. ControlSizer watches
 * Polish events across the application and hands a shared proxy style to every standard control
 * inside its container, both the ones present now and the ones polished later. That style raises a
 * control's least height, and setControlSize changes it and notifies the widgets that use it.
 * SettingsEnvironment merges both objects' change signals into one and reads their current values
 * on each query.
 */
#include "app/settings/SettingsEnvironment.h"

#include "app/notchgeometry/NotchMetrics.h"
#include "app/platform/AccessibilityOptions.h"
#include "app/platform/TextSizeSettings.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

int scaledLength(TextSize size, int length) {
    // The scaled length is truncated to int.
    return int(NotchMetrics{size}.scaled(length));
}

} // namespace

QSize settingsWindowSize(TextSize size) {
    return {scaledLength(size, 700), scaledLength(size, 520)};
}

int settingsSidebarWidth(TextSize size) {
    return scaledLength(size, 200);
}

int settingsHeadingBottomSpace(TextSize size) {
    return scaledLength(size, 14);
}

ControlSize settingsControlSize(TextSize size) {
    // Small and standard give regular; every other text size gives large.
    return size == TextSize::small || size == TextSize::standard ? ControlSize::regular
                                                                 : ControlSize::large;
}

int minimumControlHeight(ControlSize size) {
    return size == ControlSize::large ? 28 : 22;
}

// The application's style, with a least height for the standard controls: Qt has no control
// size of its own, and their height is the part of it that shows.
class ControlSizeStyle : public QProxyStyle {
public:
    explicit ControlSizeStyle(ControlSize size)
        : size_(size) {}

    void setControlSize(ControlSize size) { size_ = size; }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        switch (type) {
        case CT_PushButton:
        case CT_ToolButton:
        case CT_ComboBox:
        case CT_SpinBox:
        case CT_LineEdit:
        case CT_CheckBox:
        case CT_RadioButton:
            // The height is only ever raised: a 24-high button stays 24 at regular (least 22) and
            // becomes 28 at large.
            result.setHeight(std::max(result.height(), minimumControlHeight(size_)));
            break;
        default:
            break;
        }
        return result;
    }

private:
    ControlSize size_;
};

namespace {

bool isStandardControl(const QWidget* widget) {
    // Fields inside pickers and spin boxes are sized by their owners.
    if (qobject_cast<const QLineEdit*>(widget)) {
        const QWidget* owner = widget->parentWidget();
        // A line edit whose parent is a spin box or combo box is skipped; any other line edit
        // counts as a control.
        return !qobject_cast<const QAbstractSpinBox*>(owner) &&
               !qobject_cast<const QComboBox*>(owner);
    }
    return qobject_cast<const QPushButton*>(widget) || qobject_cast<const QToolButton*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget);
}

} // namespace

ControlSizer::ControlSizer(QWidget* container, ControlSize size)
    : QObject(container)
    , container_(container)
    // Owned by the application, so that it outlives every widget that uses it.
    , style_(new ControlSizeStyle(size))
    , size_(size) {
    // Because the style's parent is the application, the container's children do not delete it;
    // the destructor queues its deletion, and the QPointer turns null if the application deletes
    // it first.
    style_->setParent(QCoreApplication::instance());
    // Controls come and go with the pages; each is polished once before it first shows.
    QCoreApplication::instance()->installEventFilter(this);
    // Widgets polished before the filter was installed send no further Polish, so the existing
    // children are adopted here.
    const QList<QWidget*> widgets = container->findChildren<QWidget*>();
    for (QWidget* widget : widgets)
        adopt(widget);
}

ControlSizer::~ControlSizer() {
    if (style_)
        style_->deleteLater();
}

void ControlSizer::setControlSize(ControlSize size) {
    if (size == size_)
        return;
    size_ = size;
    // The new size is recorded even when the container or style is gone, so controlSize still
    // reports it.
    if (!style_ || !container_)
        return;
    style_->setControlSize(size);
    const QList<QWidget*> widgets = container_->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Controls keep their size hints until told that their style changed.
        if (widget->style() == style_) {
            QEvent changed(QEvent::StyleChange);
            QCoreApplication::sendEvent(widget, &changed);
            // updateGeometry makes the enclosing layouts fetch the new size hint.
            widget->updateGeometry();
        }
    }
}

bool ControlSizer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Polish arrives for every widget in the application, and only the container's descendants
        // are adopted.
        if (container_ && container_->isAncestorOf(widget))
            adopt(widget);
    }
    // Returning false lets the widget receive its Polish as usual.
    return false;
}

void ControlSizer::adopt(QWidget* widget) {
    // A widget already using the style is skipped, so repeated polishes never call setStyle twice.
    if (style_ && widget->style() != style_ && isStandardControl(widget))
        widget->setStyle(style_);
}

QColor styledColor(QColor foreground, TextStyle style, bool increasedContrast) {
    switch (style) {
    case TextStyle::primary:
        return foreground;
    case TextStyle::secondary:
        // An opaque foreground (alpha 1.0) becomes 0.55, and one at 0.5 becomes 0.275.
        foreground.setAlphaF(foreground.alphaF() * 0.55f);
        return foreground;
    case TextStyle::faint:
        // Only the faint strength receives the contrast preference; primary and secondary ignore
        // it.
        return faint(foreground, increasedContrast);
    }
    // This line is reached only for a value outside the three enumerators.
    return foreground;
}

SettingsEnvironment::SettingsEnvironment(TextSizeSettings* textSizes,
                                         AccessibilityOptions* accessibility, QObject* parent)
    : QObject(parent)
    , textSizes_(textSizes)
    , accessibility_(accessibility) {
    // When a source is null, its signal is not connected, and queries fall back to defaults.
    if (textSizes)
        connect(textSizes, &TextSizeSettings::sizeChanged, this, &SettingsEnvironment::changed);
    if (accessibility)
        connect(accessibility, &AccessibilityOptions::changed, this, &SettingsEnvironment::changed);
}

TypeScale SettingsEnvironment::typeScale() const {
    TypeScale scale;
    // Standard size is used when there are no text-size settings, or when the QPointer has gone
    // null because they were destroyed.
    scale.size = textSizes_ ? textSizes_->size() : TextSize::standard;
    scale.boldText = accessibility_ && accessibility_->boldText();
    return scale;
}

bool SettingsEnvironment::increasedContrast() const {
    return accessibility_ && accessibility_->increasedContrast();
}

} // namespace pellans
