#pragma once

#include "app/notch/TypeScale.h"
#include "app/notchgeometry/TextSize.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

namespace pellans {

class AccessibilityOptions;
class TextSizeSettings;

// How large the window's buttons, pickers and switches are.
enum class ControlSize { regular, large };

// The window's content size: 700 × 520 at 100 %, grown with the text size.
QSize settingsWindowSize(TextSize size);
// The sidebar's width: 200 at 100 %.
int settingsSidebarWidth(TextSize size);
// The space under a page's heading: 14 at 100 %.
int settingsHeadingBottomSpace(TextSize size);
// Regular up to the standard text size, large from large on.
ControlSize settingsControlSize(TextSize size);
// The least height of a button, picker or switch: 22 regular, 28 large.
int minimumControlHeight(ControlSize size);
class ControlSizeStyle;

// Keeps every button, picker, switch and field inside `container` at least as high as the
// control size asks, those there now and those added later, without touching their looks or
// the palette (a style sheet would override a palette set on the window).
class ControlSizer : public QObject {
    Q_OBJECT

public:
    ControlSizer(QWidget* container, ControlSize size);
    ~ControlSizer() override;

    ControlSize controlSize() const { return size_; }
    void setControlSize(ControlSize size);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adopt(QWidget* widget);

    QPointer<QWidget> container_;
    QPointer<ControlSizeStyle> style_;
    ControlSize size_;
};

// The strengths of text: the foreground at 100, 55 and 30 %.
enum class TextStyle { primary, secondary, faint };
QColor styledColor(QColor foreground, TextStyle style, bool increasedContrast);

// What every view of the Settings window reads besides its own objects: the type scale of
// the user's text size (with the system's bold-text preference), the control size and the
// contrast preference. `changed` tells the views to restyle in place.
class SettingsEnvironment : public QObject {
    Q_OBJECT

public:
    // Either may be null: standard text, no accessibility preferences. Both must outlive
    // this object.
    explicit SettingsEnvironment(TextSizeSettings* textSizes,
                                 AccessibilityOptions* accessibility = nullptr,
                                 QObject* parent = nullptr);

    TypeScale typeScale() const;
    TextSize textSize() const { return typeScale().size; }
    ControlSize controlSize() const { return settingsControlSize(textSize()); }
    bool increasedContrast() const;

    QFont font(TypeScale::Role role, std::optional<QFont::Weight> weight = std::nullopt,
               bool monospacedDigits = false) const {
        return typeScale().font(role, weight, monospacedDigits);
    }
    qreal scaled(qreal length) const { return typeScale().scaled(length); }

Q_SIGNALS:
    void changed();

private:
    QPointer<TextSizeSettings> textSizes_;
    QPointer<AccessibilityOptions> accessibility_;
};

} // namespace pellans
