#pragma once

#include "app/settings/PellanSettings.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace pellans {

class Explanation;
class SettingsEnvironment;

// The note that Pellans of an earlier version were dropped, with a button that dismisses
// it. Hidden while there is no note; "Dismiss" sends one command and the note goes when the
// state without it arrives.
class DroppedPellansNote : public QWidget {
    Q_OBJECT

public:
    DroppedPellansNote(PellanSettings::Run run, SettingsEnvironment* environment,
                       QWidget* parent = nullptr);

    const std::optional<QString>& note() const { return note_; }
    // Shows the note, or hides the whole row without one.
    void setNote(const std::optional<QString>& note);

    Explanation* explanation() const { return explanation_; }
    QPushButton* dismissButton() const { return dismiss_; }

private:
    PellanSettings::Run run_;
    std::optional<QString> note_;
    Explanation* explanation_;
    QPushButton* dismiss_;
};

} // namespace pellans
