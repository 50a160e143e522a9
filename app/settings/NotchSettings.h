#pragma once

#include "app/notchgeometry/NotchSurface.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QComboBox;

namespace pellans {

class AccessibilityOptions;
class DisplaySettings;
class SettingRow;
class SettingsEnvironment;
class SurfaceSettings;

// Calls the display settings' placement callback when one is set: Settings may be open
// before the Notch exists to set it.
void placeNotchAgain(const DisplaySettings& displays);

// The edge the Notch hangs on: a pop-up of the four edges. Choosing one stores it and places
// the Notch again.
class EdgePicker : public QWidget {
    Q_OBJECT

public:
    EdgePicker(DisplaySettings* displays, SettingsEnvironment* environment,
               QWidget* parent = nullptr);

    SettingRow* row() const { return row_; }
    QComboBox* picker() const { return picker_; }

private:
    void sync();

    QPointer<DisplaySettings> displays_;
    SettingRow* row_;
    QComboBox* picker_;
};

// The display the Notch is on: a pop-up of the connected displays, filled again when they
// change. It shows the chosen display while it is connected, else the first one, and stores
// nothing until the user chooses.
class DisplayPicker : public QWidget {
    Q_OBJECT

public:
    DisplayPicker(DisplaySettings* displays, SettingsEnvironment* environment,
                  QWidget* parent = nullptr);

    SettingRow* row() const { return row_; }
    QComboBox* picker() const { return picker_; }

private:
    void rebuild();
    void sync();

    QPointer<DisplaySettings> displays_;
    SettingRow* row_;
    QComboBox* picker_;
};

// The Notch's look: "Dark" or "Glass", two buttons of which one is down. The explanation
// says when reduce transparency keeps the Notch dark anyway; the choice stays stored.
class SurfacePicker : public QWidget {
    Q_OBJECT

public:
    // `accessibility` may be null: reduce transparency off.
    SurfacePicker(SurfaceSettings* surfaces, AccessibilityOptions* accessibility,
                  SettingsEnvironment* environment, QWidget* parent = nullptr);

    SettingRow* row() const { return row_; }
    QButtonGroup* group() const { return group_; }
    QAbstractButton* button(NotchSurface surface) const;

private:
    void sync();

    QPointer<SurfaceSettings> surfaces_;
    QPointer<AccessibilityOptions> accessibility_;
    SettingRow* row_;
    QButtonGroup* group_;
};

} // namespace pellans
