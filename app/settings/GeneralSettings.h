#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace pellans {

class Explanation;
class LaunchAtLogin;
class RoleLabel;
class SettingRow;
class SettingsEnvironment;
class Switch;
class TextSizeSettings;
class Updates;

// Whether Pellans opens at login: a switch over the login item, the row that asks the user to
// allow it while the desktop waits for approval, and the last failure to change it in red.
// The status is read again whenever the row comes on screen, whenever the application
// becomes active and after every change, and the switch shows only what was read.
class LaunchAtLoginToggle : public QWidget {
    Q_OBJECT

public:
    LaunchAtLoginToggle(LaunchAtLogin* launchAtLogin, SettingsEnvironment* environment,
                        QWidget* parent = nullptr);

    SettingRow* row() const { return row_; }
    Switch* toggle() const { return switch_; }
    // Shown while the login item waits for the user's approval.
    QWidget* approvalRow() const { return approvalRow_; }
    Explanation* approvalText() const { return approvalText_; }
    QPushButton* openLoginItems() const { return openLoginItems_; }
    // Shown while a change failed.
    RoleLabel* failure() const { return failure_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void change(bool on);
    void sync();

    QPointer<LaunchAtLogin> launchAtLogin_;
    SettingRow* row_;
    Switch* switch_;
    QWidget* approvalRow_;
    Explanation* approvalText_;
    QPushButton* openLoginItems_;
    RoleLabel* failure_;
};

// The text size: a pop-up of the four sizes, acting only on the user's choice.
class TextSizePicker : public QWidget {
    Q_OBJECT

public:
    TextSizePicker(TextSizeSettings* textSizes, SettingsEnvironment* environment,
                   QWidget* parent = nullptr);

    SettingRow* row() const { return row_; }
    QComboBox* picker() const { return picker_; }

private:
    void sync();

    QPointer<TextSizeSettings> textSizes_;
    SettingRow* row_;
    QComboBox* picker_;
};

// Update checks: whether they run on their own, a check on request, and where updates come
// from (or why checks are not available).
class UpdateSettings : public QWidget {
    Q_OBJECT

public:
    UpdateSettings(Updates* updates, SettingsEnvironment* environment, QWidget* parent = nullptr);

    SettingRow* row() const { return row_; }
    QCheckBox* automaticChecks() const { return automaticChecks_; }
    Explanation* explanation() const { return explanation_; }
    QPushButton* checkNow() const { return checkNow_; }

private:
    void sync();

    QPointer<Updates> updates_;
    SettingRow* row_;
    QCheckBox* automaticChecks_;
    Explanation* explanation_;
    QPushButton* checkNow_;
};

} // namespace pellans
