#pragma once

#include "app/settings/RoleLabel.h"

#include <QWidget>

namespace pellans {

class SettingsEnvironment;

// A secondary sentence under a setting's title: it wraps within the width it is given and
// grows as tall as it needs, never cut off.
class Explanation : public RoleLabel {
    Q_OBJECT

public:
    Explanation(const QString& text, SettingsEnvironment* environment, QWidget* parent = nullptr);
};

// A setting's title over its explanation, 3 apart.
class SettingLabel : public QWidget {
    Q_OBJECT

public:
    SettingLabel(const QString& title, const QString& explanation, SettingsEnvironment* environment,
                 QWidget* parent = nullptr);

    RoleLabel* title() const { return title_; }
    Explanation* explanation() const { return explanation_; }

private:
    RoleLabel* title_;
    Explanation* explanation_;
};

// One setting: its label on the left, taking the width the controls leave, and its controls
// on the right at their own width, 12 apart. Takes ownership of `controls`.
class SettingRow : public QWidget {
    Q_OBJECT

public:
    SettingRow(const QString& title, const QString& explanation, QWidget* controls,
               SettingsEnvironment* environment, QWidget* parent = nullptr);

    SettingLabel* label() const { return label_; }
    QWidget* controls() const { return controls_; }

private:
    SettingLabel* label_;
    QWidget* controls_;
};

} // namespace pellans
