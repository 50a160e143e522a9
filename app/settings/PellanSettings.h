#pragma once

#include "core/app/AppCommand.h"
#include "core/model/Pellan.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace pellans {

// What the Pellan editors of the Settings window show, and where their commands go: every
// Pellan in the stored order with its switch, and the note about dropped Pellans, as the
// last rendered application state holds them. The application shell keeps the values in step
// with that state and sets the road to the command actor. The editors never change the
// values: a command's effect comes back only as a new state.
class PellanSettings : public QObject {
    Q_OBJECT

public:
    // Hands one command to the command actor, in a task of its own, and returns at once.
    using Run = std::function<void(AppCommand)>;

    explicit PellanSettings(QObject* parent = nullptr)
        : QObject(parent) {}

    const QList<Pellan>& pellans() const { return pellans_; }
    const std::optional<QString>& droppedNote() const { return droppedNote_; }
    // Stores both; emits `changed` only when either differs.
    void setState(QList<Pellan> pellans, std::optional<QString> droppedNote);

    void setRun(Run run) { run_ = std::move(run); }
    // Sends one command; while no road is set it is dropped, and the log says so.
    void run(AppCommand command) const;

Q_SIGNALS:
    void changed();

private:
    QList<Pellan> pellans_;
    std::optional<QString> droppedNote_;
    Run run_;
};

} // namespace pellans
